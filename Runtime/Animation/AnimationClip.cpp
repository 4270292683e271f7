/*
 * Edits, measures and fires the events of an animation clip, and tears down its baked data. Curve
 * edits go through SetCurve or ClearCurves and end in ClipWasModified, which drops the baked
 * muscle constant and bindings, messages the users, empties the range cache and runs one global
 * callback. GetRange fills that cache again on demand. Events stay sorted by time; those added
 * while events are firing wait in a second list until the outermost EndEventFiring. The muscle
 * constant lives in the clip's own allocator, so pointer, size and allocator are reset together.
 */
#include "Runtime/Animation/AnimationClip.h"
#include <algorithm>
#include <cmath>
#include <cstring>
#include "Runtime/Animation/AnimationCurveUtility.h"
#include "Runtime/Core/BaseClasses/MessageHandler.h"
#include "Runtime/Core/Log/Log.h"
#include "Runtime/Core/Transfer/TransferBackends.h"
#include "Runtime/Serialize/TypeNameRegistry.h"

namespace animationclip
{
// Shared by all clips; null means no listener, so each use checks it first.
static DidModifyClipCallback s_DidModifyClip = nullptr;

// The pair (+infinity, -infinity) in m_CachedRange means "not computed". It is also the neutral
// start for the min/max pass in GetRange.
constexpr float kInfinity = std::numeric_limits<float>::infinity();

inline bool StartsWith(const EngineString& text, const char* prefix)
{
    return text.compare(0, std::strlen(prefix), prefix) == 0;
}

// The component a transform property's last letter names; -1 for none.
inline int ComponentOfLetter(const EngineString& property, int count)
{
    if (property.empty())
        return -1;
    static const char kLetters[] = {'x', 'y', 'z', 'w'};
    for (int i = 0; i < count; ++i)
        if (property.back() == kLetters[i])
            return i;
    return -1;
}

template<class Record>
typename std::vector<Record>::iterator FindByPath(std::vector<Record>& records, const EngineString& path)
{
    return std::find_if(records.begin(), records.end(), [&](const Record& r) { return r.path == path; });
}

// One transform vector property (rotation, position or scale) by SetCurve.
template<class Record>
void SetVectorCurve(std::vector<Record>& records, const EngineString& path, const EngineString& property,
                    const AnimationCurve* curve, const char* wholeName, const char* shortName, int componentCount,
                    const char* removalMessage, const char* wholeHint)
{
    // A path has one record whose curve holds all components together, which is why setting works
    // per component but removal only on the whole record.
    auto found = FindByPath(records, path);
    if (curve == nullptr)
    {
        // "m_LocalPosition.x" is refused here, since erasing the record would take y and z with
        // it; "m_LocalPosition" and "localPosition" pass.
        if (property != wholeName && property != shortName)
        {
            ErrorString((EngineString(removalMessage) + property + " you must remove the entire animation curve with " +
                         wholeHint + ".")
                            .c_str());
            return;
        }
        // Removing a curve that does not exist is silently accepted.
        if (found != records.end())
            records.erase(found);
        return;
    }
    if (found == records.end())
    {
        records.emplace_back();
        records.back().path = path;
        // emplace_back may move the vector's storage, so the iterator is taken again instead of
        // reusing the old one.
        found = records.end() - 1;
    }
    const int component = ComponentOfLetter(property, componentCount);
    if (component < 0)
    {
        ErrorString(("Can't assign curve because " + property + " is not a valid Transform property.").c_str());
        return;
    }
    // For "localRotation.z" component is 2, and the scalar curve is merged into that slot of the
    // record's curve.
    MergeComponentCurve(*curve, component, found->curve);
}

template<class List>
void ReleaseList(List& list)
{
    List().swap(list);
}
} // namespace animationclip

IMPLEMENT_OBJECT_CLASS(AnimationClip)

void DeclareAnimationClipClass()
{
    // A repeated call ends here, so the class and its renamed fields are registered once.
    if (FindClassInfo(AnimationClip::kClassID) != nullptr)
        return;
    DeclareClass<AnimationClip>();
    // The last argument is the current name: m_Compressed is what Transfer reads and writes.
    RegisterRenamedField("AnimationClip", "m_UseCompression", "m_Compressed");
    RegisterRenamedField("AnimationClip", "m_MuscleClipInfo", "m_AnimationClipSettings");
}

AnimationClip::AnimationClip(MemLabelId label, int mode) : Motion(label, mode)
{
    m_Bounds = AABB(Vector3f(0.0f, 0.0f, 0.0f), Vector3f(0.0f, 0.0f, 0.0f));
}

AnimationClip::~AnimationClip()
{
    // Runs first, while the list still holds the states that the callback has to detach from this
    // clip.
    if (animationclip::s_DidModifyClip != nullptr)
        animationclip::s_DidModifyClip(nullptr, m_AnimationStates);
    ReleaseMuscleClip();
    animationclip::ReleaseList(m_ClipBindingConstant.genericBindings);
    animationclip::ReleaseList(m_ClipBindingConstant.pptrCurveMapping);
    m_UserList.SendMessage(kOnDidModifyMotion);
    m_AnimationStates.Clear();
    m_ClipAllocator.Reset();
}

void AnimationClip::PostLoad(int mode)
{
    Super::PostLoad(mode);
    m_UserList.SendMessage(kOnDidModifyMotion);
    // Loading may have replaced curves and events, so a range computed earlier no longer holds. It
    // is dropped before the callback, which may then ask for the new one.
    m_CachedRange = {animationclip::kInfinity, -animationclip::kInfinity};
    if (animationclip::s_DidModifyClip != nullptr)
        animationclip::s_DidModifyClip(this, m_AnimationStates);
}

void AnimationClip::CheckConsistency()
{
    Super::CheckConsistency();
    // Any other stored value, 0 or 7 for instance, turns the clip into a legacy one. The baked
    // data goes with it, because a legacy clip is played from its curves; the curves themselves
    // are kept.
    if (m_AnimationType == kLegacy || m_AnimationType == kGeneric || m_AnimationType == kHumanoid)
        return;
    ReleaseMuscleClip();
    animationclip::ReleaseList(m_ClipBindingConstant.genericBindings);
    animationclip::ReleaseList(m_ClipBindingConstant.pptrCurveMapping);
    m_AnimationType = kLegacy;
}

void AnimationClip::Reset()
{
    Super::Reset();
}

bool AnimationClip::IsAnimatorMotion() const
{
    return m_AnimationType == kGeneric || m_AnimationType == kHumanoid;
}

void AnimationClip::SetCurve(const EngineString& path, int classID, SInt32 scriptInstanceID,
                             const EngineString& propertyName, const AnimationCurve* curve)
{
    if (m_AnimationType != kLegacy)
    {
        ErrorString("Can't use AnimationClip::SetCurve at Runtime on non Legacy AnimationClips");
        return;
    }
    if (classID == -1)
    {
        ErrorString("Can't assign curve because the type does not inherit from Component.");
        return;
    }
    // Only the Transform class takes the vector branches. A property of the same name on another
    // class, and any other Transform property, is kept as a float curve under its full name.
    if (classID == kTransformClassID && (animationclip::StartsWith(propertyName, "m_LocalRotation") || animationclip::StartsWith(propertyName, "localRotation")))
        animationclip::SetVectorCurve(m_RotationCurves, path, propertyName, curve, "m_LocalRotation", "localRotation", 4,
                       "Can't remove individual animation rotation curve ", "m_LocalRotation");
    else if (classID == kTransformClassID &&
             (animationclip::StartsWith(propertyName, "m_LocalPosition") || animationclip::StartsWith(propertyName, "localPosition")))
        animationclip::SetVectorCurve(m_PositionCurves, path, propertyName, curve, "m_LocalPosition", "localPosition", 3,
                       "Can't remove individual position animation curve ", "m_LocalPosition");
    else if (classID == kTransformClassID && (animationclip::StartsWith(propertyName, "m_LocalScale") || animationclip::StartsWith(propertyName, "localScale")))
        animationclip::SetVectorCurve(m_ScaleCurves, path, propertyName, curve, "m_LocalScale", "localScale", 3,
                       "Can't remove individual scale animation curve ", "m_LocalScale");
    else
    {
        // A float curve is identified by class, path, property and script together, so two scripts
        // on one object can each animate a field of the same name.
        auto found = std::find_if(m_FloatCurves.begin(), m_FloatCurves.end(), [&](const FloatCurve& r) {
            return r.classID == classID && r.path == path && r.attribute == propertyName &&
                   r.script.GetInstanceID() == scriptInstanceID;
        });
        if (curve == nullptr)
        {
            if (found != m_FloatCurves.end())
                m_FloatCurves.erase(found);
        }
        else
        {
            if (found == m_FloatCurves.end())
            {
                m_FloatCurves.emplace_back();
                found = m_FloatCurves.end() - 1;
                found->path = path;
                found->attribute = propertyName;
                found->classID = classID;
                found->script.SetInstanceID(scriptInstanceID);
            }
            // Replaces the whole curve, unlike the vector records, where one component is merged
            // in.
            found->curve = *curve;
        }
    }
    // The baked constant and bindings no longer match the edited curves, hence the clean variant.
    ClipWasModified(true);
}

void AnimationClip::ClearCurves()
{
    m_RotationCurves.clear();
    m_PositionCurves.clear();
    m_ScaleCurves.clear();
    m_FloatCurves.clear();
    m_PPtrCurves.clear();
    ClipWasModified(true);
}

void AnimationClip::EnsureQuaternionContinuity()
{
    for (QuaternionCurve& record : m_RotationCurves)
        ::EnsureQuaternionContinuity(record.curve);
    if (animationclip::s_DidModifyClip != nullptr)
        animationclip::s_DidModifyClip(this, m_AnimationStates);
}

void AnimationClip::InsertEventSorted(const AnimationEvent& event)
{
    // lower_bound puts a new event before those of equal time: adding 1.0 to 0, 1.0, 2.0 inserts
    // it at index 1. It relies on the list being sorted already, so code that changes times
    // through the mutable GetEvents must keep the order.
    auto at = std::lower_bound(m_Events.begin(), m_Events.end(), event.time,
                               [](const AnimationEvent& e, float t) { return e.time < t; });
    AnimationEvent& inserted = *m_Events.insert(at, event);
    inserted.stateSender = nullptr; // a copy is not being fired
}

// The same steps as ClipWasModified without clean: events are not part of the muscle constant or
// the bindings, so those stay.
void AnimationClip::NotifyEventsChanged()
{
    m_UserList.SendMessage(kOnDidModifyMotion);
    m_CachedRange = {animationclip::kInfinity, -animationclip::kInfinity};
    if (animationclip::s_DidModifyClip != nullptr)
        animationclip::s_DidModifyClip(this, m_AnimationStates);
}

void AnimationClip::AddEvent(const AnimationEvent& event)
{
    if (m_EventFiringDepth > 0)
    {
        // The list must not move under the event being fired.
        m_PendingEvents.push_back(event);
        return;
    }
    InsertEventSorted(event);
    NotifyEventsChanged();
}

void AnimationClip::EndEventFiring()
{
    // An unmatched call is ignored, so the depth never drops below 0.
    if (m_EventFiringDepth <= 0)
        return;
    // Only the outermost pair merges the waiting events. With depth 2, the inner call leaves 1 and
    // returns, as the outer loop is still walking the list.
    if (--m_EventFiringDepth > 0 || m_PendingEvents.empty())
        return;
    Events pending;
    // The waiting list is emptied before anyone is notified, and the depth is already 0, so an
    // event added from a notification goes straight into the sorted list.
    pending.swap(m_PendingEvents);
    for (const AnimationEvent& event : pending)
        InsertEventSorted(event);
    NotifyEventsChanged();
}

std::pair<float, float> AnimationClip::GetRange()
{
    // Either bound differing from its marker means that the range has been computed.
    if (m_CachedRange.first != animationclip::kInfinity || m_CachedRange.second != -animationclip::kInfinity)
        return m_CachedRange;
    float start = animationclip::kInfinity, stop = -animationclip::kInfinity;
    auto include = [&](const std::pair<float, float>& range) {
        start = std::min(start, range.first);
        stop = std::max(stop, range.second);
    };
    for (const QuaternionCurve& r : m_RotationCurves)
        include(r.curve.GetRange());
    for (const Vector3Curve& r : m_PositionCurves)
        include(r.curve.GetRange());
    for (const Vector3Curve& r : m_ScaleCurves)
        include(r.curve.GetRange());
    for (const FloatCurve& r : m_FloatCurves)
        include(r.curve.GetRange());
    // The last reference lasts one frame; without a usable rate, none (a
    // stored rate of 0 must not make the clip endless).
    const float frame = m_SampleRate > 0.0f && std::isfinite(m_SampleRate) ? 1.0f / m_SampleRate : 0.0f;
    // Keys are taken to be in time order. With a rate of 60 and a last key at 1.0 the curve ends
    // at about 1.0167.
    for (const PPtrCurve& r : m_PPtrCurves)
        if (!r.curve.empty())
            include({r.curve.front().time, r.curve.back().time + frame});
    // First and last suffice because the events are sorted.
    if (!m_Events.empty())
        include({m_Events.front().time, m_Events.back().time});
    // Nothing was included, so the clip gets a range of one second instead of infinite bounds.
    if (start == animationclip::kInfinity && stop == -animationclip::kInfinity)
    {
        start = 0.0f;
        stop = 1.0f;
    }
    m_CachedRange = {start, stop};
    return m_CachedRange;
}

float AnimationClip::GetLength()
{
    // Type and constant must both fit: an Animator clip without a muscle constant falls back to
    // its curves and events. A legacy clip with keys from 0.5 to 2 has length 2, not 1.5.
    if (m_AnimationType != kLegacy && m_MuscleClip != nullptr)
        return MuscleClipLength();
    return GetRange().second;
}

void AnimationClip::FireAnimationEvents(float from, float to, Component& target)
{
    FireAnimationEventFunction fire = GetFireAnimationEventFunction();
    if (fire == nullptr || m_Events.empty() || from == to)
        return;
    // From here on AddEvent only queues, so the references passed to fire stay valid and the count
    // taken below stays right.
    BeginEventFiring();
    // By index: the list stays put while firing, but a method may destroy
    // nothing of it either (objects die later).
    const size_t count = m_Events.size();
    if (from < to)
    {
        for (size_t i = 0; i < count; ++i)
        {
            const float t = m_Events[i].time;
            // The interval is open at from, so consecutive calls do not repeat an event: with
            // events at 0, 0.5 and 0.6, the step 0 to 0.5 fires the first two and 0.5 to 1 fires
            // only the third. The extra clause admits an event at 0, which the open end would shut
            // out at the start of play.
            if ((i == 0 && from == 0.0f && t == 0.0f) || (from < t && t <= to))
                fire(m_Events[i], nullptr, target);
        }
    }
    else
    {
        // Time has wrapped. From 1.8 to 0.2, an event at 1.9 fires in this loop and one at 0.1 in
        // the next, which keeps playing order.
        for (size_t i = 0; i < count; ++i)
            if (m_Events[i].time > from)
                fire(m_Events[i], nullptr, target);
        for (size_t i = 0; i < count; ++i)
            if (m_Events[i].time < to)
                fire(m_Events[i], nullptr, target);
    }
    EndEventFiring();
}

// This and the other Add methods append without looking for an existing record and notify nobody,
// so a duplicate path is possible.
void AnimationClip::AddRotationCurve(const AnimationCurveQuat& curve, const EngineString& path)
{
    m_RotationCurves.emplace_back();
    m_RotationCurves.back().path = path;
    m_RotationCurves.back().curve = curve;
}

void AnimationClip::AddPositionCurve(const AnimationCurveVec3& curve, const EngineString& path)
{
    m_PositionCurves.emplace_back();
    m_PositionCurves.back().path = path;
    m_PositionCurves.back().curve = curve;
}

void AnimationClip::AddScaleCurve(const AnimationCurveVec3& curve, const EngineString& path)
{
    m_ScaleCurves.emplace_back();
    m_ScaleCurves.back().path = path;
    m_ScaleCurves.back().curve = curve;
}

void AnimationClip::AddFloatCurve(const AnimationCurve& curve, const EngineString& path, int classID,
                                  const EngineString& attribute, SInt32 scriptInstanceID)
{
    m_FloatCurves.emplace_back();
    FloatCurve& record = m_FloatCurves.back();
    record.path = path;
    record.attribute = attribute;
    record.classID = classID;
    record.script.SetInstanceID(scriptInstanceID);
    record.curve = curve;
}

const ClipMuscleConstant* AnimationClip::GetRuntimeAsset() const
{
    // The size matters as well as the pointer: writing a clip without baked data makes
    // EnsureMuscleClip create a default constant while the size stays 0, and that one must not be
    // played.
    return m_MuscleClip != nullptr && m_MuscleClipSize != 0 ? m_MuscleClip : nullptr;
}

void AnimationClip::ClipWasModified(bool clean)
{
    if (clean)
    {
        // Done before any notification, so no listener can pick up the outdated constant.
        ReleaseMuscleClip();
        animationclip::ReleaseList(m_ClipBindingConstant.genericBindings);
        animationclip::ReleaseList(m_ClipBindingConstant.pptrCurveMapping);
    }
    m_UserList.SendMessage(kOnDidModifyMotion);
    m_CachedRange = {animationclip::kInfinity, -animationclip::kInfinity};
    if (animationclip::s_DidModifyClip != nullptr)
        animationclip::s_DidModifyClip(this, m_AnimationStates);
}

void AnimationClip::SetDidModifyClipCallback(DidModifyClipCallback callback)
{
    animationclip::s_DidModifyClip = callback;
}

DidModifyClipCallback AnimationClip::GetDidModifyClipCallback()
{
    return animationclip::s_DidModifyClip;
}

void AnimationClip::ReleaseMuscleClip()
{
    // The constant and its arrays live in the allocator's blocks.
    m_MuscleClip = nullptr;
    // Zeroed too, which is why TransferMuscleClip keeps the size it has read in a local and
    // restores it after calling this.
    m_MuscleClipSize = 0;
    m_ClipAllocator.Reset();
}

float AnimationClip::MuscleClipLength() const
{
    // Needs a constant; GetLength checks for one before calling.
    return m_MuscleClip->m_StopTime - m_MuscleClip->m_StartTime;
}

void AnimationClip::ReportMuscleClipRefused(const char* reason)
{
    ErrorStringObject(("AnimationClip " + EngineString(GetName()) + ": " + reason + "; the clip loads empty.").c_str(),
                      this);
}

bool AnimationClip::EnsureMuscleClip()
{
    if (m_MuscleClip != nullptr)
        return true;
    // m_MuscleClipSize must be set by now, as it tells the allocator how much to reserve before
    // the constant and its arrays are placed there.
    m_ClipAllocator.Reserve(m_MuscleClipSize);
    m_MuscleClip = tavrin::animation::CreateClipMuscleConstant(m_ClipAllocator);
    if (m_MuscleClip != nullptr)
        return true;
    ReportMuscleClipRefused("its muscle clip could not be allocated");
    return false;
}

void AnimationClip::ClearRefusedLoad()
{
    // Sample rate, wrap mode and bounds keep the values already read; curves, events and baked
    // data go, and the type becomes legacy so that nothing expects a muscle constant.
    ReleaseMuscleClip();
    animationclip::ReleaseList(m_RotationCurves);
    animationclip::ReleaseList(m_PositionCurves);
    animationclip::ReleaseList(m_ScaleCurves);
    animationclip::ReleaseList(m_FloatCurves);
    animationclip::ReleaseList(m_PPtrCurves);
    animationclip::ReleaseList(m_Events);
    animationclip::ReleaseList(m_ClipBindingConstant.genericBindings);
    animationclip::ReleaseList(m_ClipBindingConstant.pptrCurveMapping);
    m_AnimationType = kLegacy;
    m_CachedRange = {animationclip::kInfinity, -animationclip::kInfinity};
}
