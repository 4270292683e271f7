/*
 * Describes a high-pass DSP to the base filter, which creates it from the type given here and asks
 * for the two parameters whenever it pushes. Scripts change the cutoff through its setter so that
 * the DSP follows.
 */
#pragma once
// AudioHighPassFilter (class 165): the kit's high-pass biquad.
#include "Runtime/Audio/AudioFilter.h"

class AudioHighPassFilter : public AudioFilter
{
    DECLARE_OBJECT_CLASS(AudioHighPassFilter, AudioFilter, kAudioHighPassFilterClassID)
public:
    // These are the kit's setParameter indices, not free labels; renumbering them would send
    // values to the wrong parameter.
    enum Parameter { kParamCutoff = 0, kParamResonance = 1 };

    AudioHighPassFilter(MemLabelId label, int mode);
    ~AudioHighPassFilter() override;

    // Cutoff 5000, resonance 1.
    void Reset() override;
    // Cutoff [10, 22000], resonance [1, 10].
    void CheckConsistency() override;
    soundkit::DSPType GetDSPType() const override { return soundkit::kDSPTypeHighPass; }

    float GetCutoffFrequency() const { return m_CutoffFrequency; }
    // Script-callable: stored as given (the DSP limits it), then pushed.
    void SetCutoffFrequency(float value);

    template<class TransferFunction> void Transfer(TransferFunction& transfer);

    // Writing the field directly does not reach the DSP until the next Push.
    float m_CutoffFrequency = 5000.0f;
    float m_HighpassResonanceQ = 1.0f;

protected:
    void PushParameters(soundkit::DSP& dsp) override;
};

template<class TransferFunction>
void AudioHighPassFilter::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_CutoffFrequency, "m_CutoffFrequency");
    transfer.Transfer(m_HighpassResonanceQ, "m_HighpassResonanceQ");
}
