/*
 * Gives the distortion filter its default level, keeps that level in range and hands it to the DSP
 * through the base class's SetParameter.
 */
#include "Runtime/Audio/AudioDistortionFilter.h"

#include "Runtime/Core/BaseClasses/GameObject.h"
#include "Runtime/Core/Transfer/TransferBackends.h"

IMPLEMENT_OBJECT_CLASS(AudioDistortionFilter)

AudioDistortionFilter::AudioDistortionFilter(MemLabelId label, int mode) : AudioFilter(label, mode) {}

AudioDistortionFilter::~AudioDistortionFilter() {}

void AudioDistortionFilter::Reset()
{
    AudioFilter::Reset();
    m_DistortionLevel = 0.5f;
}

void AudioDistortionFilter::CheckConsistency()
{
    AudioFilter::CheckConsistency();
    // NaN fails the helper's first test and becomes 0; 1.7 becomes 1.
    m_DistortionLevel = ClampAudioFilterValue(m_DistortionLevel, 0.0f, 1.0f);
}

void AudioDistortionFilter::PushParameters(soundkit::DSP& dsp) { SetParameter(dsp, kParamLevel, m_DistortionLevel); }
