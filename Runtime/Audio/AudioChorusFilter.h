/*
 * Declares a filter whose settings are public fields, read by Transfer for serialisation and by
 * PushParameters for the DSP. The Parameter values are the indices under which PushParameters
 * sends those fields. A new setting therefore needs an entry in the enum, Reset, CheckConsistency,
 * PushParameters and Transfer.
 */
#pragma once
// AudioChorusFilter (class 166): the kit's chorus, three taps on one LFO.
#include "Runtime/Audio/AudioFilter.h"

class AudioChorusFilter : public AudioFilter
{
    DECLARE_OBJECT_CLASS(AudioChorusFilter, AudioFilter, kAudioChorusFilterClassID)
public:
    // Parameters 0..6 in field order.
    enum Parameter
    {
        kParamDryMix = 0,
        kParamWetMix1 = 1,
        kParamWetMix2 = 2,
        kParamWetMix3 = 3,
        kParamDelay = 4,
        kParamRate = 5,
        kParamDepth = 6,
    };

    AudioChorusFilter(MemLabelId label, int mode);
    ~AudioChorusFilter() override;

    // Mixes 0.5, delay 40 ms, rate 0.8 Hz, depth 0.03.
    void Reset() override;
    // Mixes [0, 1], delay [0.1, 100], rate [0, 20], depth [0, 1].
    void CheckConsistency() override;
    soundkit::DSPType GetDSPType() const override { return soundkit::kDSPTypeChorus; }

    template<class TransferFunction> void Transfer(TransferFunction& transfer);

    // These initial values repeat the ones in Reset, so a changed default has to be changed in
    // both places.
    float m_DryMix = 0.5f;
    float m_WetMix1 = 0.5f;
    float m_WetMix2 = 0.5f;
    float m_WetMix3 = 0.5f;
    float m_Delay = 40.0f;
    float m_Rate = 0.8f;
    float m_Depth = 0.03f;

protected:
    void PushParameters(soundkit::DSP& dsp) override;
};

template<class TransferFunction>
void AudioChorusFilter::Transfer(TransferFunction& transfer)
{
    // Base fields go before these, and a backend meets the fields in the order of the calls.
    Super::Transfer(transfer);
    transfer.Transfer(m_DryMix, "m_DryMix");
    transfer.Transfer(m_WetMix1, "m_WetMix1");
    transfer.Transfer(m_WetMix2, "m_WetMix2");
    transfer.Transfer(m_WetMix3, "m_WetMix3");
    transfer.Transfer(m_Delay, "m_Delay");
    transfer.Transfer(m_Rate, "m_Rate");
    transfer.Transfer(m_Depth, "m_Depth");
}
