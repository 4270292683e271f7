#pragma once
// AudioManager (class 11, context slot 3): the global manager of sound. Here
// its project settings (volume, rolloff, speed of sound, Doppler factor,
// speaker mode, DSP buffer size, the audio switch); starting the sound kit,
// the channel groups, the source and listener lists and pausing come with
// the audio module. Main thread.
#include "Runtime/Core/BaseClasses/GameManager.h"

class AudioManager : public GlobalGameManager
{
    DECLARE_OBJECT_CLASS(AudioManager, GlobalGameManager, kAudioManagerClassID)
public:
    // The type-tree flag of m_Volume.
    static constexpr UInt32 kVolumeFieldFlags = 2048;
    // Writers for these targets store only the volume, the rolloff scale and the switch.
    static bool WritesReducedSettings(SInt32 targetPlatform) { return targetPlatform == 18 || targetPlatform == 20; }

    AudioManager(MemLabelId label, int mode) : GlobalGameManager(label, mode) {}
    ~AudioManager() override;

    template<class TransferFunction> void Transfer(TransferFunction& transfer);

    float m_Volume = 1.0f;
    float m_RolloffScale = 1.0f;
    float m_SpeedOfSound = 347.0f;
    float m_DopplerFactor = 1.0f;
    int m_DefaultSpeakerMode = 2;
    int m_DSPBufferSize = 0; // 0 keeps the kit's own
    bool m_DisableAudio = false;
};

template<class TransferFunction>
void AudioManager::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    bool reduced = false;
    if constexpr (requires { transfer.GetTargetPlatform(); })
        reduced = WritesReducedSettings(transfer.GetTargetPlatform());
    transfer.Transfer(m_Volume, "m_Volume", kVolumeFieldFlags);
    transfer.Transfer(m_RolloffScale, "Rolloff Scale");
    if (!reduced)
    {
        transfer.Transfer(m_SpeedOfSound, "m_SpeedOfSound");
        transfer.Transfer(m_DopplerFactor, "Doppler Factor");
        transfer.Transfer(m_DefaultSpeakerMode, "Default Speaker Mode");
        transfer.Transfer(m_DSPBufferSize, "m_DSPBufferSize");
    }
    transfer.Transfer(m_DisableAudio, "m_DisableAudio");
    transfer.Align();
}

// The manager in slot 3, or null.
AudioManager* GetAudioManagerPtr();
