// The audio source. Sections, in order (each but the first opens with a
// "// ---- name ----" line):
//   (top)                     curve and channel helpers, the scripting hooks, construction
//   consistency               Reset, CheckConsistency
//   the rolloff snapshot      what the mixer thread reads for the distance rolloff
//   routing and filters       Routing, the filters' DSPs
//   parameters                ApplyToChannel and the setters
//   playing                   Play, PlayOneShot, Stop, Pause, the clip and the position
//   lifecycle                 the manager's list, PostLoad, Deactivate, the groups
//   updates                   Update, FixedUpdate, StepUpdate
#include "Runtime/Audio/AudioSource.h"

#include <algorithm>
#include <cmath>
#include <thread>
#include "Runtime/Audio/AudioChannelOwner.h"
#include "Runtime/Audio/AudioCustomFilter.h"
#include "Runtime/Audio/AudioFilter.h"
#include "Runtime/Audio/AudioListener.h"
#include "Runtime/Audio/AudioLowPassFilter.h"
#include "Runtime/Audio/AudioScriptingHooks.h"
#include "Runtime/Core/BaseClasses/GameObject.h"
#include "Runtime/Core/BaseClasses/MessageHandler.h"
#include "Runtime/Core/Log/Log.h"
#include "Runtime/Core/Math/Quaternionf.h"
#include "Runtime/Core/Threads/CurrentThread.h"
#include "Runtime/Core/Transfer/TransferBackends.h"
#include "Runtime/Core/Utilities/StringUtilities.h"
#include "Runtime/Scene/PhysicsInterface.h"
#include "Runtime/Scene/TimeManager.h"
#include "Runtime/Scene/Transform.h"

IMPLEMENT_OBJECT_CLASS(AudioSource)

namespace audiosource
{
// Rolloff calls in flight (mixer thread); a replaced snapshot is freed once none runs.
std::atomic<int> s_RolloffReaders{0};

// Counts one rolloff call for as long as the object lives. The count goes up before the snapshot
// pointer is read, and a publisher swaps the pointer before it reads the count. With all four
// operations sequentially consistent, either the reader sees the new snapshot or the publisher
// sees the reader and waits.
struct RolloffReader
{
    RolloffReader() { s_RolloffReaders.fetch_add(1, std::memory_order_seq_cst); }
    // The release pairs with the load in RetireSnapshot, so the reader's last access to the
    // snapshot happens before the delete.
    ~RolloffReader() { s_RolloffReaders.fetch_sub(1, std::memory_order_release); }
};

// Frees a snapshot that has already been swapped out of its source. Calling it while the pointer
// is still published would let a new reader pick up memory about to be deleted.
void RetireSnapshot(AudioSourceRolloffSnapshot* old)
{
    // The first publish of a source replaces null, so there is nothing to wait for or free.
    if (old == nullptr)
        return;
    // A reader that started before the exchange may still hold it; one
    // call is a few arithmetic operations, so the wait is short.
    while (s_RolloffReaders.load(std::memory_order_seq_cst) != 0)
        std::this_thread::yield();
    delete old;
}

// v inside [low, high]; NaN becomes low.
float ClampValue(float v, float low, float high)
{
    if (!(v >= low))
        return low;
    return v > high ? high : v;
}

// Keeps x between the first and last key times, and passes it through unchanged for a curve
// without keys. The std::max keeps the upper bound from falling below the lower, which std::clamp
// requires.
float ClampToCurveRange(float x, const AnimationCurve& curve)
{
    if (curve.GetKeyCount() == 0)
        return x;
    const std::pair<float, float> range = curve.GetRange();
    return std::clamp(x, range.first, std::max(range.first, range.second));
}

// The single key's value, else the curve at x (clamped to its key range).
float CurveLevel(const AnimationCurve& curve, float x)
{
    if (curve.GetKeyCount() == 1)
        return curve.GetKey(0).value;
    return curve.Evaluate(ClampToCurveRange(x, curve));
}

// Brings a curve into a usable state by its key count. An empty one gets the given defaults, a
// single key has its value limited to 0..1 (a key of 1.5 becomes 1), and a curve with two or more
// keys keeps them as they are.
void FillCurve(AnimationCurve& curve, const AnimationCurve::Keyframe* keys, int count)
{
    if (curve.GetKeyCount() == 0)
    {
        for (int i = 0; i < count; ++i)
            curve.AddKey(keys[i]);
    }
    else if (curve.GetKeyCount() == 1)
    {
        AnimationCurve::Keyframe key = curve.GetKey(0);
        const float clamped = ClampValue(key.value, 0.0f, 1.0f);
        if (clamped != key.value)
        {
            // The key is taken out and added again with its new value, since only a copy of it was
            // changed here.
            key.value = clamped;
            curve.RemoveKeys(0, 1);
            curve.AddKey(key);
        }
    }
    // Dropped in every case, because the keys may also have been changed by loading before this
    // call.
    curve.InvalidateCache();
}

// The kit's setMode replaces every loop and 2D/3D bit: keep the dimension bits while setting the loop.
void SetLoopMode(soundkit::Channel channel, bool loop)
{
    // If the mode can't be read, the channel is left as it was, since writing without the kept
    // bits would lose its dimension.
    uint32_t mode = 0;
    if (channel.getMode(&mode) != soundkit::kOK)
        return;
    const uint32_t kept = mode & (soundkit::kMode2D | soundkit::kMode3D | soundkit::kMode3DCustomRolloff);
    channel.setMode(kept | (loop ? soundkit::kModeLoopNormal : soundkit::kModeLoopOff));
}

// The dimension of the clip, keeping the channel's loop bits.
void SetDimensionMode(soundkit::Channel channel, bool threeD)
{
    uint32_t mode = 0;
    if (channel.getMode(&mode) != soundkit::kOK)
        return;
    const uint32_t kept = mode & (soundkit::kModeLoopOff | soundkit::kModeLoopNormal | soundkit::kMode3DCustomRolloff);
    channel.setMode(kept | (threeD ? soundkit::kMode3D : soundkit::kMode2D));
}

soundkit::Vector ToKit(const Vector3f& v)
{
    soundkit::Vector out;
    out.x = v.x;
    out.y = v.y;
    out.z = v.z;
    return out;
}

// Lets a filter that is added while the source exists join the wet group without waiting for the
// next play.
void OnDidAddComponent(Object& receiver, int, MessageData&)
{
    static_cast<AudioSource&>(receiver).AttachFilters();
}

// Decodes the tag that Play and PlayOneShot put on a channel. Zero means no source, a value with
// the one-shot bit leads to the OneShot record and from there to its source, and any other value
// is the source's own address. The tag is a raw address, so source and record must outlive their
// channel's use of it.
AudioSource* SourceOfOwner(uintptr_t owner)
{
    if (owner == 0)
        return nullptr;
    if (IsOneShotChannelOwner(owner))
        return reinterpret_cast<AudioSource::OneShot*>(OneShotRecordOfOwner(owner))->source;
    return reinterpret_cast<AudioSource*>(owner);
}

// Handed to the audio manager as its way to give up a channel. The source must hear of it so that
// it clears its handle or frees the one-shot record; a channel without a source is just stopped.
void DropChannelOfOwner(uintptr_t owner, soundkit::Channel channel)
{
    if (AudioSource* source = SourceOfOwner(owner))
        source->DropChannel(channel);
    else
        channel.stop();
}

// The value is the one Play stored with SetAudioCustomFilterPlayingSource. StopGenerator sets it
// back to 0, so a filter that no longer feeds a source stops nothing.
void StopSourceOfFilter(uintptr_t source)
{
    if (source != 0)
        reinterpret_cast<AudioSource*>(source)->Stop(true);
}

// Installed by the first play (and again by every play, should something
// have put the defaults back): until a source plays, channels of no source
// keep the manager's full gain.
void InstallHooks()
{
    SetDropAudioChannelFunction(&DropChannelOfOwner);
    SetAudioCustomFilterStopSourceHook(&StopSourceOfFilter);
    SetAudioSourceRolloffFunction(&AudioSource::Rolloff);
}

const char* kPitchInfiniteError = "Attempt to set pitch to infinite value in AudioSource::SetPitch ignored!";
const char* kPitchNaNError = "Attempt to set pitch to NaN value in AudioSource::SetPitch ignored!";
const char* kPitchInfiniteWarning = "Attempt to set pitch to infinite value from script ignored!";
const char* kPitchNaNWarning = "Attempt to set pitch to NaN value from script ignored!";
} // namespace audiosource

// Converts with saturation, because casting a double outside the target's range is undefined in
// C++. NaN and negative values fail the first test and give 0, 66150.7 gives 66150, and 5e9 gives
// the largest value.
UInt32 AudioSourceSaturatedUInt32(double value)
{
    if (!(value > 0.0))
        return 0;
    if (value >= 4294967295.0)
        return 0xffffffffu;
    return static_cast<UInt32>(value);
}

AudioSource::AudioSource(MemLabelId label, int mode) : AudioBehaviour(label, mode)
{
    // The curves' defaults and the first rolloff snapshot.
    AudioSource::CheckConsistency();
    // Objects read on a loading thread get theirs in PostLoad.
    if (CurrentThreadIsMainThread() && RunningManager() != nullptr)
        ApplyAllParameters();
}

// Takes the source apart from the sound outwards: first the channels, whose owner tags point at
// this object or its records, then the generator and the manager's lists, then the groups. The
// rolloff snapshot goes last, when no channel is left to ask for it.
AudioSource::~AudioSource()
{
    // Stopping returns once no rolloff call for the channel runs.
    m_Channel.stop();
    m_Channel = soundkit::Channel();
    for (OneShot* oneShot : m_OneShots)
    {
        oneShot->channel.stop();
        delete oneShot;
    }
    m_OneShots.clear();
    StopGenerator();
    AudioManager::RemoveSource(*this);
    ReleaseGroups();
    audiosource::RetireSnapshot(m_Rolloff.exchange(nullptr));
}

// Registers for every added component rather than for filters alone; AttachFilters then sorts out
// which components have a DSP.
void AudioSource::InitializeClass()
{
    RegisterMessageHandler(kClassID, kOnDidAddComponent, &audiosource::OnDidAddComponent, Component::kClassID);
}

// Null both when there is no manager and when its system is not open, so callers need one test
// before they use the system.
AudioManager* AudioSource::RunningManager() const
{
    AudioManager* manager = GetAudioManagerPtr();
    return manager != nullptr && manager->GetSystem() != nullptr ? manager : nullptr;
}

bool AudioSource::IsActiveAndEnabled() const
{
    const GameObject* go = GetGameObject();
    return GetEnabled() && go != nullptr && go->IsActive();
}

// ---- consistency ----

void AudioSource::Reset()
{
    AudioBehaviour::Reset();
    m_AudioClip = nullptr;
    m_PlayOnAwake = true;
    m_Volume = 1.0f;
    m_Pitch = 1.0f;
    m_Loop = false;
    m_Mute = false;
    m_Priority = 128;
    m_DopplerLevel = 1.0f;
    m_MinDistance = 1.0f;
    m_MaxDistance = 500.0f;
    m_Pan = 0.0f;
    m_RolloffMode = kRolloffLogarithmic;
    m_BypassEffects = false;
    m_BypassListenerEffects = false;
    m_BypassReverbZones = false;
    m_ConeInsideAngle = 360.0f;
    m_ConeOutsideAngle = 360.0f;
    m_ConeOutsideVolume = 1.0f;
    m_IgnoreListenerPause = false;
    m_IgnoreListenerVolume = false;
    // Emptied curves are what makes FillCurve put the default keys back in the CheckConsistency
    // call below, which also publishes the new rolloff snapshot.
    for (AnimationCurve* curve : {&m_RolloffCustomCurve, &m_PanLevelCustomCurve, &m_SpreadCustomCurve})
    {
        curve->m_Curve.clear();
        curve->InvalidateCache();
    }
    CheckConsistency();
}

// Forces loaded or reset fields into the ranges the rest of the class relies on, then publishes
// them to the mixer. The constructor also uses it to give the curves their first keys.
void AudioSource::CheckConsistency()
{
    using audiosource::ClampValue;
    AudioBehaviour::CheckConsistency();
    m_Volume = ClampValue(m_Volume, 0.0f, 1.0f);
    m_Pitch = ClampValue(m_Pitch, -3.0f, 3.0f);
    m_Priority = std::clamp(m_Priority, 0, 255);
    m_DopplerLevel = ClampValue(m_DopplerLevel, 0.0f, 5.0f);
    // Written as negated comparisons so that NaN is caught as well. A minimum of 2 with a maximum
    // of 1 ends with the maximum just above 2, which keeps the span in the linear rolloff from
    // going negative.
    if (!(m_MinDistance >= 0.0f))
        m_MinDistance = 0.0f;
    if (!(m_MaxDistance >= m_MinDistance + 1e-6f))
        m_MaxDistance = m_MinDistance + 1e-6f;
    // Key times are fractions of the maximum distance, as RolloffGain and Update3D evaluate them.
    // By default the custom rolloff runs from full gain at the source to silence at the maximum
    // distance, the pan level is 1 and the spread is 0.
    const AnimationCurve::Keyframe rolloffKeys[] = {AnimationCurve::Keyframe(0.0f, 1.0f),
                                                    AnimationCurve::Keyframe(1.0f, 0.0f)};
    const AnimationCurve::Keyframe panKey(0.0f, 1.0f);
    const AnimationCurve::Keyframe spreadKey(0.0f, 0.0f);
    audiosource::FillCurve(m_RolloffCustomCurve, rolloffKeys, 2);
    audiosource::FillCurve(m_PanLevelCustomCurve, &panKey, 1);
    audiosource::FillCurve(m_SpreadCustomCurve, &spreadKey, 1);
    PublishRolloff();
}

// ---- the rolloff snapshot ----

void AudioSource::PublishRolloff()
{
    AudioSourceRolloffSnapshot* snapshot = new AudioSourceRolloffSnapshot();
    snapshot->minDistance = m_MinDistance;
    snapshot->maxDistance = m_MaxDistance;
    snapshot->mode = m_RolloffMode;
    AudioManager* manager = GetAudioManagerPtr();
    snapshot->scale = manager != nullptr ? manager->m_RolloffScale : 1.0f;
    snapshot->curve = m_RolloffCustomCurve;
    snapshot->curve.InvalidateCache();
    audiosource::RetireSnapshot(m_Rolloff.exchange(snapshot, std::memory_order_seq_cst));
}

// The scale belongs to the manager, so a change to it doesn't reach the source by a setter.
// Comparing it with the scale stored in the snapshot avoids a new allocation on every step. The
// pointer is read without a RolloffReader, so this must not run at the same time as a publish on
// another thread.
void AudioSource::RepublishRolloffIfScaleChanged()
{
    const AudioSourceRolloffSnapshot* snapshot = m_Rolloff.load(std::memory_order_acquire);
    AudioManager* manager = GetAudioManagerPtr();
    if (snapshot == nullptr || (manager != nullptr && snapshot->scale != manager->m_RolloffScale))
        PublishRolloff();
}

AudioSource* AudioSource::OwnerOfChannel(soundkit::Channel channel)
{
    return audiosource::SourceOfOwner(GetAudioChannelOwner(channel));
}

// Works out the gain from the snapshot alone, so the mixer thread touches no live field of the
// source. A mode outside the three cases gives full gain, and the result is limited to 0..1 in all
// of them.
float AudioSource::RolloffGain(const AudioSourceRolloffSnapshot& s, float d)
{
    float gain = 1.0f;
    switch (s.mode)
    {
    case kRolloffLogarithmic:
    {
        // The scale stretches only the part beyond the minimum distance. With minimum 1 and
        // distance 4, scale 1 gives 1/4 = 0.25, while scale 2 gives 1 + 2 * 3 = 7 and so 1/7,
        // about 0.14. Closer than the minimum the quotient exceeds 1 and is clamped; the 1e-6
        // avoids a division by zero at the source itself.
        const float scaled = (d > s.minDistance && s.scale != 1.0f) ? s.minDistance + s.scale * (d - s.minDistance) : d;
        gain = s.minDistance / std::max(scaled, 1e-6f);
        break;
    }
    case kRolloffLinear:
        // With minimum 1 and maximum 5, distance 4 gives (5 - 4) / 4 = 0.25. Past the maximum the
        // value turns negative and is clamped to 0. SetMinDistance and SetMaxDistance may make
        // both equal, and then the gain is 1 instead of a division by zero.
        gain = s.maxDistance - s.minDistance > 0.0f ? (s.maxDistance - d) / (s.maxDistance - s.minDistance) : 1.0f;
        break;
    case kRolloffCustom:
        // Evaluated without the cache, because the curve is shared with other threads and must not
        // be written here.
        gain = s.maxDistance > 0.0f ? s.curve.EvaluateWithoutCache(d / s.maxDistance) : 1.0f;
        break;
    default:
        break;
    }
    return audiosource::ClampValue(gain, 0.0f, 1.0f);
}

// Runs on the mixer thread. A channel without an owner tag gets gain 0, which is why Play and
// PlayOneShot set the tag before they unpause a channel.
float AudioSource::Rolloff(soundkit::Channel channel, float distance)
{
    // Must stay above the pointer load. Counted any later, a publisher could see no readers and
    // delete the snapshot between the load and its use.
    audiosource::RolloffReader reader;
    const AudioSource* source = OwnerOfChannel(channel);
    if (source == nullptr)
        return 0.0f;
    const AudioSourceRolloffSnapshot* snapshot = source->m_Rolloff.load(std::memory_order_seq_cst);
    return snapshot != nullptr ? RolloffGain(*snapshot, distance) : 0.0f;
}

// ---- routing and filters ----

void AudioSource::Routing()
{
    AudioManager* manager = RunningManager();
    if (manager == nullptr)
        return;
    soundkit::System* system = manager->GetSystem();
    soundkit::Result result = soundkit::kOK;
    // Made on first need and again after ReleaseGroups, which sets both pointers to null. On
    // failure the pointer is reset so that a later call tries again.
    if (m_DryGroup == nullptr && (result = system->createChannelGroup("Dry Group", &m_DryGroup)) != soundkit::kOK)
    {
        m_DryGroup = nullptr;
        ErrorStringObject(KitErrorText(result), this);
    }
    if (m_WetGroup == nullptr && (result = system->createChannelGroup("Wet Group", &m_WetGroup)) != soundkit::kOK)
    {
        m_WetGroup = nullptr;
        ErrorStringObject(KitErrorText(result), this);
    }
    // The two flags choose independently: one decides between the listener's effects and none, the
    // other whether the listener's volume applies.
    soundkit::ChannelGroup* target =
        m_BypassListenerEffects
            ? (m_IgnoreListenerVolume ? manager->GetChannelGroupNoFXIgnoreVolume() : manager->GetChannelGroupNoFXUseVolume())
            : (m_IgnoreListenerVolume ? manager->GetChannelGroupFXIgnoreVolume() : manager->GetChannelGroupFXUseVolume());
    if (target != nullptr && m_DryGroup != nullptr)
    {
        if (m_BypassEffects)
            result = target->addGroup(m_DryGroup);
        else if (m_WetGroup != nullptr && (result = m_WetGroup->addGroup(m_DryGroup)) == soundkit::kOK)
            result = target->addGroup(m_WetGroup);
        if (result != soundkit::kOK)
            ErrorStringObject(KitErrorText(result), this);
    }
    if (GameObject* go = GetGameObject())
        for (int i = 0; i < go->GetComponentCount(); ++i)
            if (AudioFilter* filter = dynamic_cast<AudioFilter*>(go->GetComponentPtrAtIndex(i)))
                if (soundkit::DSP* dsp = filter->GetDSP())
                    dsp->setActive(!m_BypassEffects);
    soundkit::ReverbChannelProperties reverb;
    reverb.Direct = 0;
    reverb.Room = m_BypassReverbZones ? -10000 : 0;
    reverb.Flags = 0;
    reverb.ConnectionPoint = nullptr;
    if (!m_Channel.IsNull())
        m_Channel.setReverbProperties(&reverb);
    for (OneShot* oneShot : m_OneShots)
        oneShot->channel.setReverbProperties(&reverb);
}

// Gathers the DSPs in component order, from built-in filters and from script behaviours.
// createScript is handed on to the scripting hook: AttachFilters passes true because it needs the
// DSPs to play, RemoveFilterDSPs passes false because it only takes down what is there.
void AudioSource::CollectFilterDSPs(std::vector<soundkit::DSP*>& out, bool createScript)
{
    GameObject* go = GetGameObject();
    if (go == nullptr || RunningManager() == nullptr)
        return;
    for (int i = 0; i < go->GetComponentCount(); ++i)
    {
        Component* component = go->GetComponentPtrAtIndex(i);
        if (component == nullptr)
            continue;
        soundkit::DSP* dsp = nullptr;
        if (AudioFilter* filter = dynamic_cast<AudioFilter*>(component))
            dsp = filter->GetDSP();
        else if (IsDerivedFromClassID(go->GetComponentClassIDAtIndex(i), kMonoBehaviourClassID))
            dsp = GetAudioScriptingHooks().GetBehaviourFilterDSP(*component, createScript);
        if (dsp != nullptr)
            out.push_back(dsp);
    }
}

// Puts the filters into the wet group. This runs at every play and after every added component, so
// each DSP is removed from its old place first and then added again.
void AudioSource::AttachFilters()
{
    if (RunningManager() == nullptr)
        return;
    if (m_WetGroup == nullptr)
        Routing();
    std::vector<soundkit::DSP*> dsps;
    CollectFilterDSPs(dsps, true);
    for (soundkit::DSP* dsp : dsps)
    {
        // The generator is the sound of the main channel, not an effect on it. Moving it into the
        // wet group would pull it out of its channel.
        if (dsp == m_GeneratorDSP)
            continue;
        soundkit::Result result = dsp->remove();
        if (result == soundkit::kOK)
            result = m_WetGroup != nullptr ? m_WetGroup->addDSP(dsp) : soundkit::kErrInvalidHandle;
        if (result != soundkit::kOK)
            ErrorStringObject(KitErrorText(result), this);
    }
}

void AudioSource::RemoveFilterDSPs()
{
    std::vector<soundkit::DSP*> dsps;
    CollectFilterDSPs(dsps, false);
    for (soundkit::DSP* dsp : dsps)
    {
        if (dsp == m_GeneratorDSP)
            continue;
        const soundkit::Result result = dsp->remove();
        if (result != soundkit::kOK)
            ErrorStringObject(KitErrorText(result), this);
    }
}

// ---- parameters ----

void AudioSource::ApplyToChannel(soundkit::Channel channel, float volumeScale, bool main)
{
    channel.set3DDopplerLevel(m_DopplerLevel);
    AudioClip* clip = m_AudioClip;
    // A main channel without a clip plays a script filter's DSP, so there is no sound to take a
    // default frequency from.
    if (!main || clip != nullptr)
    {
        soundkit::Sound* sound = nullptr;
        float frequency = 0.0f, volume = 0.0f, pan = 0.0f;
        int priority = 0;
        // The pitch multiplies the sound's default frequency, not the channel's current one, so
        // repeated calls don't add up: 44100 at pitch 1.5 gives 66150 each time.
        if (channel.getCurrentSound(&sound) == soundkit::kOK && sound != nullptr &&
            sound->getDefaults(&frequency, &volume, &pan, &priority) == soundkit::kOK)
            channel.setFrequency(frequency * m_Pitch);
    }
    channel.setPriority(m_Priority);
    channel.set3DMinMaxDistance(m_MinDistance, m_MaxDistance);
    channel.setPan(m_Pan);
    channel.setVolume(m_Volume * volumeScale);
    audiosource::SetLoopMode(channel, main && m_Loop);
    channel.setMute(m_Mute);
}

// Pushes every field to the groups, the main channel and the one-shots. New channels have to be
// stored in m_Channel or m_OneShots before this call, or they keep the kit's defaults.
void AudioSource::ApplyAllParameters()
{
    if (RunningManager() == nullptr)
        return;
    m_ConeOutsideVolume = audiosource::ClampValue(m_ConeOutsideVolume, 0.0f, 1.0f);
    if (!m_Channel.IsNull())
        m_Channel.set3DConeSettings(m_ConeInsideAngle, m_ConeOutsideAngle, m_ConeOutsideVolume);
    for (OneShot* oneShot : m_OneShots)
        oneShot->channel.set3DConeSettings(m_ConeInsideAngle, m_ConeOutsideAngle, m_ConeOutsideVolume);
    Routing();
    AudioClip* clip = m_AudioClip;
    // Queue-fed clips don't get a negative pitch. The field itself is changed, so a pitch of -1
    // reads back as 0 afterwards.
    if (clip != nullptr && clip->IsQueueFed())
        m_Pitch = audiosource::ClampValue(m_Pitch, 0.0f, 3.0f);
    if (!m_Channel.IsNull())
        ApplyToChannel(m_Channel, 1.0f, true);
    for (OneShot* oneShot : m_OneShots)
        ApplyToChannel(oneShot->channel, oneShot->volumeScale, false);
    if (clip != nullptr && !m_Channel.IsNull())
        audiosource::SetDimensionMode(m_Channel, clip->m_3D);
    RepublishRolloffIfScaleChanged();
}

void AudioSource::SetVolume(float volume)
{
    m_Volume = audiosource::ClampValue(volume, 0.0f, 1.0f);
    if (!m_Channel.IsNull())
        m_Channel.setVolume(m_Volume);
    for (OneShot* oneShot : m_OneShots)
        oneShot->channel.setVolume(m_Volume * oneShot->volumeScale);
}

// An infinite or NaN pitch is reported and the old one kept. A valid one goes through
// ApplyToChannel, since the channel's frequency has to be worked out from its sound's default.
void AudioSource::SetPitch(float pitch)
{
    if (std::isinf(pitch))
    {
        ErrorStringObject(audiosource::kPitchInfiniteError, this);
        return;
    }
    if (std::isnan(pitch))
    {
        ErrorStringObject(audiosource::kPitchNaNError, this);
        return;
    }
    m_Pitch = pitch;
    AudioClip* clip = m_AudioClip;
    if (clip != nullptr && clip->IsQueueFed())
        m_Pitch = audiosource::ClampValue(m_Pitch, 0.0f, 3.0f);
    if (!m_Channel.IsNull())
        ApplyToChannel(m_Channel, 1.0f, true);
    for (OneShot* oneShot : m_OneShots)
        ApplyToChannel(oneShot->channel, oneShot->volumeScale, false);
}

// Tests the value before SetPitch does, so that a script's bad value is logged as a warning and
// not as an error.
void AudioSource::ScriptSetPitch(float pitch)
{
    if (std::isinf(pitch))
    {
        VELMO_REPORT(audiosource::kPitchInfiniteWarning, kLogModeWarning, this);
        return;
    }
    if (std::isnan(pitch))
    {
        VELMO_REPORT(audiosource::kPitchNaNWarning, kLogModeWarning, this);
        return;
    }
    SetPitch(pitch);
}

// One-shots are left out because they don't loop.
void AudioSource::SetLoop(bool loop)
{
    m_Loop = loop;
    if (!m_Channel.IsNull())
        audiosource::SetLoopMode(m_Channel, loop);
}

void AudioSource::SetMute(bool mute)
{
    m_Mute = mute;
    if (!m_Channel.IsNull())
        m_Channel.setMute(mute);
    for (OneShot* oneShot : m_OneShots)
        oneShot->channel.setMute(mute);
}

void AudioSource::SetPriority(int priority)
{
    m_Priority = std::clamp(priority, 0, 255);
    if (!m_Channel.IsNull())
        m_Channel.setPriority(m_Priority);
    for (OneShot* oneShot : m_OneShots)
        oneShot->channel.setPriority(m_Priority);
}

void AudioSource::SetDopplerLevel(float level)
{
    m_DopplerLevel = audiosource::ClampValue(level, 0.0f, 5.0f);
    if (!m_Channel.IsNull())
        m_Channel.set3DDopplerLevel(m_DopplerLevel);
    for (OneShot* oneShot : m_OneShots)
        oneShot->channel.set3DDopplerLevel(m_DopplerLevel);
}

void AudioSource::SetPan(float pan)
{
    m_Pan = audiosource::ClampValue(pan, -1.0f, 1.0f);
    if (!m_Channel.IsNull())
        m_Channel.setPan(m_Pan);
    for (OneShot* oneShot : m_OneShots)
        oneShot->channel.setPan(m_Pan);
}

// Negative values and NaN become 0. The maximum is pulled up when needed, so a minimum of 10 with
// a maximum of 5 gives 10 for both. The channels and the snapshot each hold their own copy of the
// distances, so both are updated.
void AudioSource::SetMinDistance(float distance)
{
    m_MinDistance = distance >= 0.0f ? distance : 0.0f;
    if (!(m_MaxDistance >= m_MinDistance))
        m_MaxDistance = m_MinDistance;
    if (!m_Channel.IsNull())
        m_Channel.set3DMinMaxDistance(m_MinDistance, m_MaxDistance);
    for (OneShot* oneShot : m_OneShots)
        oneShot->channel.set3DMinMaxDistance(m_MinDistance, m_MaxDistance);
    PublishRolloff();
}

// A maximum below the minimum, or NaN, becomes the minimum; unlike SetMinDistance this leaves the
// other distance alone.
void AudioSource::SetMaxDistance(float distance)
{
    m_MaxDistance = distance >= m_MinDistance ? distance : m_MinDistance;
    if (!m_Channel.IsNull())
        m_Channel.set3DMinMaxDistance(m_MinDistance, m_MaxDistance);
    for (OneShot* oneShot : m_OneShots)
        oneShot->channel.set3DMinMaxDistance(m_MinDistance, m_MaxDistance);
    PublishRolloff();
}

// No channel is touched: the mixer reads the mode from the snapshot at its next rolloff call.
void AudioSource::SetRolloffMode(int mode)
{
    m_RolloffMode = mode;
    PublishRolloff();
}

void AudioSource::SetConeSettings(float inside, float outside, float outsideVolume)
{
    m_ConeInsideAngle = inside;
    m_ConeOutsideAngle = outside;
    m_ConeOutsideVolume = audiosource::ClampValue(outsideVolume, 0.0f, 1.0f);
    if (!m_Channel.IsNull())
        m_Channel.set3DConeSettings(m_ConeInsideAngle, m_ConeOutsideAngle, m_ConeOutsideVolume);
    for (OneShot* oneShot : m_OneShots)
        oneShot->channel.set3DConeSettings(m_ConeInsideAngle, m_ConeOutsideAngle, m_ConeOutsideVolume);
}

void AudioSource::SetBypassEffects(bool bypass)
{
    m_BypassEffects = bypass;
    Routing();
}

void AudioSource::SetBypassListenerEffects(bool bypass)
{
    m_BypassListenerEffects = bypass;
    Routing();
}

void AudioSource::SetBypassReverbZones(bool bypass)
{
    m_BypassReverbZones = bypass;
    Routing();
}

// ---- playing ----

bool AudioSource::ShouldStartPaused(const AudioManager& manager) const
{
    return manager.IsPaused() && !m_IgnoreListenerPause;
}

void AudioSource::JoinPlayingOrPausedList(AudioManager& manager)
{
    if (ShouldStartPaused(manager))
        manager.AddPausedSource(*this);
    else
        manager.AddPlayingSource(*this);
}

soundkit::Vector AudioSource::CurrentPosition() const
{
    const GameObject* go = GetGameObject();
    const Transform* transform = go != nullptr ? static_cast<const Transform*>(go->GetTransformComponent()) : nullptr;
    return audiosource::ToKit(transform != nullptr ? transform->GetPosition() : m_LastPosition);
}

// Starts the main channel, or resumes it if it is paused. A t of 0 means at once; ScriptPlay and
// PlayDelayed pass a delay as negative seconds, so half a second arrives as -0.5. The channel is
// set up completely while it is still paused and let go only at the end, so nothing is heard with
// wrong parameters.
void AudioSource::Play(double t)
{
    AudioManager* manager = GetAudioManagerPtr();
    if (manager == nullptr || manager->m_DisableAudio)
        return;
    if (!IsActiveAndEnabled())
    {
        VELMO_REPORT("Can not play a disabled audio source", kLogModeWarning, this);
        return;
    }
    if (manager->GetSystem() == nullptr)
        return;
    audiosource::InstallHooks();
    // The groups must exist before a channel can be put into the dry group.
    Routing();
    AudioClip* clip = m_AudioClip;
    // Returns before the old channel is touched, so a clip that isn't ready doesn't cut off what
    // is playing.
    if (clip != nullptr && !clip->IsReady())
        return;

    if (!m_Channel.IsNull())
    {
        m_Channel.setChannelGroup(m_DryGroup);
        bool paused = false;
        // A channel held back for its delayed start is started again, not resumed.
        const bool awaitingStart = m_WaitingNode.IsInList() && !m_PausedByScript;
        // A paused channel continues from where it stood and t is not used. If it is playing, or
        // its handle is no longer valid, it is stopped below and a new one is made.
        if (!awaitingStart && m_Channel.getPaused(&paused) == soundkit::kOK && paused)
        {
            ApplyAllParameters();
            const bool stayPaused = ShouldStartPaused(*manager);
            m_Channel.setPaused(stayPaused);
            if (!stayPaused)
                m_PausedByScript = false;
            JoinPlayingOrPausedList(*manager);
            return;
        }
        m_Channel.stop();
        m_Channel = soundkit::Channel();
    }
    m_HasStartDelay = false;
    m_HasEndDelay = false;

    if (clip != nullptr)
        m_Channel = clip->CreateChannel();
    else if (GameObject* go = GetGameObject())
    {
        // Without a clip the first filter component, if it is a script filter, is the sound.
        for (int i = 0; i < go->GetComponentCount(); ++i)
        {
            Component* component = go->GetComponentPtrAtIndex(i);
            if (component == nullptr)
                continue;
            if (dynamic_cast<AudioFilter*>(component) != nullptr)
            {
                const char* name = go->GetName();
                const EngineString text = FormatString(
                    "Only custom filters can be played. Please add a custom filter or an audioclip to the "
                    "audiosource (%s).",
                    name != nullptr ? name : "");
                VELMO_REPORT(text.c_str(), kLogModeWarning, this);
                break;
            }
            // Behaviours without a filter DSP are passed over, so the search goes on to the next
            // component.
            if (!IsDerivedFromClassID(go->GetComponentClassIDAtIndex(i), kMonoBehaviourClassID))
                continue;
            soundkit::DSP* dsp = GetAudioScriptingHooks().GetBehaviourFilterDSP(*component, true);
            if (dsp == nullptr)
                continue;
            void* filter = nullptr;
            if (dsp->getUserData(&filter) != soundkit::kOK)
                filter = nullptr;
            // Tells the filter which source it feeds, so that the stop hook can find this source
            // later. The two members are set before playDSP because StopGenerator relies on them
            // to undo the link if that fails.
            SetAudioCustomFilterPlayingSource(filter, reinterpret_cast<uintptr_t>(this));
            m_GeneratorFilter = filter;
            m_GeneratorDSP = dsp;
            // The DSP may already sit in the wet group from an earlier AttachFilters, and has to
            // leave it before it can be a channel's sound.
            dsp->remove();
            soundkit::Result result = manager->GetSystem()->playDSP(soundkit::kChannelFree, dsp, true, &m_Channel);
            if (result != soundkit::kOK)
            {
                ErrorStringObject(KitErrorText(result), this);
                m_Channel = soundkit::Channel();
                StopGenerator();
            }
            else
                audiosource::SetDimensionMode(m_Channel, true);
            break;
        }
    }
    // With no channel, the source joins none of the manager's lists.
    if (m_Channel.IsNull())
        return;

    // The order matters from here on. The owner tag has to be set before the channel can sound,
    // because Rolloff silences a channel without one, and the parameters and the 3D position
    // follow while it is still paused. ApplyAllParameters also runs Routing a second time, which
    // now reaches the new channel with the reverb settings.
    m_Channel.setChannelGroup(m_DryGroup);
    AttachFilters();
    SetAudioChannelOwner(m_Channel, reinterpret_cast<uintptr_t>(this));
    ApplyAllParameters();
    Update3D(m_Channel, m_LastPosition);
    // Starts from the position that SetSecPosition stored, which may have been set while nothing
    // was playing.
    m_Channel.setPosition(m_SamplePosition, soundkit::kTimeUnitPCM);
    m_StartTime = t;
    manager->AddWaitingSource(*this);
    m_PausedByScript = false;
    // A delayed start stays paused until the manager has set its delay.
    if (t == 0.0 && !ShouldStartPaused(*manager))
        m_Channel.setPaused(false);
    JoinPlayingOrPausedList(*manager);
}

// Turns samples into the negative seconds that Play takes for a delay: 22050 samples give about
// -0.5, and 0 plays at once.
void AudioSource::ScriptPlay(UInt64 delaySamples)
{
    if (delaySamples != 0)
        VELMO_REPORT("Delayed playback via the optional argument of Play is deprecated. Use PlayDelayed instead!",
                     kLogModeWarning, this);
    Play(static_cast<double>(delaySamples) * -2.2675736961451248e-05);
}

// Zero, negative and NaN delays fail the comparison and play at once.
void AudioSource::PlayDelayed(float delay) { Play(delay > 0.0f ? -static_cast<double>(delay) : 0.0); }

// Plays the clip on a channel of its own, so the main channel and earlier one-shots go on
// undisturbed. The OneShot record belongs to m_OneShots once it is pushed there, and FreeOneShot
// or the destructor deletes it.
void AudioSource::PlayOneShot(AudioClip& clip, float volumeScale)
{
    AudioManager* manager = GetAudioManagerPtr();
    if (manager == nullptr || manager->m_DisableAudio)
        return;
    if (!IsActiveAndEnabled())
    {
        VELMO_REPORT("Can not play a disabled audio source", kLogModeWarning, this);
        return;
    }
    if (manager->GetSystem() == nullptr)
        return;
    audiosource::InstallHooks();
    Routing();
    OneShot* oneShot = new OneShot();
    oneShot->channel = clip.CreateChannel();
    oneShot->clip = &clip;
    oneShot->volumeScale = volumeScale;
    oneShot->source = this;
    AttachFilters();
    if (oneShot->channel.IsNull())
    {
        delete oneShot;
        return;
    }
    // The tag holds the record's address with the one-shot bit set, which lets SourceOfOwner tell
    // it from a plain source address.
    SetAudioChannelOwner(oneShot->channel, reinterpret_cast<uintptr_t>(oneShot) | kAudioChannelOneShotBit);
    oneShot->channel.setChannelGroup(m_DryGroup);
    const soundkit::Vector position = CurrentPosition();
    const soundkit::Vector still;
    // The channel is placed with zero velocity before it is heard; StepUpdate moves it from then
    // on.
    oneShot->channel.set3DAttributes(&position, &still);
    m_OneShots.push_back(oneShot);
    // Comes after the push, because it reaches one-shots only through m_OneShots.
    ApplyAllParameters();
    if (!ShouldStartPaused(*manager))
        oneShot->channel.setPaused(false);
    JoinPlayingOrPausedList(*manager);
}

// Breaks the link between the script filter and this source in both directions. A second call
// finds no DSP and does nothing, so every stop path may call it.
void AudioSource::StopGenerator()
{
    if (m_GeneratorDSP == nullptr)
        return;
    m_GeneratorDSP->remove();
    SetAudioCustomFilterPlayingSource(m_GeneratorFilter, 0);
    m_GeneratorDSP = nullptr;
    m_GeneratorFilter = nullptr;
}

// Later records move down by one, so a loop has to run from the back or stay at the same index
// after a call. The channel is stopped before the delete because its owner tag points at the
// record.
void AudioSource::FreeOneShot(size_t index)
{
    OneShot* oneShot = m_OneShots[index];
    oneShot->channel.stop();
    m_OneShots.erase(m_OneShots.begin() + static_cast<std::ptrdiff_t>(index));
    delete oneShot;
}

void AudioSource::EndIfSilent()
{
    // A main channel that still plays keeps the source in its list too.
    if (!m_OneShots.empty() || !m_Channel.IsNull())
        return;
    // The filters leave the wet group only when nothing is left that plays through them.
    RemoveFilterDSPs();
    AudioManager::RemoveSource(*this);
}

// With stopOneShots false the one-shots play to their end, and EndIfSilent keeps the source in its
// list until StepUpdate frees the last one.
void AudioSource::Stop(bool stopOneShots)
{
    m_HasStartDelay = false;
    m_HasEndDelay = false;
    if (!m_Channel.IsNull())
        m_Channel.stop();
    m_Channel = soundkit::Channel();
    if (stopOneShots)
        while (!m_OneShots.empty())
            FreeOneShot(m_OneShots.size() - 1);
    StopGenerator();
    EndIfSilent();
}

// Gives up one channel on the manager's request, whether it is the main one or a one-shot. The
// handle is forgotten here as well, so the source doesn't go on steering a channel it has lost.
void AudioSource::DropChannel(soundkit::Channel channel)
{
    if (!m_Channel.IsNull() && channel == m_Channel)
    {
        m_HasStartDelay = false;
        m_HasEndDelay = false;
        m_Channel.stop();
        m_Channel = soundkit::Channel();
        StopGenerator();
    }
    else
    {
        for (size_t i = 0; i < m_OneShots.size(); ++i)
            if (m_OneShots[i]->channel == channel)
            {
                FreeOneShot(i);
                break;
            }
        channel.stop();
    }
    EndIfSilent();
}

// Holds only the main channel; one-shots have PauseOneShots. The flag makes IsPlaying report false
// and tells Play that a waiting channel was paused on purpose and should be resumed.
void AudioSource::Pause()
{
    m_PausedByScript = true;
    if (!m_Channel.IsNull())
        m_Channel.setPaused(true);
}

bool AudioSource::IsPlaying()
{
    if (m_Channel.IsNull())
        return false;
    bool paused = false;
    if (m_Channel.getPaused(&paused) != soundkit::kOK)
        return false;
    // A channel held by the listener's pause or by a delayed start still counts as playing. Only
    // after a script pause does the channel's real state decide.
    if (!m_PausedByScript)
        return true;
    bool playing = false;
    return m_Channel.isPlaying(&playing) == soundkit::kOK && playing && !paused;
}

bool AudioSource::IsPlayingForPause() { return IsPlaying(); }

void AudioSource::PauseOneShots()
{
    for (OneShot* oneShot : m_OneShots)
        oneShot->channel.setPaused(true);
}

void AudioSource::UnpauseOneShots()
{
    for (OneShot* oneShot : m_OneShots)
        oneShot->channel.setPaused(false);
}

// Setting the same clip again changes nothing, so it doesn't interrupt the sound. A different clip
// stops everything, one-shots included, and waits for the next Play.
void AudioSource::SetAudioClip(AudioClip* clip)
{
    if (m_AudioClip.GetInstanceID() == (clip != nullptr ? clip->GetInstanceID() : 0))
        return;
    Stop(true);
    m_AudioClip = clip;
}

// A live channel is asked in milliseconds, so 1500 gives 1.5. Without one, the stored start
// position is converted with the clip's frequency: 22050 samples at 44100 give 0.5. A failed
// query, a missing clip or a frequency of 0 gives 0.
float AudioSource::GetSecPosition()
{
    if (!m_Channel.IsNull())
    {
        uint32_t milliseconds = 0;
        if (m_Channel.getPosition(&milliseconds, soundkit::kTimeUnitMS) == soundkit::kOK)
            return static_cast<float>(milliseconds) / 1000.0f;
        return 0.0f;
    }
    AudioClip* clip = m_AudioClip;
    if (clip != nullptr && clip->GetFrequency() > 0)
        return static_cast<float>(static_cast<double>(m_SamplePosition) / clip->GetFrequency());
    return 0.0f;
}

// Seeks the live channel and also stores the position for the next Play. At 44100, 1.5 seconds
// becomes 1500 ms for the channel and 66150 samples for the field. Negative and NaN values become
// 0, and without a clip the stored position is 0.
void AudioSource::SetSecPosition(double seconds)
{
    if (!m_Channel.IsNull())
        m_Channel.setPosition(AudioSourceSaturatedUInt32(seconds * 1000.0), soundkit::kTimeUnitMS);
    AudioClip* clip = m_AudioClip;
    m_SamplePosition = clip != nullptr ? AudioSourceSaturatedUInt32(seconds * clip->GetFrequency()) : 0;
}

// ---- lifecycle ----

void AudioSource::AddToManager()
{
    if (m_PlayOnAwake && IsWorldPlaying() && !IsPlaying() && IsActiveAndEnabled())
        Play(0.0);
}

void AudioSource::RemoveFromManager() { Stop(true); }

void AudioSource::PostLoad(int mode)
{
    // Loaded fields may have moved the distances, the mode or the curve.
    PublishRolloff();
    GameObject* go = GetGameObject();
    const bool active = go != nullptr && go->IsActive();
    if (active)
        Routing();
    ApplyAllParameters();
    // Takes the loaded place as the last position, so the first velocity isn't computed from a
    // place the object never had.
    if (active && (mode & (0x1 | 0x4 | 0x8)) != 0)
        if (const Transform* transform = static_cast<const Transform*>(go->GetTransformComponent()))
            m_LastPosition = transform->GetPosition();
    AudioBehaviour::PostLoad(mode);
}

// Without a running system the groups are not released, only forgotten. The pointers are cleared
// either way, so the next Routing makes new groups.
void AudioSource::ReleaseGroups()
{
    AudioManager* manager = RunningManager();
    for (soundkit::ChannelGroup** group : {&m_DryGroup, &m_WetGroup})
    {
        if (*group != nullptr && manager != nullptr)
        {
            const soundkit::Result result = (*group)->release();
            if (result != soundkit::kOK)
                ErrorStringObject(KitErrorText(result), this);
        }
        *group = nullptr;
    }
}

// In mode 1 the source keeps its groups and the base class isn't told. In other modes the base
// goes first and the groups after it; Routing makes them again when they are next needed.
void AudioSource::Deactivate(int deactivationMode)
{
    if (deactivationMode == 1)
        return;
    AudioBehaviour::Deactivate(deactivationMode);
    ReleaseGroups();
}

// Does the work of Stop without EndIfSilent, which would go through the components for their
// filters. It has to run while the system is still open, because ReleaseGroups releases nothing
// without one.
void AudioSource::StopAndReleaseGroups()
{
    // The system closes next: its filter DSPs go with it, nothing is made now.
    m_HasStartDelay = false;
    m_HasEndDelay = false;
    m_Channel.stop();
    m_Channel = soundkit::Channel();
    while (!m_OneShots.empty())
        FreeOneShot(m_OneShots.size() - 1);
    StopGenerator();
    AudioManager::RemoveSource(*this);
    ReleaseGroups();
}

// ---- updates ----

void AudioSource::EnsureUpdateMode()
{
    if (m_UpdateMode == kUpdateModeUnknown && GetGameObject() != nullptr)
        m_UpdateMode = AudioManager::GetUpdateMode(*GetGameObject());
}

void AudioSource::Update()
{
    EnsureUpdateMode();
    if (m_UpdateMode == kUpdateModeFrame)
        StepUpdate();
}

void AudioSource::FixedUpdate()
{
    EnsureUpdateMode();
    if (m_UpdateMode == kUpdateModeFixed)
        StepUpdate();
}

// Moves the source's channels to its current place and clears away those that have ended. When the
// last one goes, the source leaves the manager's lists.
void AudioSource::StepUpdate()
{
    if (!IsActiveAndEnabled() || RunningManager() == nullptr)
        return;
    RepublishRolloffIfScaleChanged();
    // Every channel of this step moves from the same previous position.
    const Vector3f previous = m_LastPosition;
    bool dropped = false;
    for (size_t i = 0; i < m_OneShots.size();)
    {
        bool playing = true;
        // A failed query doesn't count as an end; Update3D then finds out whether the handle is
        // invalid.
        if (m_OneShots[i]->channel.isPlaying(&playing) != soundkit::kOK)
            playing = true;
        if (playing && Update3D(m_OneShots[i]->channel, previous))
        {
            ++i;
            continue;
        }
        // The index stays the same, because the next record has moved into this place.
        FreeOneShot(i);
        dropped = true;
    }
    if (!m_Channel.IsNull())
    {
        bool paused = false;
        const soundkit::Result result = m_Channel.getPaused(&paused);
        // An invalid handle means the kit has ended the channel, so it is cleared as in Stop.
        // Other errors leave the channel for the next step.
        if (result == soundkit::kErrInvalidHandle)
        {
            m_HasStartDelay = false;
            m_HasEndDelay = false;
            m_Channel = soundkit::Channel();
            StopGenerator();
            dropped = true;
        }
        else if (result == soundkit::kOK && !paused)
            Update3D(m_Channel, previous);
    }
    // Nothing left: out of the playing and paused lists.
    if (dropped && m_Channel.IsNull())
        EndIfSilent();
}

// Sends position, velocity and the distance curves to one channel. It returns false when the
// channel is null or invalid or there is no transform, and StepUpdate then frees the one-shot.
bool AudioSource::Update3D(soundkit::Channel channel, const Vector3f& previous)
{
    if (channel.IsNull())
        return false;
    GameObject* go = GetGameObject();
    const Transform* transform = go != nullptr ? static_cast<const Transform*>(go->GetTransformComponent()) : nullptr;
    if (transform == nullptr)
        return false;
    const Vector3f position = transform->GetPosition();
    Vector3f velocity;
    // A rigid body's own velocity is used when there is one. Otherwise it comes from the distance
    // moved since the last step: 0.5 units with an inverse delta time of 50 give 25 units per
    // second.
    Component* body = go->QueryComponent(kRigidbodyClassID);
    IPhysics* physics = GetIPhysics();
    if (body != nullptr && physics != nullptr)
        // Rigidbody's only base is Component, so the reference is the component's.
        velocity = physics->GetRigidbodyVelocity(reinterpret_cast<Rigidbody&>(*body));
    else
        velocity = (position - previous) * GetTimeManager().GetInvDeltaTime();

    Vector3f euler(0.0f, 0.0f, 0.0f);
    QuaternionToEuler(transform->GetRotation(), euler);
    const float length = Magnitude(euler);
    const soundkit::Vector orientation = audiosource::ToKit(length > 1e-5f ? euler / length : Vector3f(0.0f, 0.0f, 0.0f));
    if (channel.set3DConeOrientation(&orientation) == soundkit::kErrInvalidHandle)
        return false;
    const soundkit::Vector kitPosition = audiosource::ToKit(position);
    const soundkit::Vector kitVelocity = audiosource::ToKit(velocity);
    if (channel.set3DAttributes(&kitPosition, &kitVelocity) == soundkit::kErrInvalidHandle)
        return false;

    AudioManager* manager = GetAudioManagerPtr();
    if (AudioListener* listener = manager != nullptr ? manager->GetActiveListener() : nullptr)
    {
        const float distance = Magnitude(position - listener->GetLastPosition());
        // The curves run over distance as a fraction of the maximum: 25 units of 500 give x =
        // 0.05. A maximum of 0 reads them at 0 instead of dividing by zero.
        const float x = m_MaxDistance > 0.0f ? distance / m_MaxDistance : 0.0f;
        channel.set3DPanLevel(audiosource::CurveLevel(m_PanLevelCustomCurve, x));
        // The spread curve holds a fraction of a full circle, so a level of 0.5 gives 180 degrees.
        if (m_AudioClip.IsNull() == false && static_cast<AudioClip*>(m_AudioClip) != nullptr)
            channel.set3DSpread(360.0f * audiosource::CurveLevel(m_SpreadCustomCurve, x));
        if (AudioLowPassFilter* lowPass = static_cast<AudioLowPassFilter*>(go->QueryComponent(kAudioLowPassFilterClassID)))
            lowPass->ApplyDistanceCurve(audiosource::ClampToCurveRange(x, lowPass->m_LowpassLevelCustomCurve));
    }
    // Each call overwrites the last position, which is why StepUpdate copies it first and passes
    // that copy to every channel. Read from the field, the second channel's movement would be
    // zero.
    m_LastPosition = position;
    return true;
}
