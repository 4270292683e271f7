#pragma once
// AudioEchoFilter (class 168): the kit's echo; the delay in whole milliseconds.
#include "Runtime/Audio/AudioFilter.h"

class AudioEchoFilter : public AudioFilter
{
    DECLARE_OBJECT_CLASS(AudioEchoFilter, AudioFilter, kAudioEchoFilterClassID)
public:
    // Index 2 (the kit's channel count) is left to the kit.
    enum Parameter { kParamDelay = 0, kParamDecayRatio = 1, kParamDryMix = 3, kParamWetMix = 4 };

    AudioEchoFilter(MemLabelId label, int mode);
    ~AudioEchoFilter() override;

    // Delay 500 ms, decay 0.5, wet 1, dry 1.
    void Reset() override;
    // Delay [10, 5000], the ratio and mixes [0, 1].
    void CheckConsistency() override;
    soundkit::DSPType GetDSPType() const override { return soundkit::kDSPTypeEcho; }

    float GetWetMix() const { return m_WetMix; }
    // Script-callable: stored, then pushed.
    void SetWetMix(float value);

    template<class TransferFunction> void Transfer(TransferFunction& transfer);

    UInt32 m_Delay = 500;
    float m_DecayRatio = 0.5f;
    float m_WetMix = 1.0f;
    float m_DryMix = 1.0f;

protected:
    void PushParameters(soundkit::DSP& dsp) override;
};

template<class TransferFunction>
void AudioEchoFilter::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Delay, "m_Delay");
    transfer.Transfer(m_DecayRatio, "m_DecayRatio");
    transfer.Transfer(m_WetMix, "m_WetMix");
    transfer.Transfer(m_DryMix, "m_DryMix");
}
