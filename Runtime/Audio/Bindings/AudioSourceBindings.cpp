/*
 * Carries the script calls of AudioSource to the native component. A managed receiver goes through
 * Source(), which raises for a destroyed source, and the rest of the call is one call or field
 * read on the result. Guards for bad pitch values, old-style delays and missing clips run ahead of
 * that lookup, so the order of the lines decides whether a script sees a warning, an exception or
 * nothing. RegisterAudioSourceScriptBindings ties the functions to their rows and has to run
 * before a script calls them.
 */
#include "Runtime/Audio/Bindings/AudioSourceBindings.h"

#include <cmath>
#include "Runtime/Audio/AudioClip.h"
#include "Runtime/Audio/AudioSource.h"
#include "Runtime/Core/Log/Log.h"
#include "Runtime/Mono/Bindings/BindingConventions.h"
#include "ScriptApi/Audio/AudioCalls.h"

namespace audiosourcebindings
{
using managed::Ref;

// The old delay counted samples at 44100 Hz; the play operation takes minus seconds for a delay from now.
constexpr double kDelaySamplesToStart = -2.2675736961451248e-05;

// The warnings look the source up without the null check: a destroyed one still warns, without a context.
void WarnAbout(managed::Object* self, const char* message)
{
    VELMO_REPORT(message, kLogModeWarning, ScriptingObjectToObject<AudioSource>(self));
}

AudioSource& Source(managed::Object* self)
{
    // Raises NullReferenceException for a destroyed source, so callers can use the reference
    // without testing it.
    return ScriptingObjectToObjectChecked<AudioSource>(self);
}

float AudioSource_get_volume(managed::Object* self) { return Source(self).GetVolume(); }
void AudioSource_set_volume(managed::Object* self, float value) { Source(self).SetVolume(value); }
float AudioSource_get_pitch(managed::Object* self) { return Source(self).GetPitch(); }

void AudioSource_set_pitch(managed::Object* self, float value)
{
    // isinf catches both signs. Both tests return before Source(), so a bad value on a destroyed
    // source warns and raises nothing.
    if (std::isinf(value))
        return WarnAbout(self, "Attempt to set pitch to infinite value from script ignored!");
    if (std::isnan(value))
        return WarnAbout(self, "Attempt to set pitch to NaN value from script ignored!");
    Source(self).SetPitch(value);
}

float AudioSource_get_time(managed::Object* self) { return Source(self).GetSecPosition(); }
void AudioSource_set_time(managed::Object* self, float value) { Source(self).SetSecPosition(value); }

Ref<managed::Object> AudioSource_get_clip(managed::Object* self)
{
    return TwinResult(static_cast<AudioClip*>(Source(self).GetAudioClip()));
}

void AudioSource_set_clip(managed::Object* self, managed::Object* clip)
{
    // The unchecked lookup lets null through: a null clip clears the source's clip instead of
    // raising.
    Source(self).SetAudioClip(ScriptingObjectToObject<AudioClip>(clip));
}

void AudioSource_Play(managed::Object* self, uint64_t delay)
{
    // Comes before the receiver's check, so a delayed Play on a destroyed source warns first and
    // then raises.
    if (delay != 0)
        WarnAbout(self, "Delayed playback via the optional argument of Play is deprecated. Use PlayDelayed instead!");
    // Samples count at 44100 Hz whatever the clip's own rate: 44100 samples give Play(-1.0), one
    // second from now.
    Source(self).Play(static_cast<double>(delay) * kDelaySamplesToStart);
}

void AudioSource_PlayDelayed(managed::Object* self, float delay)
{
    // A negative (or NaN) delay plays at once.
    const double seconds = delay > 0.0f ? static_cast<double>(delay) : 0.0;
    // 0.5 becomes Play(-0.5), half a second from now; 0 becomes minus zero, which compares equal
    // to 0.
    Source(self).Play(-seconds);
}

void AudioSource_Stop(managed::Object* self) { Source(self).Stop(true); }
void AudioSource_INTERNAL_CALL_Pause(managed::Object* self) { Source(self).Pause(); }
bool AudioSource_get_isPlaying(managed::Object* self) { return Source(self).IsPlaying(); }

void AudioSource_PlayOneShot(managed::Object* self, managed::Object* clip, float volumeScale)
{
    // Nothing at all, not even the receiver's check, without a live clip.
    AudioClip* resolved = ScriptingObjectToObject<AudioClip>(clip);
    if (resolved == nullptr)
        return;
    Source(self).PlayOneShot(*resolved, volumeScale);
}

void AudioSource_set_loop(managed::Object* self, bool value) { Source(self).SetLoop(value); }
bool AudioSource_get_playOnAwake(managed::Object* self) { return Source(self).m_PlayOnAwake; }
void AudioSource_set_playOnAwake(managed::Object* self, bool value) { Source(self).SetPlayOnAwake(value); }
} // namespace audiosourcebindings

void RegisterAudioSourceScriptBindings()
{
    using namespace audiosourcebindings;
    // The types of a bound function have to match its row's signature; the binding tests compare
    // the two for every audio row.
    VELMO_BIND(AudioSource, get_volume, &AudioSource_get_volume);
    VELMO_BIND(AudioSource, set_volume, &AudioSource_set_volume);
    VELMO_BIND(AudioSource, get_pitch, &AudioSource_get_pitch);
    VELMO_BIND(AudioSource, set_pitch, &AudioSource_set_pitch);
    VELMO_BIND(AudioSource, get_time, &AudioSource_get_time);
    VELMO_BIND(AudioSource, set_time, &AudioSource_set_time);
    VELMO_BIND(AudioSource, get_clip, &AudioSource_get_clip);
    VELMO_BIND(AudioSource, set_clip, &AudioSource_set_clip);
    VELMO_BIND(AudioSource, Play, &AudioSource_Play);
    VELMO_BIND(AudioSource, PlayDelayed, &AudioSource_PlayDelayed);
    VELMO_BIND(AudioSource, Stop, &AudioSource_Stop);
    VELMO_BIND(AudioSource, INTERNAL_CALL_Pause, &AudioSource_INTERNAL_CALL_Pause);
    VELMO_BIND(AudioSource, get_isPlaying, &AudioSource_get_isPlaying);
    VELMO_BIND(AudioSource, PlayOneShot, &AudioSource_PlayOneShot);
    VELMO_BIND(AudioSource, set_loop, &AudioSource_set_loop);
    VELMO_BIND(AudioSource, get_playOnAwake, &AudioSource_get_playOnAwake);
    VELMO_BIND(AudioSource, set_playOnAwake, &AudioSource_set_playOnAwake);
}
