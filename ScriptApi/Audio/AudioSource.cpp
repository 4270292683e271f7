/*
 * Passes playback control and state of a sound source to the engine and stores nothing itself.
 * Short forms call their longer form with a default value, so each guard and engine call is
 * written once. Only pitch and one-shot plays are filtered before the engine is reached.
 */
#include "ScriptApi/Audio/AudioSource.h"
#include "ScriptApi/Audio/AudioCalls.h"

#include "ScriptApi/Core/Debug.h"
#include "ScriptApi/Internal/ApiSupport.h"

#include <cmath>
#include <utility>

namespace VelmoEngine {

namespace ec = EngineCall;
using managed::Ref;

float AudioSource::get_volume() { return ec::AudioSource_get_volume(this); }
void AudioSource::set_volume(float value) { ec::AudioSource_set_volume(this, value); }
float AudioSource::get_pitch() { return ec::AudioSource_get_pitch(this); }

void AudioSource::set_pitch(float value)
{
    // Both infinities take the first text and NaN the second. A finite value, zero and negatives
    // included, leaves refused null and goes on to the engine.
    const char* refused = std::isinf(value) ? kInfinitePitchWarning : std::isnan(value) ? kNaNPitchWarning : nullptr;
    if (refused)
    {
        // A destroyed source still gets the warning, without a context.
        Ref<Object> context = IsAlive() ? Ref<Object>(this) : Ref<Object>();
        Debug::LogWarning(Ref<managed::Object>(detail::Str(refused)), std::move(context));
        return;
    }
    ec::AudioSource_set_pitch(this, value);
}

float AudioSource::get_time() { return ec::AudioSource_get_time(this); }
void AudioSource::set_time(float value) { ec::AudioSource_set_time(this, value); }
Ref<AudioClip> AudioSource::get_clip() { return As<AudioClip>(ec::AudioSource_get_clip(this)); }
void AudioSource::set_clip(Ref<AudioClip> value) { ec::AudioSource_set_clip(this, value.Get()); }
bool AudioSource::get_playOnAwake() { return ec::AudioSource_get_playOnAwake(this); }
void AudioSource::set_playOnAwake(bool value) { ec::AudioSource_set_playOnAwake(this, value); }
void AudioSource::set_loop(bool value) { ec::AudioSource_set_loop(this, value); }
bool AudioSource::get_isPlaying() { return ec::AudioSource_get_isPlaying(this); }

// The same engine call as the delayed form, with a delay of 0 samples.
void AudioSource::Play() { Play(uint64_t(0)); }
void AudioSource::Play(uint64_t delay) { ec::AudioSource_Play(this, delay); }
void AudioSource::PlayDelayed(float delay) { ec::AudioSource_PlayDelayed(this, delay); }
void AudioSource::Stop() { ec::AudioSource_Stop(this); }
void AudioSource::Pause() { ec::AudioSource_INTERNAL_CALL_Pause(this); }

void AudioSource::PlayOneShot(Ref<AudioClip> clip) { PlayOneShot(std::move(clip), 1.0f); }

void AudioSource::PlayOneShot(Ref<AudioClip> clip, float volumeScale)
{
    // The test is on the Ref itself, not on Get(): Get() only tells a null reference and would let
    // a destroyed clip through to the engine.
    if (!clip)  // null or destroyed
        return;
    ec::AudioSource_PlayOneShot(this, clip.Get(), volumeScale);
}

} // namespace VelmoEngine
