/*
 * Checks the Animation component through its public calls: playing, fading, queuing, syncing,
 * culling, and adding or removing clips. Tests build clips in code, attach them to "Root", and
 * either look at the states straight after a call or step the clock and read the local positions
 * of Arm and Hand. Clips hold constant or linear curves, so an expected position follows from time
 * and weight by simple arithmetic. Clips that the component makes itself have to be registered in
 * m_Clips by the test, or TearDown will not destroy them.
 */
#include "Runtime/Animation/Tests/AnimationComponentTestSupport.h"
#include <cmath>
#include <limits>

namespace animcomptest
{
namespace
{
class AnimationComponent : public AnimationComponentTest
{
protected:
    // "walk": Arm at (1, 0, 0), Hand at (0, 1, 0); "run": Arm at (3, 0, 0), Hand at (0, 3, 0); both loop.
    Animation& MakeWalkAndRun()
    {
        // Constant curves take time out of the result: with weights that add up to 1, Arm's x is 1
        // * walk + 3 * run, and Hand's y is the same sum.
        AnimationClip& walk = MakeClip("walk", kWrapModeLoop);
        AddConstantPosition(walk, "Arm", Vector3f(1.0f, 0.0f, 0.0f));
        AddConstantPosition(walk, "Arm/Hand", Vector3f(0.0f, 1.0f, 0.0f));
        AnimationClip& run = MakeClip("run", kWrapModeLoop);
        AddConstantPosition(run, "Arm", Vector3f(3.0f, 0.0f, 0.0f));
        AddConstantPosition(run, "Arm/Hand", Vector3f(0.0f, 3.0f, 0.0f));
        return MakeAnimation({&walk, &run});
    }
};

TEST_F(AnimationComponent, CrossFadeOnTwoLevelsFollowsTheFadeWeights)
{
    Animation& animation = MakeWalkAndRun();
    animation.Play("walk", Animation::kStopSameLayer);
    Step(0.1f);
    ExpectNear(Vector3f(1.0f, 0.0f, 0.0f), Arm().GetLocalPosition(), 1e-4f, "walk alone");
    animation.CrossFade("run", 0.4f, Animation::kStopSameLayer);

    // Each 0.1 s moves run's weight up and walk's down by 0.25.
    struct Row
    {
        float armX;
        float handY;
        bool walkPlaying;
    };
    // After the first 0.1 s the weights are 0.75 and 0.25, so both values are 0.75 * 1 + 0.25 * 3
    // = 1.5; each further quarter adds 0.5.
    const Row rows[] = {
        {1.5f, 1.5f, true},
        {2.0f, 2.0f, true},
        {2.5f, 2.5f, true},
        {3.0f, 3.0f, false}, // walk faded out and stopped: its last sample weighs 0.0001
        {3.0f, 3.0f, false},
    };
    int frame = 0;
    for (const Row& row : rows)
    {
        Step(0.1f);
        const std::string what = "frame " + std::to_string(frame++);
        // The tolerance has to cover the fourth row, where walk's leftover weight of 0.0001 moves
        // the blend by about 0.0002 from 3.
        EXPECT_NEAR(row.armX, Arm().GetLocalPosition().x, 1e-3f) << what;
        EXPECT_NEAR(row.handY, Hand().GetLocalPosition().y, 1e-3f) << what;
        EXPECT_EQ(row.walkPlaying, animation.IsPlaying("walk")) << what;
        EXPECT_TRUE(animation.IsPlaying("run")) << what;
    }
}

TEST_F(AnimationComponent, AStateEndingByItsStopTimeLeavesItsLastFrame)
{
    AnimationClip& once = MakeClip("once", kWrapModeOnce);
    AddPosition(once, "Arm", {{0.0f, Vector3f(0.0f, 0.0f, 0.0f)}, {1.0f, Vector3f(4.0f, 0.0f, 0.0f)}});
    Animation& animation = MakeAnimation({&once});
    animation.Play("once", Animation::kStopSameLayer);
    // Pairs of step length and Arm's x. The clip moves 4 units in 1 s: 0.5 s gives 2, 0.9 s gives
    // 3.6, and 1.1 s is past the end and holds 4. The last row runs with the state already stopped
    // and must not move Arm.
    const float rows[][2] = {{0.5f, 2.0f}, {0.4f, 3.6f}, {0.2f, 4.0f}, {0.3f, 4.0f}};
    for (const auto& row : rows)
    {
        Step(row[0]);
        EXPECT_NEAR(row[1], Arm().GetLocalPosition().x, 1e-3f) << row[0];
    }
    // The state's time is back at 0 while Arm stays at 4, so the rewind of a stopped state must
    // not be sampled.
    AnimationState& state = *animation.GetState("once");
    EXPECT_FALSE(state.GetEnabled());
    EXPECT_EQ(0.0, state.GetTime()) << "stopped states rewind";
    EXPECT_EQ(0.0f, state.GetWeight()) << "it ended by fading out at once; the last sample borrowed a weight";
}

TEST_F(AnimationComponent, ShortCrossFadeStopsTheLayerAtOnce)
{
    Animation& animation = MakeWalkAndRun();
    animation.Play("walk", Animation::kStopSameLayer);
    Step(0.1f);
    // A fade of one millisecond is treated like none: the weights are final right after the call,
    // with no Step in between.
    const float fades[] = {0.0f, 0.001f};
    for (float fade : fades)
    {
        // The first pass leaves walk stopped, so it is played again to give the second fade
        // something to stop.
        animation.Play("walk", Animation::kStopSameLayer);
        animation.CrossFade("run", fade, Animation::kStopSameLayer);
        EXPECT_FALSE(animation.IsPlaying("walk")) << fade;
        EXPECT_EQ(0.0f, animation.GetState("walk")->GetWeight()) << fade;
        EXPECT_EQ(1.0f, animation.GetState("run")->GetWeight()) << fade;
    }
}

TEST_F(AnimationComponent, PlayKeepsTheTimeOfAPlayingStateAndRewindRestarts)
{
    AnimationClip& slide = MakeClip("slide", kWrapModeLoop);
    // At 2 s the clip is longer than the 0.5 s played, so no wrapping blurs the time that is
    // compared.
    AddPosition(slide, "Arm", {{0.0f, Vector3f(0.0f, 0.0f, 0.0f)}, {2.0f, Vector3f(2.0f, 0.0f, 0.0f)}});
    Animation& animation = MakeAnimation({&slide});
    animation.Play("slide", Animation::kStopSameLayer);
    Step(0.5f);
    // A second Play is no restart, so code that wants to begin again has to call Rewind, which
    // takes effect without an update.
    animation.Play("slide", Animation::kStopSameLayer);
    EXPECT_NEAR(0.5, animation.GetState("slide")->GetTime(), 1e-5);
    animation.Rewind("slide");
    EXPECT_EQ(0.0, animation.GetState("slide")->GetTime());
}

TEST_F(AnimationComponent, ControlsReportMissingAndForeignStates)
{
    AnimationClip& walk = MakeClip("walk");
    AddConstantPosition(walk, "Arm", Vector3f(1.0f, 0.0f, 0.0f));
    Animation& animation = MakeAnimation({&walk});
    // It uses walk's clip, which the component does hold, and is still refused: what counts is the
    // state itself, not its clip.
    AnimationState foreign;
    foreign.Init("elsewhere", &walk, 0.0, 0, false);

    // The texts are compared in full, line break included, so a change of wording in the component
    // has to be made here too.
    const std::string notFound = "The animation state nope could not be played because it couldn't be found!\n"
                                 "Please attach an animation clip with the name 'nope' or call this function only "
                                 "for existing animations.";
    const std::string notAttached = "The animation state elsewhere could not be played because it is not attached to "
                                    "the animation component!\nYou have to provide an animation state that is "
                                    "attached to the same animation component.";
    struct Case
    {
        const char* what;
        void (*call)(Animation&, AnimationState&);
        const std::string* message;
    };
    // The return values differ: Play gives true even for a missing name, while the queued calls
    // give null. The lambdas are plain function pointers without captures, so they take the
    // component and the state as arguments.
    const Case cases[] = {
        {"Play", [](Animation& a, AnimationState&) { EXPECT_TRUE(a.Play("nope", 0)); }, &notFound},
        {"CrossFade", [](Animation& a, AnimationState&) { a.CrossFade("nope", 0.3f, 0); }, &notFound},
        {"Blend", [](Animation& a, AnimationState&) { a.Blend("nope", 1.0f, 0.3f); }, &notFound},
        {"PlayQueued", [](Animation& a, AnimationState&) { EXPECT_EQ(nullptr, a.PlayQueued("nope", 0, 0)); },
         &notFound},
        {"Blend foreign", [](Animation& a, AnimationState& s) { a.Blend(s, 1.0f, 0.3f); }, &notAttached},
        {"CrossFade foreign", [](Animation& a, AnimationState& s) { a.CrossFade(s, 0.3f, 0, true); }, &notAttached},
        {"CrossFadeQueued foreign",
         [](Animation& a, AnimationState& s) { EXPECT_EQ(nullptr, a.CrossFadeQueued(s, 0.3f, 0, 0)); }, &notAttached},
    };
    for (const Case& c : cases)
    {
        // A new capture for each case makes the count of one error belong to that call alone.
        LogCapture log;
        c.call(animation, foreign);
        const std::vector<std::string> errors = MessagesOf(log, kLogTypeError);
        ASSERT_EQ(1u, errors.size()) << c.what;
        EXPECT_EQ(*c.message, errors[0]) << c.what;
    }
    // No failed call may leave a state or a queued clone behind; only walk's state remains.
    EXPECT_EQ(1, animation.GetStateCount());
}

TEST_F(AnimationComponent, DefaultClipAndLegacyMessages)
{
    AnimationClip& walk = MakeClip("walk");
    AnimationClip& other = MakeClip("other");
    AnimationClip& rig = MakeClip("rig");
    rig.SetAnimationType(AnimationClip::kGeneric);
    Animation& animation = MakeAnimation({&walk, &rig});
    {
        // The component was set up before this capture, yet the warning lands in it, because the
        // states are built when GetStateCount first asks for them.
        LogCapture log;
        EXPECT_EQ(1, animation.GetStateCount()) << "the non-legacy clip makes no state";
        const std::vector<std::string> warnings = MessagesOf(log, kLogTypeWarning);
        ASSERT_EQ(1u, warnings.size());
        EXPECT_EQ("The AnimationClip 'rig' used by the Animation component 'Root' must be marked as Legacy.",
                  warnings[0]);
    }
    {
        LogCapture log;
        // A list that is set directly keeps the non-legacy clip as an entry, but AddClip turns it
        // away: the count stays at walk and rig.
        animation.AddClip(rig, "rig2");
        EXPECT_EQ(1u, MessagesOf(log, kLogTypeWarning).size());
        EXPECT_EQ(2, animation.GetClipCount());
    }
    {
        LogCapture log;
        // Setting the default clip does not add it to the list. It then has no state to play, so
        // the call returns false and says why at the plain log level.
        animation.SetClip(&other);
        EXPECT_FALSE(animation.PlayDefaultAnimation(Animation::kStopAll));
        const std::vector<std::string> logs = MessagesOf(log, kLogTypeLog);
        ASSERT_EQ(1u, logs.size());
        EXPECT_EQ("Default clip could not be found in attached animations list.", logs[0]);
    }
    // Having no default clip also gives false; the call succeeds again once the default is a clip
    // from the list.
    animation.SetClip(nullptr);
    EXPECT_FALSE(animation.PlayDefaultAnimation(Animation::kStopAll));
    animation.SetClip(&walk);
    EXPECT_TRUE(animation.PlayDefaultAnimation(Animation::kStopAll));
    EXPECT_TRUE(animation.IsPlaying("walk"));
}

TEST_F(AnimationComponent, CullingTypesTwoAndThreeAreStoredAsOne)
{
    Animation& animation = MakeAnimation({});
    // Pairs of the value set and the value read back; the closing pair shows that 0 can be stored
    // again after 1.
    const int cases[][2] = {{0, 0}, {1, 1}, {2, 1}, {3, 1}, {0, 0}};
    for (const auto& c : cases)
    {
        animation.SetCullingType(c[0]);
        EXPECT_EQ(c[1], animation.GetCullingType()) << c[0];
    }
}

TEST_F(AnimationComponent, RendererWatchFollowsVisibility)
{
    CompTestRenderer& armRenderer = AddComponent<CompTestRenderer>(*m_Arm);
    CompTestRenderer& handRenderer = AddComponent<CompTestRenderer>(*m_Hand);
    AnimationClip& walk = MakeClip("walk", kWrapModeLoop);
    AddConstantPosition(walk, "Arm", Vector3f(1.0f, 0.0f, 0.0f));
    Animation& animation = MakeAnimation({&walk});
    animation.SetCullingType(Animation::kCullingBasedOnRenderers);
    EXPECT_EQ(1, animation.GetStateCount());
    animation.SetCullingType(Animation::kCullingBasedOnRenderers);
    // The renderers sit one and two levels below the Animation, so the watch reaches down the
    // hierarchy and not just to direct children.
    ASSERT_EQ(2u, animation.GetWatchedRenderers().size());
    EXPECT_FALSE(animation.GetVisible());

    m_Visibility.visible.insert(&handRenderer);
    handRenderer.InvokeEvent(kBecameVisibleEvent);
    EXPECT_TRUE(animation.GetVisible());
    m_Visibility.visible.clear();
    handRenderer.InvokeEvent(kBecameInvisibleEvent);
    EXPECT_FALSE(animation.GetVisible());
    // Arm's renderer turns visible without an event of its own; the component finds out only when
    // the loss of Hand's renderer makes it ask again.
    m_Visibility.visible.insert(&armRenderer);
    handRenderer.InvokeEvent(kWillDestroyEvent);
    EXPECT_EQ(1u, animation.GetWatchedRenderers().size());
    EXPECT_TRUE(animation.GetVisible()) << "recomputed from the renderers left";

    // The other type has no use for visibility, so the watch on the remaining renderer is dropped.
    animation.SetCullingType(Animation::kCullingAlwaysAnimate);
    EXPECT_TRUE(animation.GetWatchedRenderers().empty());
}

TEST_F(AnimationComponent, QueuedCloneWaitsForTheOthersOfItsLayer)
{
    AnimationClip& once = MakeClip("once", kWrapModeOnce);
    AddPosition(once, "Arm", {{0.0f, Vector3f(0.0f, 0.0f, 0.0f)}, {1.0f, Vector3f(1.0f, 0.0f, 0.0f)}});
    AnimationClip& loop = MakeClip("loop", kWrapModeLoop);
    AddConstantPosition(loop, "Arm", Vector3f(5.0f, 0.0f, 0.0f));
    Animation& animation = MakeAnimation({&once, &loop});
    animation.Play("once", Animation::kStopSameLayer);
    AnimationState* clone = animation.PlayQueued("loop", Animation::kCompleteOthers, Animation::kStopSameLayer);
    ASSERT_NE(nullptr, clone);
    // The clone has a name of its own but keeps the original's as parent name, which is how
    // IsPlaying("loop") and Stop("loop") below can reach it.
    EXPECT_EQ("loop - Queued Clone", clone->GetName());
    EXPECT_EQ("loop", clone->GetParentName());
    EXPECT_EQ(3, animation.GetStateCount()) << "clones count while they exist";
    EXPECT_TRUE(animation.IsPlaying("once"));
    Step(0.5f);
    EXPECT_FALSE(clone->GetEnabled());
    // Together the steps make 1.1 s, past the 1 s of "once". The queue is worked off during
    // updates, so the clone starts within this step and not before.
    Step(0.6f);
    EXPECT_TRUE(clone->GetEnabled()) << "once ended: the clone starts";
    EXPECT_TRUE(animation.IsPlaying("loop")) << "through its clone";
    // The queue entry goes when the clone starts, while the clone itself lives on as a state.
    EXPECT_TRUE(animation.GetQueue().empty());

    // A looping state keeps a queued clone waiting.
    AnimationState* waiting = animation.PlayQueued("once", Animation::kCompleteOthers, Animation::kStopSameLayer);
    ASSERT_NE(nullptr, waiting);
    // In these 1.5 s "loop" passes its own length of 1 s, which wraps its time but does not end
    // it, so the wait goes on.
    for (int i = 0; i < 5; ++i)
        Step(0.3f);
    EXPECT_FALSE(waiting->GetEnabled());
    EXPECT_EQ(1u, animation.GetQueue().size());

    animation.Stop("loop");
    EXPECT_FALSE(clone->GetEnabled()) << "stopping by name stops its clones";
}

TEST_F(AnimationComponent, AQueuedCloneThatEndsGoesInThatUpdate)
{
    AnimationClip& once = MakeClip("once", kWrapModeOnce);
    AddPosition(once, "Arm", {{0.0f, Vector3f(0.0f, 0.0f, 0.0f)}, {0.5f, Vector3f(1.0f, 0.0f, 0.0f)}});
    Animation& animation = MakeAnimation({&once});
    // kPlayNow starts without waiting but still plays a clone. The original state is never
    // started, so any playing seen under its name comes from the clone.
    ASSERT_NE(nullptr, animation.PlayQueued("once", Animation::kPlayNow, Animation::kStopSameLayer));
    EXPECT_EQ(2, animation.GetStateCount());
    Step(0.3f);
    EXPECT_EQ(2, animation.GetStateCount());
    EXPECT_TRUE(animation.IsPlaying("once")) << "through its clone";
    // At 0.6 s the clip's 0.5 s are over. An ordinary state would stay, disabled and rewound; a
    // clone is removed, which brings the count from 2 to 1.
    Step(0.3f);
    EXPECT_EQ(1, animation.GetStateCount()) << "the clone ended and went";
    EXPECT_FALSE(animation.IsPlaying());
}

TEST_F(AnimationComponent, RemovingAndAddingClipsDropTheQueueEntriesOfTheirClones)
{
    struct Case
    {
        const char* what;
        void (*change)(Animation&, AnimationClip&);
    };
    const Case cases[] = {
        {"RemoveClip(clip)", [](Animation& a, AnimationClip& c) { a.RemoveClip(c); }},
        {"RemoveClip(name)", [](Animation& a, AnimationClip&) { a.RemoveClip("loop"); }},
        {"AddClip over the name", [](Animation& a, AnimationClip& c) { a.AddClip(c, "loop", 0, 10, false); }},
    };
    for (const Case& c : cases)
    {
        AnimationClip& once = MakeClip("once", kWrapModeOnce);
        AddConstantPosition(once, "Arm", Vector3f(1.0f, 0.0f, 0.0f));
        AnimationClip& loop = MakeClip("loop", kWrapModeLoop);
        AddConstantPosition(loop, "Arm", Vector3f(5.0f, 0.0f, 0.0f));
        Animation& animation = MakeAnimation({&once, &loop});
        animation.Play("once", Animation::kStopSameLayer);
        Step(0.1f); // binds: the clone shares loop's curve table
        animation.PlayQueued("loop", Animation::kCompleteOthers, Animation::kStopSameLayer);
        ASSERT_EQ(1u, animation.GetQueue().size()) << c.what;
        // The clone of "loop" goes with loop's clip; by name it stays.
        c.change(animation, loop);
        // After AddClip the name can lead to a clip made by the component, which is registered
        // here for TearDown.
        AnimationClip* current = animation.GetClipWithName("loop");
        if (current != nullptr && current != &loop)
            m_Clips.push_back(current->GetInstanceID());
        // An entry that is still queued must point to a state the component holds; one left over
        // from a removed clone would fail the search. An empty queue passes as well.
        for (const Animation::QueuedAnimation& entry : animation.GetQueue())
        {
            const auto& states = animation.GetStates();
            EXPECT_NE(states.end(), std::find(states.begin(), states.end(), entry.state)) << c.what;
        }
        // These 1.5 s take "once" past its end at 1 s, the moment when a waiting entry is started
        // and its state pointer gets used.
        for (int i = 0; i < 15; ++i)
            Step(0.1f);
        DestroyObjectChecked(m_Animation);
        m_Animation = nullptr;
    }
}

TEST_F(AnimationComponent, AddClipByFramesCopiesTheRange)
{
    AnimationClip& source = MakeClip("source", kWrapModeLoop);
    // Frame numbers become seconds through this rate: at 10 per second the 2 s curve spans frames
    // 0 to 20.
    source.SetSampleRate(10.0f);
    AddPosition(source, "Arm", {{0.0f, Vector3f(0.0f, 0.0f, 0.0f)}, {2.0f, Vector3f(20.0f, 0.0f, 0.0f)}});
    Animation& animation = MakeAnimation({});

    animation.AddClip(source);
    ASSERT_EQ(1, animation.GetClipCount());
    EXPECT_EQ(&source, animation.GetClipWithName("source")) << "the whole clip under its own name is itself";

    // Under a name other than its own the clip is not shared but copied, curves included, so the
    // entry is a separate object.
    animation.AddClip(source, "copy");
    AnimationClip* copy = animation.GetClipWithName("copy");
    ASSERT_NE(nullptr, copy);
    EXPECT_NE(&source, copy);
    m_Clips.push_back(copy->GetInstanceID());
    EXPECT_EQ(1u, copy->GetPositionCurves().size());

    // Frames 5 and 15 stand for 0.5 s and 1.5 s, so the cut curve must span 1 s. Only the span is
    // compared, not where its keys start.
    animation.AddClip(source, "part", 5, 15, false);
    AnimationClip* part = animation.GetClipWithName("part");
    ASSERT_NE(nullptr, part);
    m_Clips.push_back(part->GetInstanceID());
    EXPECT_EQ(3, animation.GetClipCount());
    ASSERT_EQ(1u, part->GetPositionCurves().size());
    const std::pair<float, float> range = part->GetPositionCurves()[0].curve.GetRange();
    EXPECT_NEAR(1.0f, range.second - range.first, 1e-4f) << "frames 5 to 15 at 10 per second";
    ASSERT_NE(nullptr, animation.GetState("part"));
    EXPECT_EQ(part, animation.GetState("part")->GetClip());

    {
        AnimationClip& still = MakeClip("still");
        // With a rate of 0 a frame number has no time (10 / 0), so the call reports an error and
        // adds no entry.
        still.SetSampleRate(0.0f);
        LogCapture log;
        animation.AddClip(still, "frames", 0, 10, false);
        EXPECT_EQ(1u, MessagesOf(log, kLogTypeError).size()) << "frames need a sample rate";
        EXPECT_EQ(nullptr, animation.GetClipWithName("frames"));
    }

    animation.AddClip(source, "part", 0, 10, false);
    EXPECT_EQ(3, animation.GetClipCount()) << "the entry of that name is replaced";
    AnimationClip* replaced = animation.GetClipWithName("part");
    // The earlier "part" was registered too. TearDown looks each ID up and skips those without an
    // object, so it does not matter whether the replaced clip still exists.
    m_Clips.push_back(replaced->GetInstanceID());
    // The old state has to go along with the old clip; if it stayed, the name would be found twice
    // and lookups by name would be ambiguous.
    EXPECT_EQ(1, static_cast<int>(std::count_if(animation.GetStates().begin(), animation.GetStates().end(),
                                                [](AnimationState* s) { return s->GetName() == "part"; })));
}

TEST_F(AnimationComponent, SyncLayerLeavesZeroLengthClipsOutOfTheSums)
{
    AnimationClip& twoSeconds = MakeClip("two", kWrapModeLoop);
    AddPosition(twoSeconds, "Arm", {{0.0f, Vector3f(0.0f, 0.0f, 0.0f)}, {2.0f, Vector3f(2.0f, 0.0f, 0.0f)}});
    AnimationClip& atZero = MakeClip("zero", kWrapModeLoop);
    // A single key at 0 makes a clip of length 0. Its normalised speed would be 1 / 0, and one
    // such term would spoil the sum for the whole layer.
    AddPosition(atZero, "Hand", {{0.0f, Vector3f(0.0f, 0.0f, 0.0f)}});
    AnimationClip& oneSecond = MakeClip("one", kWrapModeLoop);
    AddPosition(oneSecond, "Arm", {{0.0f, Vector3f(0.0f, 0.0f, 0.0f)}, {1.0f, Vector3f(1.0f, 0.0f, 0.0f)}});
    Animation& animation = MakeAnimation({&twoSeconds, &atZero, &oneSecond});
    animation.Blend("two", 1.0f, 0.0f);
    animation.Blend("zero", 1.0f, 0.0f);
    animation.Blend("one", 1.0f, 0.0f);
    animation.SyncLayer(0);
    for (int i = 0; i < 4; ++i)
        Step(0.1f);
    // Synced states share one average, so a bad term would show up in the others as well; that is
    // why all three are checked and not just "zero".
    for (AnimationState* state : animation.GetStates())
    {
        EXPECT_TRUE(std::isfinite(state->GetTime())) << state->GetName();
        EXPECT_TRUE(std::isfinite(state->GetSyncedSpeed())) << state->GetName();
        EXPECT_TRUE(std::isfinite(state->GetWrappedTime())) << state->GetName();
    }
    // Normalised speeds 0.5 and 1 average to 0.75: each clip at its length's share.
    EXPECT_NEAR(1.5f, animation.GetState("two")->GetSyncedSpeed(), 1e-4f);
    // The average of 0.75 times the lengths gives 0.75 * 2 = 1.5 and 0.75 * 1 = 0.75. Both clips
    // then need about 1.33 s for a cycle and stay in step. Counting the weight of "zero" would
    // lower the average to 1.5 / 3 = 0.5.
    EXPECT_NEAR(0.75f, animation.GetState("one")->GetSyncedSpeed(), 1e-4f);
}

TEST_F(AnimationComponent, DeactivationStopsEverything)
{
    Animation& animation = MakeWalkAndRun();
    animation.Play("walk", Animation::kStopSameLayer);
    animation.PlayQueued("run", Animation::kCompleteOthers, Animation::kStopSameLayer);
    // Curves are bound in the update, so this step gives the deactivation something to drop.
    Step(0.1f);
    EXPECT_FALSE(animation.GetBoundCurves().empty());
    m_Root->Deactivate(0);
    EXPECT_FALSE(animation.IsPlaying());
    EXPECT_TRUE(animation.GetQueue().empty());
    EXPECT_TRUE(animation.GetBoundCurves().empty());
    // With the bound curves gone, the rebind flags must be raised, or a later update would have no
    // sign that it must bind again before sampling.
    EXPECT_NE(0, animation.GetDirtyFlags() & Animation::kRebindDirtyMask);
}

TEST_F(AnimationComponent, SettingsReachTheStates)
{
    AnimationClip& own = MakeClip("own", kWrapModePingPong);
    AnimationClip& plain = MakeClip("plain");
    Animation& animation = MakeAnimation({});
    // The field is written directly while there are no states. It then acts as a fallback for
    // clips whose own mode is the default, as with "plain".
    animation.m_WrapMode = kWrapModeLoop;
    Animation::Animations clips = {PPtr<AnimationClip>(&own), PPtr<AnimationClip>(&plain)};
    animation.SetClips(clips);
    EXPECT_EQ(kWrapModePingPong, animation.GetState("own")->GetWrapMode()) << "the clip's own mode";
    EXPECT_EQ(kWrapModeLoop, animation.GetState("plain")->GetWrapMode()) << "the component's mode";
    // The setter, unlike the fallback, writes to the states that exist and overrides even the mode
    // "own" got from its clip.
    animation.SetWrapMode(kWrapModeClampForever);
    EXPECT_EQ(kWrapModeClampForever, animation.GetState("own")->GetWrapMode());
    EXPECT_EQ(kWrapModeClampForever, animation.GetState("plain")->GetWrapMode());
    // With two states the valid indices are 0 and 1; the values just outside on either side give
    // null.
    EXPECT_EQ(nullptr, animation.GetStateAtIndex(-1));
    EXPECT_EQ(nullptr, animation.GetStateAtIndex(2));
}
} // namespace
} // namespace animcomptest
