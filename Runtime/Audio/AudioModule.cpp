/*
 * Passes the engine's audio calls on to the audio manager, the video texture functions and the
 * script filter functions, and builds clips from downloads or from bytes in memory. The manager is
 * looked up on each call, so pause, update and settings calls do nothing while there is none. Both
 * clip builders take the same path: construct, reset, set the sound options, initialise, and
 * destroy the clip again if initialising fails.
 */
#include "Runtime/Audio/AudioModule.h"
#include "Runtime/Audio/AudioClip.h"
#include "Runtime/Audio/AudioCustomFilter.h"
#include "Runtime/Audio/AudioManager.h"
#include "Runtime/Audio/VideoTextureControl.h"
#include "Runtime/Core/Files/PathNameUtility.h"
#include "Runtime/Scene/DestroyObject.h"

void AudioModule::SetPause(bool pause)
{
    if (AudioManager* manager = GetAudioManagerPtr())
        manager->SetPause(pause);
}

void AudioModule::FixedUpdate()
{
    if (AudioManager* manager = GetAudioManagerPtr())
        manager->FixedUpdateAudio();
}

void AudioModule::Update()
{
    if (AudioManager* manager = GetAudioManagerPtr())
        manager->UpdateAudio();
}

void AudioModule::StopVideoTextures() { StopAllVideoTextures(); }
void AudioModule::UpdateVideoTextures() { UpdateAllVideoTextures(); }
void AudioModule::PauseVideoTextures() { PauseAllVideoTextures(); }

AudioClip* AudioModule::CreateAudioClipFromDownload(AudioDownload& download, bool threeD, bool stream, int type)
{
    AudioClip* clip = AudioClip::ConstructInternal();
    if (clip == nullptr)
        return nullptr;
    clip->Reset();
    clip->SetThreeD(threeD);
    if (!clip->InitFromDownload(&download, false, stream, type))
    {
        // The half-built clip is destroyed here, so the caller gets either an initialised clip or
        // null and has nothing to clean up.
        DestroyObjectChecked(clip);
        return nullptr;
    }
    return clip;
}

AudioClip* AudioModule::CreateAudioClipFromFile(const char* name, const UInt8* bytes, size_t size)
{
    AudioClip* clip = AudioClip::ConstructInternal();
    if (clip == nullptr)
        return nullptr;
    clip->Reset();
    const EngineString path = name != nullptr ? name : "";
    // The clip is named after the last part of the path, while InitFromBytes below still receives
    // the whole path.
    clip->SetName(GetLastPathNameComponent(path).c_str());
    // Callers have no say in these options, unlike in the download path: the clip is 2D, streamed
    // and declared Ogg Vorbis with 16-bit PCM, whatever the name's extension. They must be in
    // place before InitFromBytes runs.
    clip->m_3D = false;
    clip->m_UseHardware = false;
    clip->m_Stream = 1;
    clip->m_Type = soundkit::kSoundTypeOGGVORBIS;
    clip->m_Format = soundkit::kFormatPCM16;
    if (!clip->InitFromBytes(path, bytes, size))
    {
        DestroyObjectChecked(clip);
        return nullptr;
    }
    return clip;
}

bool AudioModule::IsAudioFormatSupported(const char* extension)
{
    // A null extension answers false without reaching the clip's lookup.
    return extension != nullptr && AudioClip::IsExtensionSupported(extension);
}

soundkit::DSP* AudioModule::GetScriptFilterDSP(void* filter) { return GetAudioCustomFilterDSP(filter); }
void* AudioModule::CreateScriptFilter(Object& behaviour) { return CreateAudioCustomFilter(behaviour); }
soundkit::DSP* AudioModule::GetExistingScriptFilterDSP(void* filter) { return GetExistingAudioCustomFilterDSP(filter); }
void AudioModule::SetScriptFilterBypass(soundkit::DSP* dsp, bool bypass) { SetAudioCustomFilterBypass(dsp, bypass); }

void AudioModule::ApplyAudioSettings(int mode)
{
    if (AudioManager* manager = GetAudioManagerPtr())
        manager->PostLoad(mode);
}

void InstallAudioModule()
{
    // Lives for the process, like the slot that holds it.
    static AudioModule s_Module;
    // The static is built on the first pass, so a repeated call installs the same object again.
    SetIAudio(&s_Module);
}
