#include "Runtime/Audio/AudioModule.h"
#include "Runtime/Audio/AudioManager.h"
#include "Runtime/Audio/VideoTextureControl.h"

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

void AudioModule::ApplyAudioSettings(int mode)
{
    if (AudioManager* manager = GetAudioManagerPtr())
        manager->PostLoad(mode);
}

void InstallAudioModule()
{
    // Lives for the process, like the slot that holds it.
    static AudioModule s_Module;
    SetIAudio(&s_Module);
}
