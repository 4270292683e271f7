#pragma once
// AudioLowPassFilter (class 169): the kit's low-pass biquad. Its level curve
// maps a source's normalised distance to a level that sets the cutoff.
#include "Runtime/Audio/AudioFilter.h"
#include "Runtime/Core/Math/AnimationCurve.h"

class AudioLowPassFilter : public AudioFilter
{
    DECLARE_OBJECT_CLASS(AudioLowPassFilter, AudioFilter, kAudioLowPassFilterClassID)
public:
    enum Parameter { kParamCutoff = 0, kParamResonance = 1 };

    AudioLowPassFilter(MemLabelId label, int mode);
    ~AudioLowPassFilter() override;

    // Cutoff 5000, resonance 1, the curve emptied, then CheckConsistency.
    void Reset() override;
    // Cutoff [10, 22000], resonance [1, 10]; an empty curve gets the single
    // key (0, 1 - cutoff / 22000).
    void CheckConsistency() override;
    soundkit::DSPType GetDSPType() const override { return soundkit::kDSPTypeLowPass; }

    // With more than one key: cutoff 22000 - 21990 x level(distance), pushed.
    // False (nothing changed) otherwise.
    bool ApplyDistanceCurve(float normalisedDistance);

    template<class TransferFunction> void Transfer(TransferFunction& transfer);

    float m_CutoffFrequency = 5000.0f;
    float m_LowpassResonanceQ = 1.0f;
    AnimationCurve m_LowpassLevelCustomCurve;

protected:
    void PushParameters(soundkit::DSP& dsp) override;
};

template<class TransferFunction>
void AudioLowPassFilter::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(3);
    transfer.Transfer(m_CutoffFrequency, "m_CutoffFrequency");
    transfer.Transfer(m_LowpassResonanceQ, "m_LowpassResonanceQ");
    transfer.Transfer(m_LowpassLevelCustomCurve, "lowpassLevelCustomCurve");
}
