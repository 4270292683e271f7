#pragma once
// Until the engine API has audio, the kit's sound tweens and its catalogue name these stand-ins for its audio
// classes.

#include "ScriptApi/Core/MonoBehaviour.h"
#include "ScriptApi/Core/Object.h"

#include "Platform/Managed/Image.h"

namespace Tween {

// Stand-ins, named "VelmoEngine.AudioSource" and "VelmoEngine.AudioClip" as the engine's, for the declared types of
// the sound parameters while the engine API has no audio. They hold the few values the sound tweens read and
// write and play nothing; no engine object stands behind them, so no game object finds one as its component.
// They go when the engine API declares its own.
class AudioClip : public VelmoEngine::Object
{
public:
    float get_length() const { return length; }

    float length = 0.0f;
};

class AudioSource : public VelmoEngine::Behaviour
{
public:
    float get_volume() const { return volume; }
    void set_volume(float value) { volume = value; }
    float get_pitch() const { return pitch; }
    void set_pitch(float value) { pitch = value; }
    managed::Ref<AudioClip> get_clip() const { return clip; }
    void set_clip(managed::Ref<AudioClip> value) { clip = std::move(value); }
    // Counts the plays: there is no mixer to hand the clip to.
    void PlayOneShot(managed::Ref<AudioClip> played) { ++oneShots; lastOneShot = std::move(played); }

    float volume = 1.0f;
    float pitch = 1.0f;
    managed::Ref<AudioClip> clip;
    int32_t oneShots = 0;
    managed::Ref<AudioClip> lastOneShot;
};

// Declares both in image; before the classes whose fields name them.
void DeclareAudioStandIns(managed::Image& image);

} // namespace Tween
