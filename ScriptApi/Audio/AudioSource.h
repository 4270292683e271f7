#pragma once

// The sound-playing component's script side (rows: AudioCalls.h): volume, pitch, playback position, clip, loop and
// play-on-awake flags, play, delayed play, stop, pause and one-shot plays, all the engine's. Two guards run here
// before the engine is asked: an infinite or NaN pitch is refused with a warning, and a one-shot without a live
// clip does nothing. The engine stops everything, one-shots included, when a different clip is set.

#include "ScriptApi/Audio/AudioClip.h"
#include "ScriptApi/Core/MonoBehaviour.h"
#include "Platform/Managed/MemberLists.h"

#include <cstdint>

namespace VelmoEngine {

class AudioSource : public Behaviour
{
    VELMO_MEMBERS(AudioSource)
    VELMO_PROPERTIES(volume, pitch, time, clip, playOnAwake)
    VELMO_SETTERS(loop)
    VELMO_GETTERS(isPlaying)
    VELMO_OVERLOADS(Play, void(), void(uint64_t))
    VELMO_METHODS(PlayDelayed, Stop, Pause)
    VELMO_OVERLOADS(PlayOneShot, void(managed::Ref<AudioClip>), void(managed::Ref<AudioClip>, float))

public:
    // The warnings of a refused pitch (the engine's texts too).
    static constexpr const char* kInfinitePitchWarning = "Attempt to set pitch to infinite value from script ignored!";
    static constexpr const char* kNaNPitchWarning = "Attempt to set pitch to NaN value from script ignored!";

    float get_volume();
    void set_volume(float value);
    float get_pitch();
    // An infinite or NaN value logs its warning (the source as context while it lives) and changes nothing.
    void set_pitch(float value);
    // Playback position in seconds.
    float get_time();
    void set_time(float value);
    managed::Ref<AudioClip> get_clip();
    void set_clip(managed::Ref<AudioClip> value);
    bool get_playOnAwake();
    void set_playOnAwake(bool value);
    void set_loop(bool value);
    bool get_isPlaying();

    // Plays the clip now.
    void Play();
    // The older form: a delay in samples at 44100 Hz, from now (the engine warns that PlayDelayed replaces it).
    void Play(uint64_t delay);
    // Plays after delay seconds from now; a negative delay plays at once.
    void PlayDelayed(float delay);
    // Stops the clip and every one-shot.
    void Stop();
    void Pause();

    // Plays clip once beside whatever the source plays, its volume scaled (1 for the one-argument form); nothing
    // at all for a null or destroyed clip.
    void PlayOneShot(managed::Ref<AudioClip> clip);
    void PlayOneShot(managed::Ref<AudioClip> clip, float volumeScale);
};

} // namespace VelmoEngine
