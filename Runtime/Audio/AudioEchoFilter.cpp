/*
 * Holds the echo's defaults, limits and parameter push. A script change to the wet mix is stored
 * and then sends all four values again, while the other fields reach the DSP at the next push.
 */
#include "Runtime/Audio/AudioEchoFilter.h"

#include <algorithm>
#include "Runtime/Core/BaseClasses/GameObject.h"
#include "Runtime/Core/Transfer/TransferBackends.h"

IMPLEMENT_OBJECT_CLASS(AudioEchoFilter)

AudioEchoFilter::AudioEchoFilter(MemLabelId label, int mode) : AudioFilter(label, mode) {}

AudioEchoFilter::~AudioEchoFilter() {}

void AudioEchoFilter::Reset()
{
    AudioFilter::Reset();
    m_Delay = 500;
    m_DecayRatio = 0.5f;
    m_WetMix = 1.0f;
    m_DryMix = 1.0f;
}

void AudioEchoFilter::CheckConsistency()
{
    AudioFilter::CheckConsistency();
    // The field is unsigned, so only size matters: 3 becomes 10 and 9000 becomes 5000.
    m_Delay = std::clamp<UInt32>(m_Delay, 10u, 5000u);
    m_DecayRatio = ClampAudioFilterValue(m_DecayRatio, 0.0f, 1.0f);
    m_WetMix = ClampAudioFilterValue(m_WetMix, 0.0f, 1.0f);
    m_DryMix = ClampAudioFilterValue(m_DryMix, 0.0f, 1.0f);
}

void AudioEchoFilter::SetWetMix(float value)
{
    m_WetMix = value;
    // Does nothing while no DSP exists; GetDSP pushes the stored value when it makes one.
    Push();
}

void AudioEchoFilter::PushParameters(soundkit::DSP& dsp)
{
    SetParameter(dsp, kParamDelay, static_cast<float>(m_Delay));
    SetParameter(dsp, kParamDecayRatio, m_DecayRatio);
    SetParameter(dsp, kParamDryMix, m_DryMix);
    SetParameter(dsp, kParamWetMix, m_WetMix);
}
