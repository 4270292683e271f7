/*
 * Holds the chorus settings as plain fields and pushes them to the kit's DSP by parameter index.
 * Reset and CheckConsistency let the base class go first and then treat the fields of this class,
 * one restoring defaults and the other clamping.
 */
#include "Runtime/Audio/AudioChorusFilter.h"

#include "Runtime/Core/BaseClasses/GameObject.h"
#include "Runtime/Core/Transfer/TransferBackends.h"

IMPLEMENT_OBJECT_CLASS(AudioChorusFilter)

AudioChorusFilter::AudioChorusFilter(MemLabelId label, int mode) : AudioFilter(label, mode) {}

AudioChorusFilter::~AudioChorusFilter() {}

void AudioChorusFilter::Reset()
{
    AudioFilter::Reset();
    m_DryMix = m_WetMix1 = m_WetMix2 = m_WetMix3 = 0.5f;
    m_Delay = 40.0f;
    m_Rate = 0.8f;
    m_Depth = 0.03f;
}

void AudioChorusFilter::CheckConsistency()
{
    AudioFilter::CheckConsistency();
    m_DryMix = ClampAudioFilterValue(m_DryMix, 0.0f, 1.0f);
    m_WetMix1 = ClampAudioFilterValue(m_WetMix1, 0.0f, 1.0f);
    m_WetMix2 = ClampAudioFilterValue(m_WetMix2, 0.0f, 1.0f);
    m_WetMix3 = ClampAudioFilterValue(m_WetMix3, 0.0f, 1.0f);
    m_Delay = ClampAudioFilterValue(m_Delay, 0.1f, 100.0f);
    m_Rate = ClampAudioFilterValue(m_Rate, 0.0f, 20.0f);
    m_Depth = ClampAudioFilterValue(m_Depth, 0.0f, 1.0f);
}

void AudioChorusFilter::PushParameters(soundkit::DSP& dsp)
{
    // The values go out as the fields hold them, with no clamping in this method, so
    // CheckConsistency has to run after a field is changed from outside.
    SetParameter(dsp, kParamDryMix, m_DryMix);
    SetParameter(dsp, kParamWetMix1, m_WetMix1);
    SetParameter(dsp, kParamWetMix2, m_WetMix2);
    SetParameter(dsp, kParamWetMix3, m_WetMix3);
    SetParameter(dsp, kParamDelay, m_Delay);
    SetParameter(dsp, kParamRate, m_Rate);
    SetParameter(dsp, kParamDepth, m_Depth);
}
