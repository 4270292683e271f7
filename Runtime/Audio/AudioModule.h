#pragma once
// The audio module's interface object: the player, the scripting bridge and
// the content side reach audio only through it (GetIAudio). One instance,
// installed by DeclareAudioClasses and kept for the process. Main thread.
#include "Runtime/Scene/ModuleInterfaces.h"

class AudioModule final : public IAudio
{
public:
    void SetPause(bool pause) override;
    void FixedUpdate() override;
    void Update() override;
    void StopVideoTextures() override;
    void UpdateVideoTextures() override;
    void PauseVideoTextures() override;
    void ApplyAudioSettings(int mode) override;
};

// Makes the module object once and installs it as the process's IAudio.
void InstallAudioModule();
