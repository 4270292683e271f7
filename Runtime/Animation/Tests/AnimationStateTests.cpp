/*
 * Checks how an animation state turns update times into a wrapped position, fired events, fades
 * and stops. The tests build a clip and a state, feed UpdateTime a rising series of absolute
 * times, and compare the state's getters and the calls recorded in m_Hooks with hand-worked
 * values. A step moves the state by the difference from the previous update multiplied by the
 * speed, so the order of updates matters. The recorded calls and the actions run by event methods
 * stay in m_Hooks until cleared, which is why loops over cases clear them. The later tests cover
 * the link between state and clip: changes during a firing, destruction of either side, and
 * clones.
 */
#include "Runtime/Animation/Tests/AnimationStateTestSupport.h"
#include <cmath>
#include <limits>

namespace animstatetest
{
namespace
{
const float kInf = std::numeric_limits<float>::infinity();

// Keeps only error entries, in log order, so warnings and plain messages can't upset a comparison
// of the whole list.
std::vector<std::string> Errors(LogCapture& log)
{
    std::vector<std::string> out;
    for (const LogCapture::Entry& entry : log.Entries())
        if (entry.type == kLogTypeError)
            out.push_back(entry.message);
    return out;
}

struct WrapCase
{
    int mode;
    float start, stop;
    double x;
    float expected;
};

TEST_F(AnimationStateTest, WrapTimeFollowsTheModeOutsideTheRangeAndAZeroLengthRangeWrapsToItsStart)
{
    // The stop belongs to the first loop pass: on [0, 1], 1.0 stays 1.0 while 2.0 becomes 0. Below
    // the start a loop counts back from the stop: on [1, 3], 0.5 lies 0.5 before the start, so it
    // gives 3 - 0.5 = 2.5. Ping-pong reflects: on [1, 3], 4.0 is 1 past the turn at 3, so it gives
    // 2.0. Default leaves the time as it is, even outside the range.
    const WrapCase cases[] = {
        {kWrapModeDefault, 0, 1, 1.5, 1.5f},      {kWrapModeDefault, 0, 1, -0.5, -0.5f},
        {kWrapModeOnce, 0, 1, 1.5, 1.0f},         {kWrapModeOnce, 0, 1, -0.5, 0.0f},
        {kWrapModeOnce, 0, 1, 0.5, 0.5f},         {kWrapModeClampForever, 1, 3, 7.0, 3.0f},
        {kWrapModeLoop, 0, 1, 1.25, 0.25f},       {kWrapModeLoop, 0, 1, -0.25, 0.75f},
        {kWrapModeLoop, 0, 1, 1.0, 1.0f},         {kWrapModeLoop, 0, 1, 2.0, 0.0f},
        {kWrapModeLoop, 1, 3, 3.5, 1.5f},         {kWrapModeLoop, 1, 3, 0.5, 2.5f},
        {kWrapModePingPong, 0, 1, 1.25, 0.75f},   {kWrapModePingPong, 0, 1, 2.25, 0.25f},
        {kWrapModePingPong, 0, 1, -0.25, 0.25f},  {kWrapModePingPong, 1, 3, 4.0, 2.0f},
        // A clip whose only content sits at 2.5: nothing to wrap over.
        {kWrapModeLoop, 2.5f, 2.5f, 3.0, 2.5f},   {kWrapModeLoop, 2.5f, 2.5f, 0.0, 2.5f},
        {kWrapModePingPong, 2.5f, 2.5f, 9.0, 2.5f}, {kWrapModePingPong, 2.5f, 2.5f, -1.0, 2.5f},
    };
    for (const WrapCase& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "mode " << c.mode << " [" << c.start << ", " << c.stop << "] x " << c.x);
        // An empty range needs an event to give the clip a position at all, so the zero-length
        // rows pass one at the start.
        AnimationClip& clip = c.stop > c.start ? MakeClip(c.start, c.stop) : MakeClip(c.start, c.stop, {{c.start, "E"}});
        AnimationState& state = MakeState(&clip, c.mode);
        // The expected values hold only for the range named in the row, so a clip that reports
        // another one ends the test here.
        ASSERT_EQ(state.GetClipStart(), c.start);
        ASSERT_EQ(state.GetClipStop(), c.stop);
        EXPECT_FLOAT_EQ(state.WrapTime(c.x), c.expected);
    }
}

struct StopTimeCase
{
    int mode;
    float speed;
    float expected;
};

TEST_F(AnimationStateTest, InitLeavesAFreshDisabledStateWhoseStopTimeFollowsModeAndSpeed)
{
    // Default and once stop at the clip's end, 3, or at its start, 1, when the speed is negative.
    // The repeating modes have no end, so they give infinity with the speed's sign; the ping-pong
    // row shows that speed zero counts as forward.
    const StopTimeCase cases[] = {
        {kWrapModeDefault, 1, 3},  {kWrapModeOnce, 1, 3},          {kWrapModeOnce, -1, 1},
        {kWrapModeLoop, 1, kInf},  {kWrapModeLoop, -1, -kInf},     {kWrapModePingPong, 0, kInf},
        {kWrapModeClampForever, -2, -kInf}, {kWrapModeDefault, -1, 1},
    };
    AnimationClip& clip = MakeClip(1, 3);
    for (const StopTimeCase& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "mode " << c.mode << " speed " << c.speed);
        AnimationState state;
        // 42 is the time of the last update, not the playing position: GetTime still starts at 0,
        // even though the clip's range starts at 1.
        state.Init("walk", &clip, 42.0, c.mode);
        EXPECT_FALSE(state.GetEnabled());
        EXPECT_EQ(state.GetWeight(), 0.0f);
        EXPECT_EQ(state.GetTime(), 0.0);
        EXPECT_EQ(state.GetLastUpdateTime(), 42.0);
        EXPECT_EQ(state.GetEventIndex(), -1);
        EXPECT_EQ(state.GetEventCursor(), AnimationState::kEventCursorSearchNeeded);
        EXPECT_EQ(state.GetDirtyFlags(), 3u);
        EXPECT_EQ(state.GetName(), "walk");
        // The speed changes after Init, so the stop time read next must follow the new sign and
        // not the one in force at Init.
        state.SetSpeed(c.speed);
        EXPECT_EQ(state.GetStopTime(), c.expected);
    }
}

// The updates are absolute times, so a repeated value is a step of zero length; fired lists the
// method names in call order.
struct FiringCase
{
    const char* name;
    int mode;
    std::vector<std::pair<float, const char*>> events;
    std::vector<double> updates;
    std::vector<std::string> fired;
};

TEST_F(AnimationStateTest, EventsAtTheRangeEndsFireOncePerPassOrTurn)
{
    // In the loop row, the step from 0.9 to 1.2 crosses the end at 1.0 and lands at 0.2, so End
    // and Start both fire in that one update; Mid follows on the way to 1.6. In the ping-pong row,
    // a turn is the last point of one pass and the first of the next, yet its event fires once.
    // The default row repeats 0.5 to show that a step without movement doesn't fire A again.
    const FiringCase cases[] = {
        // The end's event before the wrap, the start's after it.
        {"loop", kWrapModeLoop, {{0.0f, "Start"}, {0.5f, "Mid"}, {1.0f, "End"}}, {0.4, 0.9, 1.2, 1.6},
         {"Start", "Mid", "End", "Start", "Mid"}},
        {"ping-pong", kWrapModePingPong, {{0.0f, "Start"}, {1.0f, "Turn"}}, {0.5, 1.5, 2.5, 3.5},
         {"Start", "Turn", "Start", "Turn"}},
        {"once past the end", kWrapModeOnce, {{0.5f, "Mid"}, {1.0f, "End"}}, {0.4, 1.4}, {"Mid", "End"}},
        {"default", kWrapModeDefault, {{0.25f, "A"}, {0.75f, "B"}}, {0.5, 0.5, 0.8}, {"A", "B"}},
    };
    for (const FiringCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        m_Hooks.calls.clear();
        AnimationClip& clip = MakeClip(0, 1, c.events);
        AnimationState& state = MakeState(&clip, c.mode);
        for (double t : c.updates)
            state.UpdateTime(t, *m_Animation);
        EXPECT_EQ(m_Hooks.Functions(), c.fired);
    }
}

struct ReverseStopCase
{
    double startTime;
    std::vector<double> updates;
    size_t stopsAt; // index of the update that stops it
};

TEST_F(AnimationStateTest, AOnceStateAtNegativeSpeedStopsInTheFirstUpdateBelowTheStart)
{
    // At speed -1 from 0.5, the updates 0.3, 0.45 and 0.6 give 0.2, 0.05 and -0.1, so the third
    // one stops the state. In the last row, 0.5 lands on 0.0 and the state runs on until 0.6 takes
    // it to -0.1.
    const ReverseStopCase cases[] = {
        {0.0, {0.1, 0.2}, 0},
        {0.5, {0.3, 0.45, 0.6}, 2},
        {0.5, {0.5, 0.6}, 1}, // exactly at the start: not below it yet
    };
    AnimationClip& clip = MakeClip(0, 1);
    for (const ReverseStopCase& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "from " << c.startTime);
        AnimationState& state = MakeState(&clip, kWrapModeOnce, -1.0f);
        state.SetTime(c.startTime);
        for (size_t i = 0; i < c.updates.size(); ++i)
        {
            // UpdateTime returns true in the update that stops the state, and the state is already
            // disabled by then.
            const bool stopped = state.UpdateTime(c.updates[i], *m_Animation);
            EXPECT_EQ(stopped, i == c.stopsAt) << "update " << i;
            EXPECT_EQ(state.GetEnabled(), i < c.stopsAt) << "update " << i;
            if (stopped)
                break;
        }
        // Stopping rewinds the time to 0 and doesn't leave the -0.1 that was reached.
        EXPECT_EQ(state.GetTime(), 0.0);
    }
}

TEST_F(AnimationStateTest, ReversingTheSpeedSearchesTheNextEventBackwardFromTheCurrentTime)
{
    AnimationClip& clip = MakeClip(0, 1, {{0.2f, "A"}, {0.6f, "B"}});
    AnimationState& state = MakeState(&clip, kWrapModeDefault);
    // Moving to 0.7 fires A at 0.2 and B at 0.6. After the reversal, update 1.1 goes back 0.4 to
    // 0.3 and passes B, and update 1.5 goes back another 0.4 and passes A.
    Advance(state, {0.7});
    state.SetSpeed(-1.0f);
    // The old cursor pointed to the next event going forward, which is wrong for backward play, so
    // a change of sign asks for a new search.
    EXPECT_EQ(state.GetEventCursor(), AnimationState::kEventCursorSearchNeeded);
    Advance(state, {1.1, 1.5});
    EXPECT_EQ(m_Hooks.Functions(), (std::vector<std::string>{"A", "B", "B", "A"}));
}

struct ControlInEventCase
{
    const char* name;
    std::function<void(AnimationState&)> control;
    std::vector<std::string> firedInFirstUpdate;
    bool enabledAfter;
    float wrappedAfter;
};

TEST_F(AnimationStateTest, AControlCalledByAnEventMethodEndsTheFiringAndKeepsItsTime)
{
    // The single update to 0.5 crosses Hit at 0.2 and Next at 0.4. A control that interrupts
    // leaves Next unfired and drops the rest of the step: the state stays where the control or the
    // event put it and doesn't go on to 0.5. The "faster" row still ends at 0.5, so the new speed
    // doesn't stretch the step under way.
    const ControlInEventCase cases[] = {
        {"stop", [](AnimationState& s) { s.Stop(); }, {"Hit"}, false, 0.0f},
        {"set time", [](AnimationState& s) { s.SetTime(0.1); }, {"Hit"}, true, 0.1f},
        // The event's own time, since the speed's sign changed and the time did not.
        {"reverse", [](AnimationState& s) { s.SetSpeed(-1.0f); }, {"Hit"}, true, 0.2f},
        {"pause", [](AnimationState& s) { s.SetSpeed(0.0f); }, {"Hit"}, true, 0.2f},
        // Same sign: nothing interrupts the firing.
        {"faster", [](AnimationState& s) { s.SetSpeed(2.0f); }, {"Hit", "Next"}, true, 0.5f},
    };
    for (const ControlInEventCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        m_Hooks.calls.clear();
        AnimationClip& clip = MakeClip(0, 1, {{0.2f, "Hit"}, {0.4f, "Next"}, {0.9f, "Late"}});
        AnimationState& state = MakeState(&clip, kWrapModeLoop);
        // The action refers to this test's local case table, so it is removed from m_Hooks at the
        // end of the row.
        m_Hooks.actions["Hit"] = [&](Component&, AnimationEvent& e) {
            EXPECT_EQ(e.stateSender, &state);
            c.control(state);
        };
        state.UpdateTime(0.5, *m_Animation);
        EXPECT_EQ(m_Hooks.Functions(), c.firedInFirstUpdate);
        EXPECT_EQ(state.GetEnabled(), c.enabledAfter);
        EXPECT_FLOAT_EQ(state.GetWrappedTime(), c.wrappedAfter);
        m_Hooks.actions.clear();
    }
}

TEST_F(AnimationStateTest, AStateReversedOrPausedAtAnEventDoesNotFireItAgain)
{
    AnimationClip& clip = MakeClip(0, 1, {{0.2f, "Hit"}, {0.6f, "B"}});
    {
        AnimationState& state = MakeState(&clip, kWrapModeDefault);
        m_Hooks.actions["Hit"] = [&](Component&, AnimationEvent&) { state.SetSpeed(-1.0f); };
        // Update 0.5 reaches Hit at 0.2, where the action reverses the state and drops the
        // remaining 0.3. Update 0.6 then goes back 0.1 to 0.1. It sets out from Hit's own time,
        // which must not count as crossing it again.
        Advance(state, {0.5, 0.6});
        EXPECT_EQ(m_Hooks.Functions(), (std::vector<std::string>{"Hit"}));
        EXPECT_FLOAT_EQ(state.GetWrappedTime(), 0.1f);
        EXPECT_NEAR(state.GetTime(), 0.1, 1e-6);
    }
    m_Hooks.calls.clear();
    {
        AnimationState& state = MakeState(&clip, kWrapModeDefault);
        m_Hooks.actions["Hit"] = [&](Component&, AnimationEvent&) { state.SetSpeed(0.0f); };
        // The state pauses at 0.2, and the update at 0.8 moves only the last update time. After
        // resuming, update 1.3 therefore adds 0.5 and not 1.1, reaching 0.7 and passing B at 0.6.
        Advance(state, {0.5, 0.8});
        EXPECT_EQ(state.GetEventCursor(), AnimationState::kEventCursorPausedAtEvent);
        m_Hooks.actions.clear();
        state.SetSpeed(1.0f);
        // Resuming in the same direction makes the cursor valid at once, without a search from
        // 0.2, where Hit itself lies.
        EXPECT_EQ(state.GetEventCursor(), AnimationState::kEventCursorValid);
        Advance(state, {1.3});
        EXPECT_EQ(m_Hooks.Functions(), (std::vector<std::string>{"Hit", "B"}));
    }
}

TEST_F(AnimationStateTest, APingPongStatePausedAtAnEventOnItsWayBackResumesBackward)
{
    AnimationClip& clip = MakeClip(0, 1, {{0.3f, "Low"}, {0.7f, "High"}});
    AnimationState& state = MakeState(&clip, kWrapModePingPong);
    int highs = 0;
    // High is passed twice, at 0.7 going forward and at time 1.3 coming back; only the second pass
    // pauses the state.
    m_Hooks.actions["High"] = [&](Component&, AnimationEvent&) {
        if (++highs == 2)
            state.SetSpeed(0.0f);
    };
    Advance(state, {0.5, 0.9, 1.2, 1.4});
    ASSERT_EQ(state.GetEventCursor(), AnimationState::kEventCursorPausedAtEvent);
    // At the event, in the backward repetition being played.
    EXPECT_FLOAT_EQ(state.GetWrappedTime(), 0.7f);
    // Position 0.7 belongs to both time 0.7 and time 1.3 (2 - 0.7). The time must stay at 1.3, or
    // the state would resume forward.
    EXPECT_NEAR(state.GetTime(), 1.3, 1e-6);
    state.SetSpeed(1.0f);
    // From 1.3, the steps of 0.2 and 0.3 lead to times 1.5 and 1.8, that is positions 0.5 and 0.2,
    // so Low at 0.3 fires on the way down.
    Advance(state, {1.6, 1.9});
    EXPECT_EQ(m_Hooks.Functions(), (std::vector<std::string>{"Low", "High", "High", "Low"}));
    EXPECT_NEAR(state.GetWrappedTime(), 0.2f, 1e-5);
}

struct FadeCase
{
    float weight, target, length, delta;
    float expectedWeight;
    bool fadingAfter;
};

TEST_F(AnimationStateTest, AFadeStepMovesByItsSpeedAndEndsAtTheTarget)
{
    // The fade speed is the distance to the target divided by the length. From 1 to 0 over 0.5 it
    // is 2 a second, so a delta of 0.25 gives 0.5 and a delta of 0.5 reaches 0. A step that would
    // pass the target lands on it and ends the fade.
    const FadeCase cases[] = {
        {0, 1, 0, 0.001f, 1, false},     // length 0: at the next step
        {0, 1, 0.0005f, 0.001f, 1, false},
        {0, 1, 1, 0.25f, 0.25f, true},
        {1, 0, 0.5f, 0.25f, 0.5f, true},
        {1, 0, 0.5f, 0.5f, 0, false},
        {0.5f, 0.5f, 2, 0.01f, 0.5f, false}, // no change to make: the fastest speed
    };
    AnimationClip& clip = MakeClip(0, 1);
    for (const FadeCase& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.weight << " -> " << c.target << " over " << c.length);
        AnimationState& state = MakeState(&clip, kWrapModeLoop);
        state.SetWeightImmediate(c.weight);
        state.SetupFade(c.target, c.length, false);
        EXPECT_TRUE(state.IsFading());
        EXPECT_FALSE(state.UpdateTime(c.delta, *m_Animation));
        EXPECT_FLOAT_EQ(state.GetWeight(), c.expectedWeight);
        EXPECT_EQ(state.IsFading(), c.fadingAfter);
        // Reaching weight 0 doesn't disable the state, because these fades were set up with false
        // as the last argument.
        EXPECT_TRUE(state.GetEnabled());
    }
}

TEST_F(AnimationStateTest, AFasterFadeTowardsTheSameTargetKeepsItsSpeedAndAStoppingFadeStops)
{
    AnimationClip& clip = MakeClip(0, 1);
    AnimationState& state = MakeState(&clip, kWrapModeLoop);
    state.SetWeightImmediate(0.0f);
    // From 0 to 1 in 0.1 gives speed 10. The second call would give 1 and is ignored, as its
    // target is the same and it is slower. The third has a new target, so its lower speed of 0.5
    // replaces the 10.
    state.SetupFade(1.0f, 0.1f, false);
    EXPECT_FLOAT_EQ(state.GetFadeSpeed(), 10.0f);
    state.SetupFade(1.0f, 1.0f, false);
    EXPECT_FLOAT_EQ(state.GetFadeSpeed(), 10.0f);
    state.SetupFade(0.5f, 1.0f, true);
    EXPECT_FLOAT_EQ(state.GetFadeSpeed(), 0.5f);
    // 1.5 at speed 0.5 would move the weight by 0.75, so it lands on the target 0.5 and the
    // stopping fade ends the state. The loop's position at that moment, 1.5 wrapped to 0.5, is
    // kept as the stopped wrapped time.
    EXPECT_TRUE(state.UpdateTime(1.5, *m_Animation));
    EXPECT_FALSE(state.GetEnabled());
    EXPECT_FLOAT_EQ(state.GetWeight(), 0.5f);
    EXPECT_FLOAT_EQ(state.GetStoppedWrappedTime(), 0.5f);
}

TEST_F(AnimationStateTest, TheAutomaticFadeOutMovesByTheOvershootThenByTheDelta)
{
    AnimationClip& clip = MakeClip(0, 1);
    AnimationState& state = MakeState(&clip, kWrapModeOnce);
    // On a clip of length 1 the fade-out starts at 1 - 0.5 = 0.5 and runs at 1 / 0.5 = 2 a second.
    // The update at 0.6 takes off 0.2 twice, giving 0.6; the one at 0.8 takes off only its delta,
    // 0.4, giving 0.2.
    state.SetAutoFadeOutLength(0.5f);
    const struct
    {
        double now;
        float weight;
        bool stopped;
    } steps[] = {
        {0.5, 1.0f, false},  // at the fade-out's start: no overshoot yet
        {0.6, 0.6f, false},  // 0.1 of overshoot, then 0.1 of delta, at -2 a second
        {0.8, 0.2f, false},
        {1.0, 0.0f, true},
    };
    for (const auto& s : steps)
    {
        SCOPED_TRACE(s.now);
        EXPECT_EQ(state.UpdateTime(s.now, *m_Animation), s.stopped);
        EXPECT_NEAR(state.GetWeight(), s.weight, 1e-5f);
    }
    EXPECT_FALSE(state.GetEnabled());
    EXPECT_FLOAT_EQ(state.GetStoppedWrappedTime(), 1.0f);
}

TEST_F(AnimationStateTest, AnUnknownWrapModeReportsOnEveryMovingUpdateAndFiresNothing)
{
    for (int mode : {3, 16})
    {
        SCOPED_TRACE(mode);
        m_Hooks.calls.clear();
        AnimationClip& clip = MakeClip(0, 1, {{0.5f, "Mid"}});
        AnimationState& state = MakeState(&clip, mode);
        LogCapture log;
        // The second update repeats 0.75 and so moves nothing, which is why three updates give two
        // errors. The time passes through unwrapped to 1.5, and Mid stays silent although it was
        // crossed.
        Advance(state, {0.75, 0.75, 1.5});
        EXPECT_EQ(Errors(log), (std::vector<std::string>{"Unknown wrapMode", "Unknown wrapMode"}));
        EXPECT_FLOAT_EQ(state.GetWrappedTime(), 1.5f);
        EXPECT_TRUE(m_Hooks.calls.empty());
        EXPECT_TRUE(state.GetEnabled());
    }
}

TEST_F(AnimationStateTest, AZeroLengthClipLoopsWithoutNaNAndFiresItsEventOnce)
{
    for (int mode : {kWrapModeLoop, kWrapModePingPong})
    {
        SCOPED_TRACE(mode);
        m_Hooks.calls.clear();
        // With start equal to stop, a plain remainder by the length would divide by zero and give
        // NaN. The exact comparison in the loop catches that too, since NaN equals nothing.
        AnimationClip& clip = MakeClip(2.5f, 2.5f, {{2.5f, "Only"}});
        AnimationState& state = MakeState(&clip, mode);
        for (double t : {0.5, 1.0, 3.0, 7.5})
        {
            state.UpdateTime(t, *m_Animation);
            EXPECT_EQ(state.GetWrappedTime(), 2.5f) << t;
        }
        EXPECT_EQ(m_Hooks.Functions(), (std::vector<std::string>{"Only"}));
        state.SetSpeed(-1.0f);
        Advance(state, {8.0});
        EXPECT_FALSE(std::isnan(state.GetWrappedTime()));
    }
}

TEST_F(AnimationStateTest, AnEventAddedDuringACallJoinsTheListAfterTheFiring)
{
    AnimationClip& clip = MakeClip(0, 1, {{0.2f, "Add"}, {0.6f, "Later"}});
    AnimationState& state = MakeState(&clip, kWrapModeLoop);
    // Additions made during a firing wait until it ends, so the list still has 2 records here and
    // 4 after the update. If it grew at once, the event reference passed to this method could
    // dangle.
    m_Hooks.actions["Add"] = [&](Component&, AnimationEvent& event) {
        clip.AddEvent(cliptest::MakeEvent(0.1f, "Early"));
        clip.AddEvent(cliptest::MakeEvent(0.4f, "Inserted"));
        // The fired record stays where it is during its call.
        EXPECT_EQ(event.functionName, "Add");
        EXPECT_EQ(clip.GetEvents().size(), 2u);
    };
    Advance(state, {0.5});
    EXPECT_EQ(clip.GetEvents().size(), 4u);
    EXPECT_TRUE(m_Hooks.calls.back().firingState == &state);
    m_Hooks.actions.clear();
    // Inserted at 0.4 joined when the state was already at 0.5, so it isn't fired late. Later
    // fires at 0.6, and the step to 1.15 wraps to 0.15 and passes Early at 0.1.
    Advance(state, {0.7, 1.15});
    EXPECT_EQ(m_Hooks.Functions(), (std::vector<std::string>{"Add", "Later", "Early"}));
}

TEST_F(AnimationStateTest, AClipChangeRereadsRangeAndEventsAndAsksForARebind)
{
    AnimationClip& clip = MakeClip(0, 1);
    AnimationState& state = MakeState(&clip, kWrapModeOnce);
    // Clears the flags left by setup, so the rebind request checked at the end can only come from
    // the clip change.
    state.ClearDirtyFlags();
    EXPECT_FALSE(state.HasEvents());
    // An event beyond the curves stretches the range from 1 to 2, and the stop time follows
    // without any call on the state.
    clip.AddEvent(cliptest::MakeEvent(2.0f, "Far"));
    EXPECT_TRUE(state.HasEvents());
    EXPECT_EQ(state.GetClipStop(), 2.0f);
    EXPECT_EQ(state.GetStopTime(), 2.0f);
    EXPECT_EQ(state.GetDirtyFlags(), unsigned(AnimationState::kRebindDirtyMask));
}

TEST_F(AnimationStateTest, AStateWhoseClipIsDestroyedKeepsRunningWithoutEvents)
{
    // Without the callback (another user replaced it) the clip's unlinking still tells the state.
    for (bool callback : {true, false})
    {
        SCOPED_TRACE(callback);
        AnimationClip* clip = cliptest::NewClip();
        cliptest::AddPositionX(*clip, "", 0, 0, 1, 1);
        clip->AddEvent(cliptest::MakeEvent(0.5f, "Mid"));
        AnimationState& state = MakeState(clip, kWrapModeLoop);
        AnimationState& other = MakeState(clip, kWrapModeOnce);
        state.ClearDirtyFlags();
        // The callback is static and shared by all clips, so it is put back right after the
        // destruction, before the next pass or another test needs it.
        if (!callback)
            AnimationClip::SetDidModifyClipCallback(nullptr);
        DestroyObjectChecked(clip);
        AnimationClip::SetDidModifyClipCallback(&AnimationState::ClipChangedCallback);
        for (AnimationState* s : {&state, &other})
        {
            EXPECT_EQ(s->GetClip(), nullptr);
            // Only the callback drops the events and asks for a rebind at once. Without it, the
            // state is checked for events only after the updates below.
            if (callback)
            {
                EXPECT_FALSE(s->HasEvents());
                EXPECT_TRUE(s->GetDirtyFlags() & AnimationState::kRebindDirtyMask);
            }
        }
        // The state still loops over the range 0 to 1 that it read earlier: 1.5 wraps to 0.5. Mid,
        // at 0.5, would have fired had the events survived.
        Advance(state, {0.75, 1.5});
        EXPECT_DOUBLE_EQ(state.GetTime(), 1.5);
        EXPECT_FLOAT_EQ(state.GetWrappedTime(), 0.5f);
        EXPECT_FALSE(state.HasEvents());
        EXPECT_TRUE(m_Hooks.calls.empty());
    }
}

TEST_F(AnimationStateTest, EnablingCountsFromNowAndStoppingMarksOnlyEnabledClonesForDestruction)
{
    AnimationClip& clip = MakeClip(0, 1);
    AnimationState state;
    state.Init("s", &clip, 0.0, kWrapModeLoop);
    state.SetEnabled(true);
    EXPECT_EQ(state.GetLastUpdateTime(), GetTimeManager().GetCurTime());
    // A value the clock wouldn't give, so a reset by the second SetEnabled would show.
    state.SetLastUpdateTime(-5.0);
    state.SetEnabled(true); // already enabled: no reset
    EXPECT_EQ(state.GetLastUpdateTime(), -5.0);

    const struct
    {
        bool enabled, destroyWhenStopped, marked;
    } cases[] = {{true, true, true}, {false, true, false}, {true, false, false}};
    for (const auto& c : cases)
    {
        AnimationState clone;
        clone.Init("clone", &clip, 0.0, kWrapModeLoop, true);
        EXPECT_TRUE(clone.IsClone());
        clone.SetDestroyWhenStopped(c.destroyWhenStopped);
        clone.SetEnabled(c.enabled);
        // A time other than 0 lets the last check show that Stop rewinds a disabled clone as well.
        clone.SetTime(0.5);
        clone.Stop();
        EXPECT_EQ(clone.GetShouldDestroy(), c.marked);
        EXPECT_FALSE(clone.GetEnabled());
        EXPECT_EQ(clone.GetTime(), 0.0);
    }
}

TEST_F(AnimationStateTest, DestroyingAStateReleasesItsTwinOnlyWhenItHasOne)
{
    AnimationClip& clip = MakeClip(0, 1);
    {
        AnimationState state;
        state.Init("s", &clip, 0.0, kWrapModeLoop);
        // Any nonzero number will do as a handle here: the hook's record of released handles is
        // all that is checked.
        state.GetManagedTwinHandle() = 0x1234;
    }
    {
        AnimationState state;
        state.Init("t", &clip, 0.0, kWrapModeLoop);
    }
    EXPECT_EQ(m_Hooks.released, (std::vector<uintptr_t>{0x1234}));
    // Both states have left the clip's list on destruction; a leftover entry would point to a dead
    // state when the clip next changes.
    EXPECT_TRUE(clip.GetAnimationStates().IsEmpty());
}
} // namespace
} // namespace animstatetest
