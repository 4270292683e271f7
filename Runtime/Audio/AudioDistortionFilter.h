/*
 * Supplies what the base filter lacks to run a distortion DSP: the kit type to create, the one
 * parameter to push and the field to serialise.
 */
#pragma once
// AudioDistortionFilter (class 170): the kit's waveshaper.
#include "Runtime/Audio/AudioFilter.h"

class AudioDistortionFilter : public AudioFilter
{
    DECLARE_OBJECT_CLASS(AudioDistortionFilter, AudioFilter, kAudioDistortionFilterClassID)
public:
    // The value is the index passed to setParameter, so it must match the kit's own numbering.
    enum Parameter { kParamLevel = 0 };

    AudioDistortionFilter(MemLabelId label, int mode);
    ~AudioDistortionFilter() override;

    void Reset() override;            // level 0.5
    void CheckConsistency() override; // level [0, 1]
    soundkit::DSPType GetDSPType() const override { return soundkit::kDSPTypeDistortion; }

    template<class TransferFunction> void Transfer(TransferFunction& transfer);

    float m_DistortionLevel = 0.5f;

protected:
    void PushParameters(soundkit::DSP& dsp) override;
};

template<class TransferFunction>
void AudioDistortionFilter::Transfer(TransferFunction& transfer)
{
    // The base's fields go first, ahead of the level.
    Super::Transfer(transfer);
    transfer.Transfer(m_DistortionLevel, "m_DistortionLevel");
}
