#pragma once
// AudioReverbFilter (class 164): the kit's reverb DSP. A preset row (0..26)
// overwrites the room values before every push; 27 and above, or below 0,
// keep the user's values. Levels in millibels.
#include "Runtime/Audio/AudioFilter.h"

class AudioReverbFilter : public AudioFilter
{
    DECLARE_OBJECT_CLASS(AudioReverbFilter, AudioFilter, kAudioReverbFilterClassID)
public:
    enum Parameter
    {
        kParamDryLevel = 0,
        kParamRoom = 1,
        kParamRoomHF = 2,
        kParamDecayTime = 3,
        kParamDecayHFRatio = 4,
        kParamReflectionsLevel = 5,
        kParamReflectionsDelay = 6,
        kParamReverbLevel = 7,
        kParamReverbDelay = 8,
        kParamDiffusion = 9,
        kParamDensity = 10,
        kParamHFReference = 11,
        kParamRoomLF = 12,
        kParamLFReference = 13,
    };

    AudioReverbFilter(MemLabelId label, int mode);
    ~AudioReverbFilter() override;

    // The field defaults (user preset 27).
    void Reset() override;
    // Every field but the reflections delay and the preset kept in its range.
    void CheckConsistency() override;
    soundkit::DSPType GetDSPType() const override { return soundkit::kDSPTypeSFXReverb; }

    // A preset row's values into the room fields; nothing for a user preset.
    // Dry level, room rolloff and reflections delay are never touched.
    void ApplyPreset();

    template<class TransferFunction> void Transfer(TransferFunction& transfer);

    float m_DryLevel = 0.0f;
    float m_Room = 0.0f;
    float m_RoomHF = 0.0f;
    float m_RoomRolloff = 10.0f; // not sent to the kit
    float m_DecayTime = 1.0f;
    float m_DecayHFRatio = 0.5f;
    float m_ReflectionsLevel = -10000.0f;
    float m_ReverbLevel = 0.0f;
    float m_ReverbDelay = 0.04f;
    float m_Diffusion = 100.0f;
    float m_Density = 100.0f;
    float m_HFReference = 5000.0f;
    float m_RoomLF = 0.0f;
    float m_LFReference = 250.0f;
    float m_ReflectionsDelay = 0.0f;
    int m_ReverbPreset = 27;

protected:
    void PushParameters(soundkit::DSP& dsp) override;
};

template<class TransferFunction>
void AudioReverbFilter::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_DryLevel, "m_DryLevel");
    transfer.Transfer(m_Room, "m_Room");
    transfer.Transfer(m_RoomHF, "m_RoomHF");
    transfer.Transfer(m_RoomRolloff, "m_RoomRolloff");
    transfer.Transfer(m_DecayTime, "m_DecayTime");
    transfer.Transfer(m_DecayHFRatio, "m_DecayHFRatio");
    transfer.Transfer(m_ReflectionsLevel, "m_ReflectionsLevel");
    transfer.Transfer(m_ReverbLevel, "m_ReverbLevel");
    transfer.Transfer(m_ReverbDelay, "m_ReverbDelay");
    transfer.Transfer(m_Diffusion, "m_Diffusion");
    transfer.Transfer(m_Density, "m_Density");
    transfer.Transfer(m_HFReference, "m_HFReference");
    transfer.Transfer(m_RoomLF, "m_RoomLF");
    transfer.Transfer(m_LFReference, "m_LFReference");
    transfer.Transfer(m_ReflectionsDelay, "m_ReflectionsDelay");
    transfer.Transfer(m_ReverbPreset, "m_ReverbPreset");
}
