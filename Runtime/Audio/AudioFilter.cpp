/*
 * Manages the life of one kit DSP per filter. GetDSP makes it on first need and lists it, so that
 * audio close can release every DSP while the filters themselves live on. Subclasses supply only
 * the DSP type and the parameter values; enabling and disabling just switch the bypass.
 */
#include "Runtime/Audio/AudioFilter.h"

#include "Runtime/Audio/AudioChorusFilter.h"
#include "Runtime/Audio/AudioCustomFilter.h"
#include "Runtime/Audio/AudioDistortionFilter.h"
#include "Runtime/Audio/AudioEchoFilter.h"
#include "Runtime/Audio/AudioHighPassFilter.h"
#include "Runtime/Audio/AudioLowPassFilter.h"
#include "Runtime/Audio/AudioManager.h"
#include "Runtime/Audio/AudioReverbFilter.h"
#include "Runtime/Audio/AudioReverbZone.h"
#include "Runtime/Core/BaseClasses/ClassRegistry.h"
#include "Runtime/Core/Log/Log.h"
#include "Runtime/Core/BaseClasses/GameObject.h"
#include "Runtime/Core/Transfer/TransferBackends.h"

IMPLEMENT_ABSTRACT_OBJECT_CLASS(AudioFilter)

namespace audiofilter
{
// Filters holding a DSP, for ReleaseAllDSPs.
IntrusiveList<AudioFilter>& FiltersWithDSP()
{
    // Built on first use, so no order of static initialisation matters.
    static IntrusiveList<AudioFilter> list;
    return list;
}

void LogKitFailure(soundkit::Result result, const Object* object) { LogAudioKitFailure(result, object); }
} // namespace audiofilter

AudioFilter::AudioFilter(MemLabelId label, int mode) : Behaviour(label, mode), m_DSPNode(this) {}

// Leaving the list here keeps ReleaseAllDSPs from reaching a destroyed filter.
AudioFilter::~AudioFilter() { ReleaseDSP(); }

soundkit::DSP* AudioFilter::GetDSP()
{
    if (m_DSP != nullptr)
        return m_DSP;
    soundkit::System* system = GetAudioKitSystem();
    if (system == nullptr)
        return nullptr;
    soundkit::DSP* dsp = nullptr;
    soundkit::Result result = system->createDSPByType(GetDSPType(), &dsp);
    // A kOK result with a null DSP also counts as failure and is logged as kErrInternal.
    if (result != soundkit::kOK || dsp == nullptr)
    {
        audiofilter::LogKitFailure(result != soundkit::kOK ? result : soundkit::kErrInternal, this);
        return nullptr;
    }
    // Must be set before Push below, which does nothing while m_DSP is null.
    m_DSP = dsp;
    audiofilter::FiltersWithDSP().PushBack(m_DSPNode);
    result = m_DSP->setBypass(!GetEnabled());
    if (result != soundkit::kOK)
        audiofilter::LogKitFailure(result, this);
    // A DSP made again after a reload, for a listener or source, must not run
    // on the kit's defaults until the next push.
    Push();
    return m_DSP;
}

void AudioFilter::ReleaseDSP()
{
    // Runs before the null check and whatever the kit returns, since ReleaseAllDSPs relies on each
    // call shortening the list.
    m_DSPNode.RemoveFromList();
    if (m_DSP == nullptr)
        return;
    soundkit::DSP* dsp = m_DSP;
    // Cleared before the release, so a kit failure leaves no stale pointer and the next GetDSP
    // starts afresh.
    m_DSP = nullptr;
    soundkit::Result result = dsp->release();
    if (result != soundkit::kOK)
        audiofilter::LogKitFailure(result, this);
}

void AudioFilter::ReleaseAllDSPs()
{
    IntrusiveList<AudioFilter>& list = audiofilter::FiltersWithDSP();
    // Takes the front anew each time because ReleaseDSP unlinks that node; a stored next pointer
    // is not needed.
    while (IntrusiveListNode<AudioFilter>* node = list.Front())
        node->GetOwner()->ReleaseDSP();
}

void AudioFilter::Push()
{
    if (m_DSP != nullptr)
        PushParameters(*m_DSP);
}

void AudioFilter::SetParameter(soundkit::DSP& dsp, int index, float value)
{
    soundkit::Result result = dsp.setParameter(index, value);
    if (result != soundkit::kOK)
        audiofilter::LogKitFailure(result, this);
}

void AudioFilter::AddToManager()
{
    // Read before GetDSP, which would make the answer true every time and push a new DSP twice.
    const bool existed = m_DSP != nullptr;
    soundkit::DSP* dsp = GetDSP(); // a new one is pushed as it is made
    if (dsp == nullptr)
        return;
    if (existed)
        Push();
    // The bypass goes off last, so the DSP starts running with its current parameters.
    soundkit::Result result = dsp->setBypass(false);
    if (result != soundkit::kOK)
        audiofilter::LogKitFailure(result, this);
}

void AudioFilter::RemoveFromManager()
{
    // Uses m_DSP rather than GetDSP, so disabling a filter never makes a DSP. The bypassed DSP is
    // kept for the next enable.
    if (m_DSP == nullptr)
        return;
    soundkit::Result result = m_DSP->setBypass(true);
    if (result != soundkit::kOK)
        audiofilter::LogKitFailure(result, this);
}

void AudioFilter::PostLoad(int mode)
{
    Behaviour::PostLoad(mode);
    // Loading may have changed the fields under a live DSP; without one this does nothing.
    Push();
}

void ReleaseAudioFilterKitObjects()
{
    AudioFilter::ReleaseAllDSPs();
    AudioReverbZone::ReleaseAllReverbs();
    ReleaseAllAudioCustomFilterDSPs();
}

void DeclareAudioFilterClasses()
{
    static bool declared = false;
    if (declared)
        return;
    declared = true;
    DeclareClass<AudioReverbFilter>();
    DeclareClass<AudioHighPassFilter>();
    DeclareClass<AudioChorusFilter>();
    DeclareClass<AudioReverbZone>();
    DeclareClass<AudioEchoFilter>();
    DeclareClass<AudioLowPassFilter>();
    DeclareClass<AudioDistortionFilter>();
    DeclareClass<AudioFilter>();
}
