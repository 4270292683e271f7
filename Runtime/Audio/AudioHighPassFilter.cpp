/*
 * Holds the high-pass filter's defaults, limits and parameter push. The limits apply in
 * CheckConsistency, whereas the cutoff setter stores its value and pushes at once.
 */
#include "Runtime/Audio/AudioHighPassFilter.h"

#include "Runtime/Core/BaseClasses/GameObject.h"
#include "Runtime/Core/Transfer/TransferBackends.h"

IMPLEMENT_OBJECT_CLASS(AudioHighPassFilter)

AudioHighPassFilter::AudioHighPassFilter(MemLabelId label, int mode) : AudioFilter(label, mode) {}

AudioHighPassFilter::~AudioHighPassFilter() {}

void AudioHighPassFilter::Reset()
{
    AudioFilter::Reset();
    m_CutoffFrequency = 5000.0f;
    m_HighpassResonanceQ = 1.0f;
}

void AudioHighPassFilter::CheckConsistency()
{
    AudioFilter::CheckConsistency();
    // 5 becomes 10, 30000 becomes 22000, and NaN becomes 10.
    m_CutoffFrequency = ClampAudioFilterValue(m_CutoffFrequency, 10.0f, 22000.0f);
    m_HighpassResonanceQ = ClampAudioFilterValue(m_HighpassResonanceQ, 1.0f, 10.0f);
}

void AudioHighPassFilter::SetCutoffFrequency(float value)
{
    m_CutoffFrequency = value;
    Push();
}

void AudioHighPassFilter::PushParameters(soundkit::DSP& dsp)
{
    // Both values go out on every push, even when only the cutoff changed.
    SetParameter(dsp, kParamCutoff, m_CutoffFrequency);
    SetParameter(dsp, kParamResonance, m_HighpassResonanceQ);
}
