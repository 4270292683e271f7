#pragma once
// The audio module's interface object: the player, the scripting bridge and
// the content side reach audio only through it (GetIAudio). One instance,
// installed by DeclareAudioClasses and kept for the process. Main thread.
#include "Runtime/Scene/AudioInterface.h"

class AudioModule final : public IAudio
{
public:
    void SetPause(bool pause) override;
    void FixedUpdate() override;
    void Update() override;
    void StopVideoTextures() override;
    void UpdateVideoTextures() override;
    void PauseVideoTextures() override;
    AudioClip* CreateAudioClipFromDownload(AudioDownload& download, bool threeD, bool stream, int type) override;
    AudioClip* CreateAudioClipFromFile(const char* name, const UInt8* bytes, size_t size) override;
    bool IsAudioFormatSupported(const char* extension) override;
    soundkit::DSP* GetScriptFilterDSP(void* filter) override;
    void* CreateScriptFilter(Object& behaviour) override;
    soundkit::DSP* GetExistingScriptFilterDSP(void* filter) override;
    void SetScriptFilterBypass(soundkit::DSP* dsp, bool bypass) override;
    void ApplyAudioSettings(int mode) override;
};

// Makes the module object once and installs it as the process's IAudio.
void InstallAudioModule();
