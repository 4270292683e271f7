#include "ScriptApi/Audio/AudioClip.h"
#include "ScriptApi/Audio/AudioClipCalls.h"
#include "ScriptApi/Audio/AudioSource.h"
#include "ScriptApi/Audio/AudioSourceCalls.h"

#include "ScriptApi/Internal/ApiSupport.h"

#include "Platform/Managed/ClassBuilder.h"

namespace VelmoEngine {

namespace ec = EngineCall;
using managed::Ref;

float AudioClip::get_length() { return ec::AudioClip_get_length(this); }

float AudioSource::get_volume() { return ec::AudioSource_get_volume(this); }
void AudioSource::set_volume(float value) { ec::AudioSource_set_volume(this, value); }
float AudioSource::get_pitch() { return ec::AudioSource_get_pitch(this); }
void AudioSource::set_pitch(float value) { ec::AudioSource_set_pitch(this, value); }
Ref<AudioClip> AudioSource::get_clip() { return As<AudioClip>(ec::AudioSource_get_clip(this)); }
void AudioSource::set_clip(Ref<AudioClip> value) { ec::AudioSource_set_clip(this, value.Get()); }
bool AudioSource::get_playOnAwake() { return ec::AudioSource_get_playOnAwake(this); }
void AudioSource::set_playOnAwake(bool value) { ec::AudioSource_set_playOnAwake(this, value); }
void AudioSource::PlayOneShot(Ref<AudioClip> clip) { PlayOneShot(std::move(clip), 1.0f); }
void AudioSource::PlayOneShot(Ref<AudioClip> clip, float volumeScale)
{
    ec::AudioSource_PlayOneShot(this, clip.Get(), volumeScale);
}

void DeclareAudio(managed::Image& image)
{
    managed::ClassBuilder<AudioClip>(image, kNs, "AudioClip", managed::kClassSealed)
        .Parent<Object>()
        .Property<&AudioClip::get_length>("length");
    using S = AudioSource;
    managed::ClassBuilder<AudioSource>(image, kNs, "AudioSource", managed::kClassSealed)
        .Parent<Behaviour>()
        .Property<&S::get_volume, &S::set_volume>("volume")
        .Property<&S::get_pitch, &S::set_pitch>("pitch")
        .Property<&S::get_clip, &S::set_clip>("clip")
        .Property<&S::get_playOnAwake, &S::set_playOnAwake>("playOnAwake")
        .Method<void(Ref<AudioClip>), &S::PlayOneShot>("PlayOneShot")
        .Method<void(Ref<AudioClip>, float), &S::PlayOneShot>("PlayOneShot");
}

} // namespace VelmoEngine
