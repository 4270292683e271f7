/*
 * Keeps a low-pass filter's cutoff and resonance in range and hands them to the kit's DSP; the
 * cutoff is either set directly or recomputed from a distance curve.
 */
#include "Runtime/Audio/AudioLowPassFilter.h"

#include "Runtime/Core/BaseClasses/GameObject.h"
#include "Runtime/Core/Transfer/TransferBackends.h"

IMPLEMENT_OBJECT_CLASS(AudioLowPassFilter)

AudioLowPassFilter::AudioLowPassFilter(MemLabelId label, int mode) : AudioFilter(label, mode) {}

AudioLowPassFilter::~AudioLowPassFilter() {}

void AudioLowPassFilter::Reset()
{
    AudioFilter::Reset();
    m_CutoffFrequency = 5000.0f;
    m_LowpassResonanceQ = 1.0f;
    m_LowpassLevelCustomCurve.m_Curve.clear();
    m_LowpassLevelCustomCurve.InvalidateCache();
    CheckConsistency();
}

void AudioLowPassFilter::CheckConsistency()
{
    AudioFilter::CheckConsistency();
    m_CutoffFrequency = ClampAudioFilterValue(m_CutoffFrequency, 10.0f, 22000.0f);
    m_LowpassResonanceQ = ClampAudioFilterValue(m_LowpassResonanceQ, 1.0f, 10.0f);
    // Reset empties the curve and relies on this to refill it; a cutoff of 5000 gives the key (0,
    // 0.773).
    if (m_LowpassLevelCustomCurve.GetKeyCount() == 0)
        m_LowpassLevelCustomCurve.AddKey(AnimationCurve::Keyframe(0.0f, 1.0f - m_CutoffFrequency / 22000.0f));
}

bool AudioLowPassFilter::ApplyDistanceCurve(float normalisedDistance)
{
    if (m_LowpassLevelCustomCurve.GetKeyCount() < 2)
        return false;
    // Level 0 gives 22000 and level 1 gives 10, the two ends of the clamp range; level 0.5 gives
    // 11005.
    m_CutoffFrequency = 22000.0f - 21990.0f * m_LowpassLevelCustomCurve.Evaluate(normalisedDistance);
    Push();
    return true;
}

void AudioLowPassFilter::PushParameters(soundkit::DSP& dsp)
{
    SetParameter(dsp, kParamCutoff, m_CutoffFrequency);
    SetParameter(dsp, kParamResonance, m_LowpassResonanceQ);
}
