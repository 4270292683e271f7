#pragma once

// The sound-playing component's script side: volume, pitch, clip, the play-on-awake flag and one-shot plays, all
// the engine's (AudioSourceCalls.h). The engine ignores an infinite or NaN pitch (with a warning) and stops
// everything, one-shots included, when a different clip is set.

#include "ScriptApi/Audio/AudioClip.h"
#include "ScriptApi/Core/MonoBehaviour.h"

namespace VelmoEngine {

class AudioSource : public Behaviour
{
public:
    float get_volume();
    void set_volume(float value);
    float get_pitch();
    void set_pitch(float value);
    managed::Ref<AudioClip> get_clip();
    void set_clip(managed::Ref<AudioClip> value);
    bool get_playOnAwake();
    void set_playOnAwake(bool value);

    // Plays clip once beside whatever the source plays, its volume scaled (1 for the one-argument form).
    void PlayOneShot(managed::Ref<AudioClip> clip);
    void PlayOneShot(managed::Ref<AudioClip> clip, float volumeScale);
};

} // namespace VelmoEngine
