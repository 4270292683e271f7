/*
 * Steps small state machines and checks the state they end up in: which transition starts, how far
 * it has progressed, what time each state has reached and which clip leaves come out with which
 * weights. Conditions are first evaluated directly, through EvaluateConditions; the other cases
 * build a machine with MachineBuilder and drive it with MachineRun::Step. A run carries its memory
 * from one step to the next, so several cases write that memory by hand to begin in the middle of
 * a state or transition. State times and transition progress are normalized, so the expected
 * numbers divide the step by a duration. Parameters live in the builder and have to be set before
 * the step that is to read them.
 */
#include <gtest/gtest.h>
#include <cmath>
#include <limits>
#include <memory>
#include "Runtime/Animator/Evaluation/Tests/StateMachineTestSupport.h"

namespace
{
namespace anim = tavrin::animation;
using smtest::MachineBuilder;
using smtest::MachineRun;

// The expected times are sums and quotients of values such as 0.1f, which have no exact binary
// form, so they are compared within this margin.
constexpr float kTolerance = 1e-5f;

// ---- conditions ----

TEST(StateMachineConditions, ExitTimesFireOncePerCrossing)
{
    // One row is a single step from previous to time, both in normalized state time, where 1.0 is
    // the end of the first loop.
    struct Case
    {
        float exitTime;
        float previous;
        float time;
        bool passed;
        // How far the step went past the crossing, in normalized time. It stays 0 when the
        // condition does not pass.
        float overshoot;
    };
    // An exit time up to 1 counts in every loop: 0.75 is crossed again from 1.7 to 1.8, at 1.75,
    // with 0.05 left over. An exit time above 1 counts once: 1.5 passes from 1.45 to 1.55 but not
    // from 2.45 to 2.55. The start of a step is excluded, so a step that begins exactly on 0.75
    // does not fire a second time. In the last row the step from 0.9 to 1.1 wraps and meets 0.05
    // at 1.05.
    const Case cases[] = {
        {0.75f, 0.7f, 0.8f, true, 0.05f},   {0.75f, 0.8f, 0.9f, false, 0.0f},  {0.75f, 1.7f, 1.8f, true, 0.05f},
        {0.75f, 0.75f, 0.85f, false, 0.0f}, {0.75f, 0.9f, 1.05f, false, 0.0f}, {1.0f, 0.95f, 1.05f, true, 0.05f},
        {1.0f, 1.95f, 2.05f, true, 0.05f},  {1.0f, 0.5f, 0.6f, false, 0.0f},   {1.5f, 1.45f, 1.55f, true, 0.05f},
        {1.5f, 2.45f, 2.55f, false, 0.0f},  {1.5f, 0.45f, 0.55f, false, 0.0f}, {1.5f, 1.5f, 1.6f, false, 0.0f},
        {0.05f, 0.9f, 1.1f, true, 0.05f},
    };
    MachineBuilder builder;
    for (const Case& c : cases)
    {
        anim::TransitionConstant* transition = builder.Transition(1, {builder.ExitTime(c.exitTime)});
        // The environment's values are left unset, because an exit time is judged from the two
        // times alone.
        anim::ConditionEnvironment environment;
        environment.previousTime = c.previous;
        environment.time = c.time;
        anim::ConditionResult result;
        anim::EvaluateConditions(*transition, environment, result, builder.Layout());
        EXPECT_EQ(result.passed, c.passed) << c.exitTime << ": " << c.previous << " -> " << c.time;
        EXPECT_NEAR(result.overshoot, c.overshoot, kTolerance) << c.exitTime << ": " << c.previous << " -> " << c.time;
    }
}

TEST(StateMachineConditions, ParameterModesReadTheirKinds)
{
    enum : UInt32
    {
        kFloat = 1,
        kInt = 2,
        kBool = 3,
        kTrigger = 4,
        // This id is not among the builder's parameters, so conditions that use it find nothing to
        // read.
        kAbsent = 99,
    };
    MachineBuilder builder({{kFloat, kAnimatorValueFloat},
                            {kInt, kAnimatorValueInt},
                            {kBool, kAnimatorValueBool},
                            {kTrigger, kAnimatorValueTrigger}});
    // The trigger is not set, and the table relies on it reading as false.
    builder.SetFloat(kFloat, 0.5f);
    builder.SetInt(kInt, 3);
    builder.SetBool(kBool, true);
    // NaN is unequal to every number, so the not-equal mode passes with it. With the absent
    // parameter it must fail all the same, which shows that the lookup is decided before the
    // comparison counts.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case
    {
        UInt32 mode;
        UInt32 parameter;
        float threshold;
        bool passed;
    };
    // Mode 1 passes on true and mode 2 on false; 3 is strictly greater, 4 strictly less, 6 equal
    // and 7 not equal. Thus 0.5 against 0.5 fails mode 3, and 3 against 3.0 fails mode 4. A
    // parameter of the wrong kind fails instead of being converted: mode 3 on the bool is false
    // even with threshold -1. An absent parameter fails too, also under mode 2, so it is not the
    // same as false. Modes 0 and 8 never pass here.
    const Case cases[] = {
        {1, kBool, 0.0f, true},    {2, kBool, 0.0f, false},   {1, kTrigger, 0.0f, false}, {2, kTrigger, 0.0f, true},
        {3, kFloat, 0.4f, true},   {3, kFloat, 0.5f, false},  {4, kFloat, 0.6f, true},    {3, kInt, 2.5f, true},
        {4, kInt, 3.0f, false},    {3, kBool, -1.0f, false},  {4, kTrigger, 1.0f, false}, {6, kInt, 3.0f, true},
        {6, kInt, 2.0f, false},    {7, kInt, 2.0f, true},     {7, kInt, 3.0f, false},     {7, kInt, nan, true},
        {1, kAbsent, 0.0f, false}, {2, kAbsent, 0.0f, false}, {3, kAbsent, -1.0f, false}, {7, kAbsent, nan, false},
        {0, kBool, 0.0f, false},   {8, kBool, 0.0f, false},
    };
    for (const Case& c : cases)
    {
        anim::TransitionConstant* transition = builder.Transition(1, {builder.Condition(c.mode, c.parameter, c.threshold)});
        anim::ConditionEnvironment environment;
        environment.values = builder.Values();
        anim::ConditionResult result;
        anim::EvaluateConditions(*transition, environment, result, builder.Layout());
        EXPECT_EQ(result.passed, c.passed) << "mode " << c.mode << " parameter " << c.parameter;
    }

    // All conditions must hold; none at all never passes.
    struct Listing
    {
        std::vector<anim::ConditionConstant*> conditions;
        bool passed;
    };
    // With the bool true and the int at 3, the third row fails only its second condition and the
    // fourth only its first, so neither position can be skipped.
    const Listing listings[] = {
        {{}, false},
        {{builder.Condition(1, kBool), builder.Condition(6, kInt, 3.0f)}, true},
        {{builder.Condition(1, kBool), builder.Condition(6, kInt, 4.0f)}, false},
        {{builder.Condition(2, kBool), builder.Condition(6, kInt, 3.0f)}, false},
    };
    for (const Listing& listing : listings)
    {
        anim::ConditionEnvironment environment;
        environment.values = builder.Values();
        anim::ConditionResult result;
        anim::EvaluateConditions(*builder.Transition(1, listing.conditions), environment, result, builder.Layout());
        EXPECT_EQ(result.passed, listing.passed) << listing.conditions.size();
    }
}

// ---- exit times through the step ----

TEST(StateMachineStep, ExitTimeStartsTheTransitionWithItsOvershoot)
{
    MachineBuilder builder;
    anim::StateMachineConstant* machine = builder.Machine(
        {builder.State(1, {builder.ClipTree(1)}, {builder.Transition(1, {builder.ExitTime(0.75f)}, 0.25f)}),
         builder.State(2, {builder.ClipTree(2)})});
    MachineRun run(builder, *machine);
    // Seven steps of 0.1 s bring the one-second clip to 0.7, still short of the exit time.
    for (int i = 0; i < 7; ++i)
    {
        run.Step(0.1f);
        ASSERT_FALSE(run.memory->m_InTransition) << "step " << i;
    }
    run.Step(0.1f); // 0.7 -> 0.8
    ASSERT_TRUE(run.memory->m_InTransition);
    EXPECT_EQ(run.memory->m_NextStateIndex, 1u);
    // For a state's own transition the id is its index in the state's list.
    EXPECT_EQ(run.memory->m_TransitionId, 0u);
    // The step advances 0.1 and passes the exit time by 0.05. The progress is the advance less the
    // overshoot, over the duration: (0.1 - 0.05) / 0.25 = 0.2. Both parts of the step are 0.05
    // here; the next case uses numbers that tell them apart.
    EXPECT_NEAR(run.memory->m_TransitionTime, 0.2f, kTolerance);
    EXPECT_NEAR(run.output->blendFactor, 0.2f, kTolerance);
    EXPECT_NEAR(run.output->next.time, 0.05f, kTolerance); // the overshoot carried into the next state
    EXPECT_EQ(run.output->next.motionSets[0].count, 1u);
    // Leaf indices count through the clip entries of the whole machine. The first state owns entry
    // 0, so the second state's clip is entry 1.
    EXPECT_EQ(run.output->next.motionSets[0].leafIndices[0], 1u);
    EXPECT_FALSE(run.memory->m_InInterruptedTransition);
}

TEST(StateMachineStep, TransitionOffsetAndOvershootStartTheNextState)
{
    MachineBuilder builder;
    // Different clip lengths make the conversion visible: the same number of seconds is a
    // different normalized time in each state.
    builder.SetClipLength(1, 2.0f);
    builder.SetClipLength(2, 4.0f);
    MachineBuilder::TransitionSettings settings;
    settings.duration = 0.5f;
    settings.offset = 0.2f;
    anim::StateMachineConstant* machine = builder.Machine(
        {builder.State(1, {builder.ClipTree(1)}, {builder.Transition(1, {builder.ExitTime(0.6f)}, settings)}),
         builder.State(2, {builder.ClipTree(2)})});
    MachineRun run(builder, *machine);
    // The time is written by hand to lie before the exit time of 0.6, so that a single step
    // crosses it.
    run.memory->m_CurrentStatePreviousTime = 0.45f;
    run.Step(0.5f); // 0.45 -> 0.7 in a 2-second state: overshoot 0.1
    ASSERT_TRUE(run.memory->m_InTransition);
    // The overshoot of 0.1 in a 2-second state is 0.2 s, which is 0.05 of the 4-second state.
    // Added to the offset of 0.2, it gives 0.25.
    EXPECT_NEAR(run.output->next.time, 0.2f + 0.1f * 2.0f / 4.0f, kTolerance);
    // The previous time lies one full step behind: 0.5 s of 4 s is 0.125, so it is 0.25 - 0.125 =
    // 0.125.
    EXPECT_NEAR(run.output->next.previousTime, 0.25f - 0.5f / 4.0f, kTolerance);
    // The step advanced the current state by 0.25 and 0.1 of that was overshoot, so the progress
    // is 0.15 / 0.5 = 0.3.
    EXPECT_NEAR(run.memory->m_TransitionTime, (0.25f - 0.1f) / 0.5f, kTolerance);
    EXPECT_NEAR(run.memory->m_NextStateDuration, 4.0f, kTolerance);
    // A transition that starts from its conditions leaves the goto request untouched: no active
    // flag is raised and its time offset stays 0.
    EXPECT_FALSE(run.memory->m_ActiveGotoState);
    EXPECT_EQ(run.request.timeOffset, 0.0f);

    run.Step(0.5f); // no overshoot any more: the next state runs on from where it started
    EXPECT_NEAR(run.output->next.time, 0.25f + 0.5f / 4.0f, kTolerance);
}

TEST(StateMachineStep, TransitionWithoutPositiveDurationCompletesInItsStep)
{
    // NaN belongs in this list because it compares false with everything. It is not positive, and
    // it must not leave a transition running whose progress is NaN.
    for (float duration : {0.0f, -0.5f, std::numeric_limits<float>::quiet_NaN()})
    {
        MachineBuilder builder({{7, kAnimatorValueBool}});
        builder.SetBool(7, true);
        anim::StateMachineConstant* machine = builder.Machine(
            {builder.State(1, {builder.ClipTree(1)}, {builder.Transition(1, {builder.Condition(1, 7)}, duration)}),
             builder.State(2, {builder.ClipTree(2)})});
        MachineRun run(builder, *machine);
        run.Step(0.1f);
        EXPECT_FALSE(run.memory->m_InTransition) << duration;
        EXPECT_EQ(run.memory->m_CurrentStateIndex, 1u) << duration;
        // The memory has already moved to state 1, but the output of this step still describes a
        // blend, now wholly on the next state. Whoever reads the output therefore has to use its
        // next part here.
        EXPECT_EQ(run.output->blendFactor, 1.0f) << duration;
        EXPECT_EQ(run.output->next.motionSets[0].count, 1u) << duration;
        // The time the next state reached becomes the starting time of the new current state, so
        // playback goes on without a jump.
        EXPECT_NEAR(run.memory->m_CurrentStatePreviousTime, run.output->next.time, kTolerance) << duration;
        EXPECT_EQ(run.memory->m_TransitionId, 0u) << duration;
    }
}

// ---- interruptions ----

// State 0 has four transitions (to states 1..4), the machine six any-state
// transitions; each is enabled by a bool of its own. A transition is running;
// only the one candidate is enabled.
class StateMachineInterruptions : public ::testing::Test
{
protected:
    // The two ranges, 100 to 103 and 200 to 205, are kept apart so that each transition can be
    // enabled alone.
    static UInt32 OwnBool(UInt32 k) { return 100 + k; }
    static UInt32 AnyBool(UInt32 k) { return 200 + k; }

    // Makes a new builder, machine and run, so it has to come before Running and before any
    // SetBool of the same case. With atomic set, own transition 2 and any-state transition 5 are
    // the atomic ones.
    void Build(bool atomic)
    {
        // The old run was made over the old builder and machine, so it goes before the builder is
        // replaced.
        run.reset();
        std::vector<std::pair<UInt32, UInt32>> parameters;
        for (UInt32 k = 0; k < 4; ++k)
            parameters.push_back({OwnBool(k), kAnimatorValueBool});
        for (UInt32 k = 0; k < 6; ++k)
            parameters.push_back({AnyBool(k), kAnimatorValueBool});
        builder = std::make_unique<MachineBuilder>(parameters);
        MachineBuilder::TransitionSettings settings;
        // The long duration keeps a transition unfinished after a step of 0.1 s, so its id can
        // still be read from the memory.
        settings.duration = 10.0f;
        std::vector<anim::TransitionConstant*> own, any;
        for (UInt32 k = 0; k < 4; ++k)
        {
            // The settings object is shared by all iterations, so the flag is written each time
            // and not only switched on.
            settings.atomic = atomic && k == 2;
            own.push_back(builder->Transition(1 + k, {builder->Condition(1, OwnBool(k))}, settings));
        }
        for (UInt32 k = 0; k < 6; ++k)
        {
            settings.atomic = atomic && k == 5;
            // Six transitions share four destinations: k = 3 leads to state 4, and k = 4 begins
            // again at state 1.
            any.push_back(builder->Transition(1 + k % 4, {builder->Condition(1, AnyBool(k))}, settings));
        }
        std::vector<anim::StateConstant*> states = {builder->State(10, {builder->ClipTree(1)}, own)};
        for (UInt32 s = 1; s <= 4; ++s)
            states.push_back(builder->State(10 + s, {builder->ClipTree(1 + s)}));
        machine = builder->Machine(states, any);
        run = std::make_unique<MachineRun>(*builder, *machine);
    }
    // Puts the memory in the middle of a transition without stepping to it. The next state is 1
    // whatever id is passed, so an id that stands for another destination still gets valid
    // indices. A progress of 0.1 over 10 s leaves the transition far from its end.
    void Running(UInt32 transitionId)
    {
        run->memory->m_InTransition = true;
        run->memory->m_TransitionId = transitionId;
        run->memory->m_NextStateIndex = 1;
        run->memory->m_TransitionDuration = 10.0f;
        run->memory->m_TransitionTime = 0.1f;
    }

    // Members are destroyed in reverse order of declaration. The run therefore goes before the
    // builder it was made over, and this order should be kept.
    std::unique_ptr<MachineBuilder> builder;
    anim::StateMachineConstant* machine = nullptr;
    std::unique_ptr<MachineRun> run;
};

TEST_F(StateMachineInterruptions, OnlyHigherPriorityTransitionsInterrupt)
{
    // Any-state transitions have ids from this base upwards, which keeps them apart from own
    // transitions, whose ids are plain indices.
    const UInt32 kAny = anim::kAnyStateTransitionIdBase;
    struct Case
    {
        UInt32 running;
        UInt32 candidate; // a transition id
        bool interrupts;
    };
    // Position in the list is priority. Against own transition 2, the earlier 0 and 1 interrupt, 3
    // does not, and 2 does not interrupt itself. Any-state transitions rank above all own ones:
    // even the last of them interrupts 2, while own transition 0 cannot interrupt any of them.
    const Case cases[] = {
        {2, 0, true},          {2, 1, true},          {2, 2, false},         {2, 3, false},
        {2, kAny + 0, true},   {2, kAny + 5, true},   {kAny + 5, kAny + 0, true}, {kAny + 5, kAny + 4, true},
        {kAny + 5, kAny + 5, false}, {kAny + 5, 0, false}, {kAny + 0, 0, false},
    };
    for (const Case& c : cases)
    {
        Build(false);
        Running(c.running);
        // Turns the candidate's id back into the bool that enables it. Nothing else is enabled, so
        // a change of id can only come from the candidate.
        builder->SetBool(c.candidate < kAny ? OwnBool(c.candidate) : AnyBool(c.candidate - kAny), true);
        run->Step(0.1f);
        ASSERT_TRUE(run->memory->m_InTransition) << c.running << " by " << c.candidate;
        EXPECT_EQ(run->memory->m_TransitionId, c.interrupts ? c.candidate : c.running) << c.running << " by " << c.candidate;
        EXPECT_EQ(run->memory->m_InInterruptedTransition, c.interrupts) << c.running << " by " << c.candidate;
        if (c.interrupts)
        {
            // The interrupting transition starts its own progress: 0.1 / 10 = 0.01, not a
            // continuation of the 0.1 written by Running.
            EXPECT_NEAR(run->memory->m_TransitionTime, 0.1f / 10.0f, kTolerance) << c.running << " by " << c.candidate;
        }
    }
}

TEST_F(StateMachineInterruptions, AnyStateTransitionsComeFirst)
{
    Build(false);
    builder->SetBool(OwnBool(0), true);
    builder->SetBool(AnyBool(3), true);
    run->Step(0.1f);
    // Both kinds are enabled at once. The any-state transition wins although it is fourth in its
    // list and the own one is first.
    EXPECT_EQ(run->memory->m_TransitionId, anim::kAnyStateTransitionIdBase + 3);
    EXPECT_EQ(run->memory->m_NextStateIndex, 4u);
    // Nothing was running before, so this is a plain start and not an interruption.
    EXPECT_FALSE(run->memory->m_InInterruptedTransition);
}

TEST_F(StateMachineInterruptions, AtomicAndGotoTransitionsHoldAgainstTransitionsNotAgainstGotos)
{
    struct Case
    {
        UInt32 running;
        bool gotoRequest;
        UInt32 expected;
    };
    const UInt32 kAny = anim::kAnyStateTransitionIdBase;
    const Case cases[] = {
        {2, false, 2},                              // atomic own transition: its betters wait
        {kAny + 5, false, kAny + 5},                // atomic any-state transition
        {anim::kGotoStateTransitionId, false, anim::kGotoStateTransitionId},
        {2, true, anim::kGotoStateTransitionId},    // a found goto state interrupts anything
    };
    for (const Case& c : cases)
    {
        Build(true);
        Running(c.running);
        // Own transition 0 and any-state transition 0 are enabled in every row. Without the atomic
        // flag one of them would interrupt transition 2 or 5, so an unchanged id shows that the
        // running transition held.
        builder->SetBool(OwnBool(0), true);
        builder->SetBool(AnyBool(0), true);
        if (c.gotoRequest)
            run->Goto(13, 0.0f, 0.5f, 0.0f);
        run->Step(0.1f);
        EXPECT_EQ(run->memory->m_TransitionId, c.expected) << c.running;
        EXPECT_EQ(run->memory->m_InInterruptedTransition, c.gotoRequest) << c.running;
        if (c.gotoRequest)
        {
            // The states are named 10 to 14 by index, so the request for 13 leads to state 3.
            EXPECT_EQ(run->memory->m_NextStateIndex, 3u);
        }
    }
}

// ---- self transitions ----

TEST(StateMachineStep, SelfTransitionsNeedTheirFlag)
{
    struct Case
    {
        bool anyState;
        bool canTransitionToSelf;
        // Adds a second transition, to state 1, behind the self transition.
        bool withLaterTransition;
        bool inTransition;
        UInt32 transitionId;
        UInt32 nextState;
    };
    const UInt32 kAny = anim::kAnyStateTransitionIdBase;
    const Case cases[] = {
        {false, false, false, false, 0, 0},
        {false, true, false, true, 0, 0},
        {true, false, false, false, 0, 0},
        {true, true, false, true, kAny, 0},
        {true, false, true, true, 0, 1}, // the ignored one does not stop the search
    };
    for (const Case& c : cases)
    {
        MachineBuilder builder({{7, kAnimatorValueBool}});
        builder.SetBool(7, true);
        MachineBuilder::TransitionSettings settings;
        settings.duration = 0.5f;
        settings.canTransitionToSelf = c.canTransitionToSelf;
        // The destination is state 0, the state the machine starts in, so this transition leads
        // back to itself in every row.
        anim::TransitionConstant* self = builder.Transition(0, {builder.Condition(1, 7)}, settings);
        std::vector<anim::TransitionConstant*> own, any;
        (c.anyState ? any : own).push_back(self);
        // The self transition is in the any-state list in the row that uses this, so the added one
        // is the first own transition and has id 0.
        if (c.withLaterTransition)
            own.push_back(builder.Transition(1, {builder.Condition(1, 7)}, 0.5f));
        anim::StateMachineConstant* machine =
            builder.Machine({builder.State(1, {builder.ClipTree(1)}, own), builder.State(2, {builder.ClipTree(2)})}, any);
        MachineRun run(builder, *machine);
        run.Step(0.1f);
        EXPECT_EQ(run.memory->m_InTransition, c.inTransition) << c.anyState << c.canTransitionToSelf;
        if (c.inTransition)
        {
            EXPECT_EQ(run.memory->m_TransitionId, c.transitionId) << c.anyState << c.canTransitionToSelf;
            EXPECT_EQ(run.memory->m_NextStateIndex, c.nextState);
        }
    }
}

// ---- goto requests ----

TEST(StateMachineStep, GotoRequestCrossFadesToTheNamedState)
{
    MachineBuilder builder;
    anim::StateMachineConstant* machine =
        builder.Machine({builder.State(0xA0, {builder.ClipTree(1)}), builder.State(0xB0, {builder.ClipTree(2)})});
    MachineRun run(builder, *machine);
    run.Goto(0xB0, 0.3f, 0.5f, 0.1f);
    run.Step(0.1f);
    ASSERT_TRUE(run.memory->m_InTransition);
    EXPECT_EQ(run.memory->m_TransitionId, anim::kGotoStateTransitionId);
    EXPECT_EQ(run.memory->m_NextStateIndex, 1u);
    // The request is used up once its state is found, so the following steps do not start the
    // transition again.
    EXPECT_FALSE(run.memory->m_ActiveGotoState);
    // The progress is the 0.1 given in the request plus this step's 0.1 / 0.5, together 0.3.
    EXPECT_NEAR(run.memory->m_TransitionTime, 0.3f, kTolerance);
    EXPECT_NEAR(run.output->blendFactor, 0.3f, kTolerance);
    EXPECT_NEAR(run.output->next.time, 0.5f, kTolerance);
    EXPECT_NEAR(run.memory->m_TransitionOffset, 0.3f, kTolerance);

    anim::StateMachineTransitionInfo transition;
    ASSERT_TRUE(anim::GetTransitionInfo(*machine, *run.memory, transition));
    // A goto transition has no transition constant behind it, so there is no name to report.
    EXPECT_EQ(transition.nameID, 0u);
    EXPECT_NEAR(transition.normalizedTime, 0.3f, kTolerance);

    // Each step of 0.1 s adds 0.1 / 0.5 = 0.2 to the progress of 0.3.
    const float expected[] = {0.5f, 0.7f, 0.9f};
    for (float progress : expected)
    {
        run.Step(0.1f);
        ASSERT_TRUE(run.memory->m_InTransition);
        EXPECT_NEAR(run.memory->m_TransitionTime, progress, kTolerance);
    }
    // This step would bring the progress to 1.1, so the transition completes and the blend factor
    // is held at 1.
    run.Step(0.1f);
    EXPECT_FALSE(run.memory->m_InTransition);
    EXPECT_EQ(run.memory->m_CurrentStateIndex, 1u);
    EXPECT_EQ(run.output->blendFactor, 1.0f);
    // The next state stood at 0.5 after the first step and has run four more of 0.1. It keeps that
    // time when it becomes the current state.
    EXPECT_NEAR(run.memory->m_CurrentStatePreviousTime, 0.9f, kTolerance);
}

TEST(StateMachineStep, GotoRequestFindsStatesByPathAndWaitsForAnUnknownOne)
{
    MachineBuilder builder;
    MachineBuilder::StateSettings settings;
    // The path is set apart from the name, so that the second request can match by path only.
    settings.pathID = 0xC0C0;
    anim::StateMachineConstant* machine =
        builder.Machine({builder.State(0xA0, {builder.ClipTree(1)}), builder.State(0xB0, {builder.ClipTree(2)}, {}, settings)});
    MachineRun run(builder, *machine);
    // No state has this id. The request stays active and the current state plays on, so an unknown
    // id neither stops the machine nor clears itself.
    run.Goto(0xDEAD, 0.0f, 0.5f, 0.0f);
    run.Step(0.1f);
    EXPECT_FALSE(run.memory->m_InTransition);
    EXPECT_TRUE(run.memory->m_ActiveGotoState);
    EXPECT_NEAR(run.output->current.time, 0.1f, kTolerance);

    // The new request takes the place of the waiting one and is served in the very next step.
    run.Goto(0xC0C0, 0.0f, 0.5f, 0.0f);
    run.Step(0.1f);
    EXPECT_TRUE(run.memory->m_InTransition);
    EXPECT_EQ(run.memory->m_NextStateIndex, 1u);
    EXPECT_EQ(anim::FindStateByID(*machine, 0xB0), 1);
    // State 0 was built without a path of its own, and the builder then uses the inverted name as
    // the path. The search therefore finds it under ~0xA0.
    EXPECT_EQ(anim::FindStateByID(*machine, ~0xA0u), 0);
    EXPECT_EQ(anim::FindStateByID(*machine, 0xDEAD), -1);
}

// ---- triggers ----

TEST(StateMachineStep, CompletedTransitionClearsItsTriggersOnly)
{
    enum : UInt32
    {
        kTrigger = 10,
        kBool = 11,
    };
    MachineBuilder builder({{kBool, kAnimatorValueBool}, {kTrigger, kAnimatorValueTrigger}});
    // Triggers are set and read through the same bool calls as plain bools; only the declared kind
    // makes the difference at the end.
    builder.SetBool(kTrigger, true);
    builder.SetBool(kBool, true);
    anim::TransitionConstant* transition =
        builder.Transition(1, {builder.Condition(1, kTrigger), builder.Condition(1, kBool)}, 0.2f);
    anim::StateMachineConstant* machine =
        builder.Machine({builder.State(1, {builder.ClipTree(1)}, {transition}), builder.State(2, {builder.ClipTree(2)})});
    MachineRun run(builder, *machine);
    run.Step(0.1f);
    ASSERT_TRUE(run.memory->m_InTransition);
    EXPECT_TRUE(builder.GetBool(kTrigger)); // held while the transition runs
    run.Step(0.1f);
    ASSERT_FALSE(run.memory->m_InTransition);
    EXPECT_EQ(run.memory->m_CurrentStateIndex, 1u);
    // The trigger is cleared on completion and not at the start. The bool was read by the same
    // transition and keeps its value, since clearing goes by kind.
    EXPECT_FALSE(builder.GetBool(kTrigger));
    EXPECT_TRUE(builder.GetBool(kBool));
}

// ---- speeds and times ----

TEST(StateMachineStep, SpeedScalesTimeAndSignFlipsDirection)
{
    const float inf = std::numeric_limits<float>::infinity();
    struct Case
    {
        float speed;
        bool withTree;
        bool reversedLeaf;
        // Set as the motion set's weight for the whole run. At 0 the leaves no longer count
        // towards the state's duration.
        float motionSetWeight;
        float time;     // after three steps of 0.1 s from 0.4
        float duration; // of the state
        bool reverse;
    };
    // Speed 2 halves the duration, so three steps add 0.6 instead of 0.3. A negative speed still
    // moves time forward and shows only in the reverse flag, and a reversed leaf under a negative
    // speed cancels out. Speed 0 gives an infinite duration and the time stays at 0.4; a NaN speed
    // is treated like 0. Without leaves the duration is reported as 0, yet the time advances by
    // the plain step, to 0.7.
    const Case cases[] = {
        {1.0f, true, false, 1.0f, 0.7f, 1.0f, false},
        {2.0f, true, false, 1.0f, 1.0f, 0.5f, false},
        {-1.0f, true, false, 1.0f, 0.7f, 1.0f, true},
        {-1.0f, true, true, 1.0f, 0.7f, 1.0f, false},
        {1.0f, true, true, 1.0f, 0.7f, 1.0f, true},
        {0.0f, true, false, 1.0f, 0.4f, inf, false},
        {0.0f, false, false, 1.0f, 0.4f, inf, false}, // no weighted leaves and speed 0: the time is kept
        {0.0f, true, false, 0.0f, 0.4f, inf, false},
        {1.0f, false, false, 1.0f, 0.7f, 0.0f, false}, // without leaves a step takes the state's unit time
        {std::numeric_limits<float>::quiet_NaN(), true, false, 1.0f, 0.4f, inf, false},
    };
    for (const Case& c : cases)
    {
        MachineBuilder builder({{5, kAnimatorValueFloat}});
        anim::BlendTreeConstant* tree = c.withTree ? builder.Tree1d(5, {0.0f, 1.0f}, {1, 2}) : nullptr;
        // A negative duration marks the leaf as played backwards. Node 0 is the root, so node 1 is
        // the first leaf, the one in use while parameter 5 is at its unset value.
        if (c.reversedLeaf)
            tree->m_NodeArray[1]->m_Duration = -1.0f;
        anim::StateMachineConstant* machine = builder.Machine({builder.State(1, {tree}, {}, c.speed)});
        MachineRun run(builder, *machine);
        run.motionSetWeights[0] = c.motionSetWeight;
        run.memory->m_CurrentStatePreviousTime = 0.4f;
        for (int i = 0; i < 3; ++i)
            run.Step(0.1f);
        EXPECT_NEAR(run.output->current.time, c.time, kTolerance) << c.speed << " " << c.withTree;
        EXPECT_NEAR(run.memory->m_CurrentStatePreviousTime, c.time, kTolerance) << c.speed << " " << c.withTree;
        // Infinity needs its own branch: the difference of two infinities is NaN, which a nearness
        // check would reject.
        if (std::isinf(c.duration))
        {
            EXPECT_TRUE(std::isinf(run.memory->m_CurrentStateDuration)) << c.speed << " " << c.withTree;
        }
        else
        {
            EXPECT_NEAR(run.memory->m_CurrentStateDuration, c.duration, kTolerance) << c.speed << " " << c.withTree;
        }
        const anim::MotionSetLeaves& leaves = run.output->current.motionSets[0];
        // One of the two leaves is active, because the parameter sits on the first threshold. The
        // count stays 1 even in the row with motion set weight 0.
        ASSERT_EQ(leaves.count, c.withTree ? 1u : 0u) << c.speed;
        if (c.withTree)
        {
            EXPECT_EQ(leaves.reverseFlags[0], c.reverse) << c.speed << " " << c.reversedLeaf;
        }
    }
}

TEST(StateMachineStep, StoppedStateLeavesInUnitTime)
{
    MachineBuilder builder({{3, kAnimatorValueBool}});
    builder.SetBool(3, true);
    anim::TransitionConstant* transition = builder.Transition(1, {builder.Condition(anim::kConditionIf, 3)}, 0.25f);
    // Speed 0 makes the first state's duration infinite. Progress measured against it would stay
    // at 0 and the state could never be left, so the step counts in plain seconds: 0.1 / 0.25 =
    // 0.4, then 0.8, then done.
    anim::StateMachineConstant* machine = builder.Machine(
        {builder.State(1, {builder.ClipTree(1)}, {transition}, 0.0f), builder.State(2, {builder.ClipTree(2)})});
    MachineRun run(builder, *machine);
    // Three steps are enough, and the loop ends as soon as the state has changed so that the
    // second state is not stepped further.
    for (int i = 0; i < 3 && run.memory->m_CurrentStateIndex == 0; ++i)
    {
        run.Step(0.1f);
        // A division by the infinite duration could turn the times into NaN or infinity, and those
        // would be carried into every later step.
        EXPECT_TRUE(std::isfinite(run.memory->m_NextStatePreviousTime)) << i;
    }
    EXPECT_EQ(run.memory->m_CurrentStateIndex, 1u);
    EXPECT_FALSE(run.memory->m_InTransition);
    EXPECT_TRUE(std::isfinite(run.memory->m_CurrentStatePreviousTime));
}

TEST(StateMachineStep, LeavesCarryStateFlagsAndTheirOwnClipEntries)
{
    MachineBuilder builder({{5, kAnimatorValueFloat}});
    builder.SetFloat(5, 0.5f);
    MachineBuilder::StateSettings settings;
    settings.mirror = true;
    settings.cycleOffset = 0.25f;
    // Both leaves use the same clip id but must keep separate entries, since their flags and
    // offsets differ.
    anim::BlendTreeConstant* tree = builder.Tree1d(5, {0.0f, 1.0f}, {7, 7}); // one clip twice
    tree->m_NodeArray[2]->m_Mirror = true;
    tree->m_NodeArray[2]->m_CycleOffset = 0.5f;
    // The machine starts in its second state, so that the leaf indices do not begin at 0.
    anim::StateMachineConstant* machine =
        builder.Machine({builder.State(1, {builder.ClipTree(3)}), builder.State(2, {tree}, {}, settings)}, {}, 1);
    MachineRun run(builder, *machine);
    run.Step(0.1f);
    const anim::MotionSetLeaves& leaves = run.output->current.motionSets[0];
    ASSERT_EQ(leaves.count, 2u);
    // State 1 owns clip entry 0; this state's leaves are entries 1 and 2.
    EXPECT_EQ(leaves.leafIndices[0], 1u);
    EXPECT_EQ(leaves.leafIndices[1], 2u);
    // The parameter is 0.5, halfway between the thresholds 0 and 1, so each leaf gets half the
    // weight.
    EXPECT_FLOAT_EQ(leaves.weights[0], 0.5f);
    EXPECT_FLOAT_EQ(leaves.weights[1], 0.5f);
    // The state is mirrored and the first leaf is not, so the result is mirrored. The second leaf
    // has its own mirror flag, and the two cancel out.
    EXPECT_TRUE(leaves.mirrorFlags[0]);
    EXPECT_FALSE(leaves.mirrorFlags[1]);
    EXPECT_FLOAT_EQ(leaves.cycleOffsets[0], 0.25f);
    // The cycle offsets of state and leaf add up: 0.25 + 0.5 = 0.75.
    EXPECT_FLOAT_EQ(leaves.cycleOffsets[1], 0.75f);
}

TEST(StateMachineStep, HigherMotionSetsOverrideTheDuration)
{
    struct Case
    {
        float weights[2];
        float duration;
    };
    // A higher set blends its duration over that of the set below, by its weight. At 0.5 the clips
    // of 2 s and 4 s give 3 s, and at weight 1 the lower set no longer matters. The durations are
    // not added up or averaged over the sum of the weights.
    const Case cases[] = {
        {{1.0f, 0.0f}, 2.0f},
        {{1.0f, 0.5f}, 0.5f * 2.0f + 0.5f * 4.0f},
        {{1.0f, 1.0f}, 4.0f},
    };
    for (const Case& c : cases)
    {
        MachineBuilder builder;
        builder.SetClipLength(1, 2.0f);
        builder.SetClipLength(2, 4.0f);
        anim::StateMachineConstant* machine =
            builder.Machine({builder.State(1, {builder.ClipTree(1), builder.ClipTree(2)})}, {}, 0, 2);
        MachineRun run(builder, *machine);
        run.motionSetWeights = {c.weights[0], c.weights[1]};
        run.Step(0.1f);
        EXPECT_NEAR(run.memory->m_CurrentStateDuration, c.duration, kTolerance) << c.weights[1];
        // The blended duration also drives the time: at 3 s, a step of 0.1 s advances the state by
        // 0.1 / 3.
        EXPECT_NEAR(run.output->current.time, 0.1f / c.duration, kTolerance) << c.weights[1];
    }
}

TEST(StateMachineStep, MotionSetAutoWeightsFollowTheBlend)
{
    struct Case
    {
        // Tells which side of the transition has a tree in motion set 1. The other side has one
        // only in set 0.
        bool currentHasSecondSet;
        float secondSetWeight; // at blend factor 0.25
    };
    // The second set counts only as far as the state that fills it is visible: 1 - 0.25 = 0.75
    // when it belongs to the state being left, 0.25 when it belongs to the one being entered.
    for (const Case& c : {Case{true, 0.75f}, Case{false, 0.25f}})
    {
        MachineBuilder builder({{7, kAnimatorValueBool}});
        builder.SetBool(7, true);
        std::vector<anim::BlendTreeConstant*> both = {builder.ClipTree(1), builder.ClipTree(2)};
        std::vector<anim::BlendTreeConstant*> first = {builder.ClipTree(3), nullptr};
        anim::TransitionConstant* transition = builder.Transition(1, {builder.Condition(1, 7)}, 0.4f);
        anim::StateMachineConstant* machine = builder.Machine(
            {builder.State(1, c.currentHasSecondSet ? both : first, {transition}),
             builder.State(2, c.currentHasSecondSet ? first : both)},
            {}, 0, 2);
        MachineRun run(builder, *machine);
        run.Step(0.1f);
        // The expected weights hold at this blend factor only: 0.1 / 0.4 = 0.25.
        ASSERT_NEAR(run.output->blendFactor, 0.25f, kTolerance);
        // Both states have a tree in set 0, so the two shares add up to 1 throughout the blend.
        EXPECT_FLOAT_EQ(run.memory->m_MotionSetAutoWeightArray[0], 1.0f);
        EXPECT_NEAR(run.memory->m_MotionSetAutoWeightArray[1], c.secondSetWeight, kTolerance);
    }
}

// ---- degenerate machines ----

TEST(StateMachineStep, MachineWithoutStatesOnlyClearsItsWeights)
{
    MachineBuilder builder;
    anim::StateMachineConstant* machine = builder.Machine({}, {}, 0, 2);
    MachineRun run(builder, *machine);
    // Values other than 0 are written first, so that the zeros below show that the step wrote
    // them.
    run.memory->m_MotionSetAutoWeightArray[0] = 0.7f;
    run.memory->m_MotionSetAutoWeightArray[1] = 0.7f;
    run.Step(0.1f);
    EXPECT_EQ(run.memory->m_MotionSetAutoWeightArray[0], 0.0f);
    EXPECT_EQ(run.memory->m_MotionSetAutoWeightArray[1], 0.0f);
    EXPECT_EQ(run.output->blendFactor, 0.0f);
    EXPECT_FALSE(run.memory->m_InTransition);
    anim::StateMachineStateInfo info;
    // Without states there is no current state to describe, and the query returns false.
    EXPECT_FALSE(anim::GetCurrentStateInfo(*machine, *run.memory, info));
}

TEST(StateMachineStep, OutOfRangeIndicesAreNotFollowed)
{
    MachineBuilder builder({{7, kAnimatorValueBool}});
    builder.SetBool(7, true);
    // The transition's condition holds throughout, so only its destination, 5 in a machine of two
    // states, keeps it from starting.
    anim::StateMachineConstant* machine = builder.Machine(
        {builder.State(1, {builder.ClipTree(1)}, {builder.Transition(5, {builder.Condition(1, 7)}, 0.5f)}),
         builder.State(2, {builder.ClipTree(2)})});
    {
        MachineRun run(builder, *machine);
        run.Step(0.1f); // destination 5 of two states
        EXPECT_FALSE(run.memory->m_InTransition);
    }
    {
        MachineRun run(builder, *machine);
        // With a current state that does not exist, the step plays nothing and clears the motion
        // set weight written below.
        run.memory->m_CurrentStateIndex = 9;
        run.memory->m_MotionSetAutoWeightArray[0] = 1.0f;
        run.Step(0.1f);
        EXPECT_EQ(run.memory->m_MotionSetAutoWeightArray[0], 0.0f);
    }
    {
        MachineRun run(builder, *machine);
        run.memory->m_InTransition = true;
        // The id lies beyond the single transition of state 0, and the next state does not exist
        // either. The step must end this transition and stay in state 0 instead of completing into
        // index 9.
        run.memory->m_TransitionId = 12000;
        run.memory->m_NextStateIndex = 9;
        run.memory->m_TransitionDuration = 1.0f;
        run.Step(0.1f);
        EXPECT_FALSE(run.memory->m_InTransition);
        EXPECT_EQ(run.memory->m_CurrentStateIndex, 0u);
    }
}

// ---- queries ----

TEST(StateMachineQueries, StateAndTransitionInfoDescribeTheLastStep)
{
    MachineBuilder builder({{7, kAnimatorValueBool}});
    builder.SetClipLength(1, 2.0f);
    MachineBuilder::StateSettings settings;
    // At half speed the 2-second clip takes 4 s, which is the length the query must report.
    settings.speed = 0.5f;
    settings.tagID = 0x7A6;
    settings.loop = false;
    MachineBuilder::TransitionSettings transitionSettings;
    transitionSettings.duration = 0.5f;
    transitionSettings.id = 0x1D;
    transitionSettings.userID = 0x2D;
    anim::TransitionConstant* transition = builder.Transition(1, {builder.Condition(1, 7)}, transitionSettings);
    anim::StateMachineConstant* machine = builder.Machine(
        {builder.State(0xA0, {builder.ClipTree(1)}, {transition}, settings), builder.State(0xB0, {builder.ClipTree(2)})});
    MachineRun run(builder, *machine);
    run.Step(0.4f);

    anim::StateMachineStateInfo info;
    ASSERT_TRUE(anim::GetCurrentStateInfo(*machine, *run.memory, info));
    EXPECT_EQ(info.nameID, 0xA0u);
    // No path was set, so it is the inverted name here as well.
    EXPECT_EQ(info.pathID, ~0xA0u);
    EXPECT_EQ(info.tagID, 0x7A6u);
    // 0.4 s of a 4-second state is 0.1.
    EXPECT_NEAR(info.normalizedTime, 0.1f, kTolerance);
    EXPECT_NEAR(info.length, 4.0f, kTolerance);
    EXPECT_FALSE(info.loop);
    EXPECT_FALSE(anim::IsStateMachineInTransition(*run.memory));
    // Outside a transition there is no next state, and the query says so by returning false.
    EXPECT_FALSE(anim::GetNextStateInfo(*machine, *run.memory, info));
    anim::StateMachineTransitionInfo transitionInfo;
    EXPECT_FALSE(anim::GetTransitionInfo(*machine, *run.memory, transitionInfo));

    builder.SetBool(7, true);
    run.Step(0.4f);
    EXPECT_TRUE(anim::IsStateMachineInTransition(*run.memory));
    ASSERT_TRUE(anim::GetNextStateInfo(*machine, *run.memory, info));
    EXPECT_EQ(info.nameID, 0xB0u);
    // The second state was built with default settings, which loop, while looping was switched off
    // for the first.
    EXPECT_TRUE(info.loop);
    EXPECT_NEAR(info.length, 1.0f, kTolerance);
    ASSERT_TRUE(anim::GetTransitionInfo(*machine, *run.memory, transitionInfo));
    EXPECT_EQ(transitionInfo.nameID, 0x1Du);
    EXPECT_EQ(transitionInfo.userNameID, 0x2Du);
    // The transition's duration is counted in the normalized time of the state being left. The
    // step of 0.4 s is 0.1 of its 4 s, and 0.1 / 0.5 = 0.2.
    EXPECT_NEAR(transitionInfo.normalizedTime, 0.1f / 0.5f, kTolerance);
}

} // namespace
