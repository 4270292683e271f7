/*
 * Advances the playback of one clip: time, wrapping, animation events, and weight fades.
 * UpdateTime is the per-frame path: it steps the time, fires the events passed over through
 * FireEvents, stores the wrapped time and ends in UpdateFading, whose result tells whether the
 * state stopped. Event calls may change the state while it is being updated, so two shared marks
 * report this: m_TimeChanges counts outside changes of time, and the event cursor falls back to
 * "search needed". Range, speed and wrap mode together determine m_StopTime, which is recomputed
 * when one of them changes.
 */
#include "Runtime/Animation/AnimationState.h"
#include <algorithm>
#include <cmath>
#include <limits>
#include "Runtime/Animation/Animation.h"
#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/AnimationEvent.h"
#include "Runtime/Animation/AnimationManager.h"
#include "Runtime/Animation/AnimationScriptingHooks.h"
#include "Runtime/Core/Log/Log.h"
#include "Runtime/Scene/TimeManager.h"

namespace animstate
{
// -1, 0 or 1: a speed of 0 counts as a sign of its own.
inline int SpeedSign(float speed)
{
    return speed > 0.0f ? 1 : (speed < 0.0f ? -1 : 0);
}

// A zero-length (or inverted) range has nothing to wrap over: every time maps to its start.
inline double LoopTime(double x, double start, double length)
{
    if (!(length > 0.0))
        return start;
    // The floor makes negative offsets wrap upwards. With start 1 and length 2, a time of 6.5
    // gives 1 + 5.5 - 4 = 2.5, and 0.5 gives 1 - 0.5 + 2 = 2.5.
    return start + (x - start) - length * std::floor((x - start) / length);
}

inline double PingPongTime(double x, double start, double length)
{
    if (!(length > 0.0))
        return start;
    const double twice = 2.0 * length;
    // Folds the time into a period of twice the length and mirrors its second half. With start 0
    // and length 2, time 3 gives 2 - |3 - 2| = 1 on the way back, and time 5 gives 2 - |1 - 2| = 1
    // on the way out again.
    return start + length - std::fabs((x - start) - twice * std::floor((x - start) / twice) - length);
}

// The number of the range-length segment holding x (0 for a zero-length range).
inline long long PingPongSegment(double x, double start, double length)
{
    if (!(length > 0.0))
        return 0;
    const double segment = std::floor((x - start) / length);
    // Converting a NaN, an infinity or a value beyond the integer's range is undefined, so those
    // cases return 0 first. The limit lies just under 2 to the power of 63.
    if (!(std::fabs(segment) < 9.0e18))
        return 0;
    return static_cast<long long>(segment);
}
} // namespace animstate

AnimationState::AnimationState() : m_ClipUserNode(this) {}

AnimationState::~AnimationState()
{
    // Unlinks the state from the clip's user list, so that ClipChangedCallback can no longer reach
    // it.
    m_ClipUserNode.RemoveFromList();
    // Passing null frees the curve array if this state owns it.
    SetCurves(nullptr, false);
    if (m_ManagedTwin != 0)
        GetAnimationScriptingHooks().ReleaseStateTwin(*this);
    m_ManagedTwin = 0;
}

void AnimationState::Init(const EngineString& name, AnimationClip* clip, double time, int wrapMode, bool isClone)
{
    m_Name = name;
    m_Clip = clip;
    // Membership in the clip's list is how the state hears of clip changes, and UpdateTime takes a
    // missing link as a sign that the clip is gone.
    if (clip != nullptr)
        clip->GetAnimationStates().PushBack(m_ClipUserNode);
    else
        m_ClipUserNode.RemoveFromList();
    // Must precede SetWrapMode and SetTime below, which wrap the time over this range.
    ReadClipRange();
    SetFlag(kHasEvents, clip != nullptr && clip->HasAnimationEvents());

    m_Weight = 0.0f;
    m_WrappedTime = 0.0f;
    m_Time = 0.0;
    m_Layer = 0;
    m_AutoFadeOutLength = 0.0f;
    m_BlendMode = kAnimationBlend;
    m_EventIndex = -1;
    // The time argument is a reading of the clock, not a position in the clip: the first
    // UpdateTime measures its delta from here.
    m_LastUpdateTime = time;
    m_Speed = 1.0f;
    m_SyncedSpeed = 1.0f;
    // kOwnsCurves is not among the cleared flags, so an array the state already owns is still
    // freed later.
    m_Flags = UInt16(m_Flags & ~(kFading | kEnabled | kStopWhenFaded | kDestroyWhenStopped | kFadeOutStarted |
                                 kShouldDestroy));
    SetFlag(kIsClone, isClone);
    SetEventCursor(kEventCursorSearchNeeded);
    // Also computes m_StopTime, which depends on the speed and the range set above.
    SetWrapMode(wrapMode);
    SetTime(0.0);
    m_DirtyFlags = kRebindDirtyMask | kLayersDirtyMask;
}

// The range keeps its last values, so time can still be wrapped without a clip. The list node is
// left alone; callers deal with it.
void AnimationState::ForgetClip()
{
    m_Clip = nullptr;
    SetFlag(kHasEvents, false);
}

void AnimationState::ReadClipRange()
{
    if (m_Clip == nullptr)
        return;
    const std::pair<float, float> range = m_Clip->GetRange();
    m_ClipRangeStart = range.first;
    m_ClipRangeStop = range.second;
}

void AnimationState::UpdateStopTime()
{
    const float infinity = std::numeric_limits<float>::infinity();
    // Modes above kWrapModeOnce have no end, so the stop lies infinitely far in the direction of
    // play. Otherwise it is the range end that the playback runs towards: for a range of 1 to 3, 3
    // at speed 1 and 1 at speed -1.
    if (m_WrapMode > kWrapModeOnce)
        m_StopTime = m_Speed >= 0.0f ? infinity : -infinity;
    else
        m_StopTime = m_Speed >= 0.0f ? m_ClipRangeStop : m_ClipRangeStart;
}

void AnimationState::SetTime(double time)
{
    m_Time = time;
    m_WrappedTime = WrapTime(time);
    // The counter lets an UpdateTime in progress notice that an event call moved the time, so that
    // it does not overwrite the new position.
    ++m_TimeChanges;
    SetEventCursor(kEventCursorSearchNeeded);
}

void AnimationState::SetWrapMode(int mode)
{
    m_WrapMode = mode;
    m_WrappedTime = WrapTime(m_Time);
    ++m_TimeChanges;
    UpdateStopTime();
}

void AnimationState::SetSpeed(float speed)
{
    // While paused at an event the cursor still points at the event that fired. Resuming steps
    // past it, so it does not fire a second time.
    if (GetEventCursor() == kEventCursorPausedAtEvent && speed != 0.0f)
    {
        bool forward = speed > 0.0f;
        // In an odd ping-pong segment the clip runs mirrored, so a positive speed moves towards
        // earlier events.
        if (m_WrapMode == kWrapModePingPong &&
            (animstate::PingPongSegment(m_Time, m_ClipRangeStart, double(m_ClipRangeStop) - m_ClipRangeStart) & 1))
            forward = !forward;
        m_EventIndex += forward ? 1 : -1;
        SetEventCursor(kEventCursorValid);
    }
    else if (animstate::SpeedSign(speed) != animstate::SpeedSign(m_Speed))
    {
        // The cursor is only good for one direction. FireEvents also relies on this mark to see
        // that an event call turned or paused the playback.
        SetEventCursor(kEventCursorSearchNeeded);
    }
    m_Speed = speed;
    m_SyncedSpeed = speed;
    UpdateStopTime();
}

void AnimationState::SetEnabled(bool enabled)
{
    // Restarting the clock on the change from off to on keeps the disabled period from being
    // played as one large step.
    if (enabled && !GetEnabled())
    {
        if (TimeManager* timeManager = GetTimeManagerPtr())
            m_LastUpdateTime = timeManager->GetCurTime();
    }
    SetFlag(kEnabled, enabled);
}

void AnimationState::Stop()
{
    // Tested before the flags are cleared, since kEnabled is among them. A state that is already
    // disabled is not marked again.
    if (GetEnabled() && GetDestroyWhenStopped())
        m_Flags |= kShouldDestroy;
    m_Flags = UInt16(m_Flags & ~(kEnabled | kFading | kStopWhenFaded));
    m_Time = 0.0;
    // Time 0 may lie outside the range: for a range of 1 to 3 in a clamping mode the wrapped time
    // becomes 1.
    m_WrappedTime = WrapTime(0.0);
    ++m_TimeChanges;
    SetEventCursor(kEventCursorSearchNeeded);
}

void AnimationState::SetupFade(float targetWeight, float length, bool stopWhenFaded)
{
    float change = targetWeight - m_Weight;
    // Yields weight per second: fading from 1 to 0 over 0.5 seconds gives -2. Lengths up to 0.001
    // use a huge factor instead of a division by almost zero.
    if (length > 0.001f)
        change /= length;
    else
        change *= 100000.0f;
    // A repeated request for the same target never slows a running fade: at speed -4, a new
    // request that works out at -2 leaves -4 in place.
    const bool keepSpeed = IsFading() && std::fabs(m_FadeTargetWeight - targetWeight) < 0.0001f &&
                           std::fabs(m_FadeSpeed) > std::fabs(change);
    if (!keepSpeed)
        m_FadeSpeed = change;
    // With the weight already at its target the speed would be 0 and the weight would not move.
    // The large positive speed lets FadeStep end the fade on its next ordinary step.
    if (std::fabs(m_FadeSpeed) < 0.0001f)
        m_FadeSpeed = 100000.0f;
    m_FadeTargetWeight = targetWeight;
    m_Flags |= kFading;
    SetFlag(kStopWhenFaded, stopWhenFaded);
    // Cleared for fades requested from outside; UpdateFading sets it again right after its own
    // call.
    SetFlag(kFadeOutStarted, false);
}

void AnimationState::SetWeightImmediate(float weight)
{
    m_Weight = weight;
    m_Flags = UInt16(m_Flags & ~(kFading | kStopWhenFaded | kFadeOutStarted));
}

// Moves the weight and ends the fade once the target is reached or passed, landing exactly on it.
// The result is true just when the end of the fade stopped the state, not for a fade that ends
// with the state still running.
bool AnimationState::FadeStep(float delta, bool force)
{
    m_Weight += delta * m_FadeSpeed;
    const bool ended = force || (m_FadeSpeed > 0.0f ? m_Weight >= m_FadeTargetWeight : m_Weight <= m_FadeTargetWeight);
    if (!ended)
        return false;
    m_Weight = m_FadeTargetWeight;
    m_Flags = UInt16(m_Flags & ~(kFading | kFadeOutStarted));
    if (!GetStopWhenFaded())
        return false;
    // Saved before Stop resets the wrapped time, so the position at which the state ended is not
    // lost.
    m_StoppedWrappedTime = m_WrappedTime;
    Stop();
    return true;
}

// Starts the automatic fade-out when the time comes within m_AutoFadeOutLength of the stop time,
// then advances the running fade.
bool AnimationState::UpdateFading(float delta)
{
    bool stopped = false;
    if (!GetFadeOutStarted() && (m_WrapMode == kWrapModeDefault || m_WrapMode == kWrapModeOnce))
    {
        // With a stop at 2 and a fade length of 0.5, time 1.6 is 0.1 past the point where the fade
        // should have begun. In reverse with a stop at 0, time 0.3 is 0.2 past it.
        const double overshoot = m_Speed >= 0.0f ? m_Time - (double(m_StopTime) - m_AutoFadeOutLength)
                                                 : double(m_StopTime) + m_AutoFadeOutLength - m_Time;
        if (overshoot > 0.0)
        {
            SetupFade(0.0f, m_AutoFadeOutLength, true);
            m_Flags |= kFadeOutStarted;
            // A fade length of 0 forces the end at once. Without that, an overshoot of 0.000001
            // times the speed of -100000 would take just 0.1 off the weight.
            stopped = FadeStep(float(overshoot), m_AutoFadeOutLength == 0.0f);
        }
    }
    if (IsFading())
        return FadeStep(delta, false);
    // Reached when no fade is running, including when the overshoot has just finished it; the
    // local then carries that result.
    return stopped;
}

float AnimationState::WrapTime(double x) const
{
    const double start = m_ClipRangeStart;
    const double stop = m_ClipRangeStop;
    if (m_WrapMode == kWrapModeOnce || m_WrapMode == kWrapModeClampForever)
    {
        if (x >= stop)
            return float(stop);
        if (x < start)
            return float(start);
        return float(x);
    }
    // Times inside the range, both ends included, pass unchanged. In a loop over 0 to 2 the time 2
    // stays 2 here, where LoopTime would give 0.
    if (x >= start && x <= stop)
        return float(x);
    if (m_WrapMode == kWrapModeLoop)
        return float(animstate::LoopTime(x, start, stop - start));
    if (m_WrapMode == kWrapModePingPong)
        return float(animstate::PingPongTime(x, start, stop - start));
    return float(x);
}

// Fires the clip's events from the cursor up to target; forward is the direction through the event
// list. segmentStart is the value of m_Time at which the current repetition begins, or NaN when
// m_Time is itself clip time, and clipForward tells whether clip time rises within that segment. A
// false result means an event call cut the firing short, so the caller must not go on to its next
// stretch.
bool AnimationState::FireEvents(float target, bool forward, Animation& owner, double segmentStart, bool clipForward)
{
    if (m_Clip == nullptr || !HasEvents())
        return true;
    // m_WrappedTime still holds the position before this step, so the search starts there. Events
    // at exactly that time are included, and taking the first hit relies on the list being sorted
    // by time.
    if (GetEventCursor() == kEventCursorSearchNeeded || GetEventCursor() == kEventCursorPausedAtEvent)
    {
        const AnimationClip::Events& events = m_Clip->GetEvents();
        const int count = int(events.size());
        int found = -1;
        if (forward)
        {
            for (int i = 0; i < count; ++i)
                if (events[i].time >= m_WrappedTime)
                {
                    found = i;
                    break;
                }
        }
        else
        {
            for (int i = count - 1; i >= 0; --i)
                if (events[i].time <= m_WrappedTime)
                {
                    found = i;
                    break;
                }
        }
        m_EventIndex = found;
        SetEventCursor(found < 0 ? kEventCursorNoEventAhead : kEventCursorValid);
    }
    if (GetEventCursor() == kEventCursorNoEventAhead)
        return true;

    // Fired by index over the clip's list as it stands after each call: the
    // clip holds events added meanwhile back until the firing ends, and a
    // state that a call removed or stopped fires nothing further.
    while (m_Clip != nullptr && m_EventIndex >= 0 && m_EventIndex < int(m_Clip->GetEvents().size()))
    {
        AnimationEvent& event = m_Clip->GetEvents()[size_t(m_EventIndex)];
        // Copied out because the event call may change the event list, after which the reference
        // can no longer be relied on.
        const float eventTime = event.time;
        if (forward ? !(eventTime <= target) : !(eventTime >= target))
            break;
        // Snapshots from before the call, used below to tell a change of direction from a change
        // of time.
        const int signBefore = animstate::SpeedSign(m_SyncedSpeed);
        const unsigned timeChangesBefore = m_TimeChanges;
        FireAnimationEvent(event, this, owner);
        if (GetShouldDestroy())
            return false;
        if (GetEventCursor() == kEventCursorSearchNeeded)
        {
            // The call turned or paused the playback without setting the time itself, so the state
            // is placed exactly on the event rather than at the end of the step.
            if (animstate::SpeedSign(m_SyncedSpeed) != signBefore && timeChangesBefore == m_TimeChanges)
            {
                m_WrappedTime = eventTime;
                if (std::isnan(segmentStart))
                    m_Time = eventTime;
                else
                    m_Time = segmentStart + (clipForward ? double(eventTime) - m_ClipRangeStart
                                                         : double(m_ClipRangeStop) - eventTime);
                // Keeps UpdateTime from replacing the position just set with the end of its step.
                ++m_TimeChanges;
                if (m_SyncedSpeed == 0.0f)
                {
                    SetEventCursor(kEventCursorPausedAtEvent);
                }
                else
                {
                    // After a turn the next event is the neighbour on the other side; the one just
                    // fired is not repeated.
                    m_EventIndex += forward ? -1 : 1;
                    SetEventCursor(kEventCursorValid);
                }
            }
            return false;
        }
        m_EventIndex += forward ? 1 : -1;
    }
    return true;
}

bool AnimationState::UpdateTime(double now, Animation& owner)
{
    // The link is checked before the clip is used: a pointer whose node has left the list may
    // refer to a clip that no longer exists.
    if (m_Clip != nullptr && !m_ClipUserNode.IsInList())
        ForgetClip();
    const float delta = float(now - m_LastUpdateTime);
    m_LastUpdateTime = now;
    const float step = delta * m_SyncedSpeed;
    // Fades run on clock time, so they go on even while the speed is 0.
    if (step == 0.0f)
        return UpdateFading(delta);

    const double oldTime = m_Time;
    m_Time += step;
    const float candidate = m_WrappedTime + step;
    const double start = m_ClipRangeStart;
    const double stop = m_ClipRangeStop;
    const double length = stop - start;
    const bool fire = HasEvents() && m_Clip != nullptr;
    const bool speedForward = m_SyncedSpeed >= 0.0f;
    // Tells FireEvents that m_Time needs no segment offset.
    const double plain = std::numeric_limits<double>::quiet_NaN();
    const unsigned timeChangesBefore = m_TimeChanges;
    AnimationClip* firingClip = fire ? m_Clip : nullptr;
    // Opens the stretch in which the clip holds back events added by the calls; it is closed after
    // the switch.
    if (firingClip != nullptr)
        firingClip->BeginEventFiring();

    float wrapped = candidate;
    switch (m_WrapMode)
    {
    case kWrapModeDefault:
        if (fire)
            FireEvents(candidate, speedForward, owner, plain, true);
        break;
    case kWrapModeOnce:
    case kWrapModeClampForever:
        // The position is held inside the range, while m_Time runs on past it so that UpdateFading
        // can measure the overshoot.
        wrapped = float(std::min(std::max(m_Time, start), stop));
        if (fire)
            FireEvents(float(m_Time), speedForward, owner, plain, true);
        break;
    case kWrapModeLoop:
    {
        const double repetitionStart = length > 0.0 ? start + length * std::floor((m_Time - start) / length) : start;
        wrapped = float(animstate::LoopTime(m_Time, start, length));
        if (!(length > 0.0))
        {
            // Nothing to wrap over: the state holds at the start; its events fire once.
            if (fire)
                FireEvents(float(speedForward ? stop : start), speedForward, owner, plain, true);
        }
        else if (candidate >= stop)
        {
            // The wrap is fired in two stretches. Over 0 to 2, a step of 0.5 from 1.8 reaches 2.3:
            // events up to 2 belong to the repetition that starts at 0, then those from 0 to 0.3
            // to the one that starts at 2.
            if (fire && FireEvents(float(stop), true, owner, repetitionStart - length, true))
            {
                m_EventIndex = 0;
                SetEventCursor(kEventCursorValid);
                FireEvents(wrapped, true, owner, repetitionStart, true);
            }
        }
        else if (candidate >= start)
        {
            // Without a wrap the position continues from the previous wrapped time instead of
            // being derived anew from m_Time.
            wrapped = candidate;
            if (fire)
                FireEvents(candidate, speedForward, owner, repetitionStart, true);
        }
        else if (fire && FireEvents(float(start), false, owner, repetitionStart + length, true))
        {
            m_EventIndex = int(m_Clip->GetEvents().size()) - 1;
            SetEventCursor(kEventCursorValid);
            FireEvents(wrapped, false, owner, repetitionStart, true);
        }
        break;
    }
    case kWrapModePingPong:
    {
        wrapped = float(animstate::PingPongTime(m_Time, start, length));
        if (!(length > 0.0))
        {
            if (fire)
                FireEvents(float(speedForward ? stop : start), speedForward, owner, plain, true);
            break;
        }
        const long long oldSegment = animstate::PingPongSegment(oldTime, start, length);
        const long long newSegment = animstate::PingPongSegment(m_Time, start, length);
        // Odd segments run mirrored, so clip time moves against the speed: in segment 1 a speed of
        // 1 gives false and a speed of -1 gives true.
        const bool clipForward = speedForward != ((newSegment & 1) != 0);
        const double newSegmentStart = start + double(newSegment) * length;
        if (!fire)
            break;
        if (oldSegment == newSegment)
        {
            FireEvents(wrapped, clipForward, owner, newSegmentStart, clipForward);
        }
        else
        {
            const double oldSegmentStart = start + double(oldSegment) * length;
            if (clipForward)
            {
                if (FireEvents(float(start), false, owner, oldSegmentStart, false))
                {
                    const AnimationClip::Events& events = m_Clip->GetEvents();
                    // The stretch down to the start has already fired an event lying exactly
                    // there, so the way up begins with the second one.
                    m_EventIndex = !events.empty() && events.front().time == float(start) ? 1 : 0;
                    SetEventCursor(kEventCursorValid);
                    FireEvents(wrapped, true, owner, newSegmentStart, true);
                }
            }
            else if (FireEvents(float(stop), true, owner, oldSegmentStart, true))
            {
                const AnimationClip::Events& events = m_Clip->GetEvents();
                const int count = int(events.size());
                // The same at the far end: an event exactly on the stop has been fired, so the way
                // back begins one before it.
                m_EventIndex = count > 0 && events.back().time == float(stop) ? count - 2 : count - 1;
                SetEventCursor(kEventCursorValid);
                FireEvents(wrapped, false, owner, newSegmentStart, false);
            }
        }
        break;
    }
    default:
        ErrorString("Unknown wrapMode");
        break;
    }

    // A clip destroyed meanwhile has left (m_Clip null) and takes no end.
    if (firingClip != nullptr && m_Clip == firingClip)
        firingClip->EndEventFiring();
    // If an event call set the time, or FireEvents placed it on an event, that position stands.
    if (m_TimeChanges == timeChangesBefore)
        m_WrappedTime = wrapped;
    return UpdateFading(delta);
}

// Called with the clip after its content changed, or with null when the states must let go of it.
// The states in the list get their range, stop time and event flag renewed.
void AnimationState::ClipChangedCallback(AnimationClip* clip, ClipUserList& states)
{
    for (ClipUserNode& node : states)
    {
        AnimationState& state = *node.GetOwner();
        if (clip != nullptr)
        {
            state.ReadClipRange();
            state.UpdateStopTime();
            state.SetFlag(kHasEvents, clip->HasAnimationEvents());
            // The event list may have changed under the cursor.
            state.SetEventCursor(kEventCursorSearchNeeded);
        }
        else
        {
            state.ForgetClip();
        }
        state.m_DirtyFlags |= kRebindDirtyMask;
    }
    // Cleared after the loop, since unlinking nodes during it would disturb the iteration.
    if (clip == nullptr)
        states.Clear();
}

void AnimationState::SetCurves(Curves curves, bool own)
{
    // Handing in the array already held does not free it and changes ownership alone. An owned
    // array must come from new[], to match the delete[] here.
    if (OwnsCurves() && m_Curves != curves)
        delete[] m_Curves;
    m_Curves = curves;
    SetFlag(kOwnsCurves, own && curves != nullptr);
}
