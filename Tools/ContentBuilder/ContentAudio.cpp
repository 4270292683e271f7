// The audio classes in content descriptions: their field lists as the engine writes them, and clips whose bytes
// come from a sound file. The bytes are taken as they are (the kit decodes them when the player loads the clip);
// the extension must name a type the kit knows, so a wrong file fails at build time rather than in the player.
#include "Tools/ContentBuilder/Internal/ContentAudio.h"
#include <cstring>
#include "Runtime/Audio/AudioClip.h"
#include "Runtime/Core/Files/PathNameUtility.h"
#include "Tools/ContentBuilder/Internal/ContentTextAssets.h"

bool IsContentAudioFileKey(const char* key) { return std::strcmp(key, "audioFile") == 0; }

void ApplyContentAudioFile(Object& object, const rapidjson::Value& value, const EngineString& where,
                           std::vector<EngineString>& errors)
{
    AudioClip* clip = dynamic_cast<AudioClip*>(&object);
    if (clip == nullptr)
    {
        errors.push_back(where + ": \"audioFile\" belongs to an AudioClip");
        return;
    }
    EngineString bytes, path;
    if (!ReadContentSourceFile(value, "audioFile", "the sound file", where, errors, bytes, path))
        return;
    const EngineString extension = GetPathNameExtension(path);
    const int type = AudioClip::TypeFromExtension(extension);
    if (type == 0)
    {
        errors.push_back(where + ": \"" + path + "\" has no sound type the engine knows (its extension \"" +
                         extension + "\")");
        return;
    }
    if (bytes.empty())
    {
        errors.push_back(where + ": the sound file \"" + path + "\" is empty");
        return;
    }
    clip->SetAudioData(reinterpret_cast<const UInt8*>(bytes.data()), bytes.size());
    if (clip->m_Type == 0)
        clip->m_Type = type;
}
