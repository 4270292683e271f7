#pragma once
// Audio clips from a sound file in content descriptions (README.md, "Audio"):
//   {"class": "AudioClip", "id": 500, "audioFile": "tone.wav", "fields": {"m_Name": "tone", "m_3D": false}}
// The file's bytes become m_AudioData when the description is built and its extension gives m_Type (when the
// fields leave it 0), so the sound file itself is never part of the built sources.
#include <vector>
#include <rapidjson/document.h>
#include "Runtime/Core/Containers/EngineString.h"

class Object;

// Key of an object description that names its sound file.
bool IsContentAudioFileKey(const char* key);
// Sets the clip's bytes (an AudioClip whose fields were read) to the named file's; problems go to errors.
void ApplyContentAudioFile(Object& object, const rapidjson::Value& value, const EngineString& where,
                           std::vector<EngineString>& errors);
