/*
 * Checks how animation events reach the script components of a game object. Some tests fire an
 * event directly and read the calls recorded by the fixture's hooks; others play a clip and let
 * frames reach the event. They cover who is called and in what order, which state is visible
 * during the call, and what happens when an event method adds components or removes its own clip.
 * The last test destroys a clip while its state is playing.
 */
#include "Runtime/Animation/Tests/AnimationStateTestSupport.h"

namespace animstatetest
{
namespace
{
class AnimationEventFiringTest : public AnimationStateTest
{
};

TEST_F(AnimationEventFiringTest, EveryScriptComponentWithAnInstanceIsCalledInComponentOrder)
{
    StateTestScript& second = AddComponent<StateTestScript>(*m_Owner);
    StateTestScript& without = AddComponent<StateTestScript>(*m_Owner);
    // Without an instance this component must be skipped, so four script components give three
    // calls.
    without.hasInstance = false;
    StateTestScript& third = AddComponent<StateTestScript>(*m_Owner);
    AnimationClip& clip = MakeClip(0, 1, {{0.5f, "OnStep"}});
    AnimationState& state = MakeState(&clip, kWrapModeLoop);
    AnimationEvent& event = clip.GetEvents()[0];
    // The flag has to be off beforehand, or finding it set during the calls would prove nothing.
    ASSERT_FALSE(GetDisableImmediateDestruction());

    FireAnimationEvent(event, &state, *m_Animation);
    ASSERT_EQ(m_Hooks.calls.size(), 3u);
    const SInt32 expected[] = {m_Script->GetInstanceID(), second.GetInstanceID(), third.GetInstanceID()};
    for (size_t i = 0; i < 3; ++i)
    {
        EXPECT_EQ(m_Hooks.calls[i].behaviour, expected[i]);
        EXPECT_EQ(m_Hooks.calls[i].firingState, &state);
        EXPECT_TRUE(m_Hooks.calls[i].immediateDestructionForbidden);
    }
    // The sender and the ban on immediate destruction last only as long as the firing. The event
    // belongs to the clip, so a sender left in it would point to a state that may be gone later.
    EXPECT_EQ(event.stateSender, nullptr);
    EXPECT_FALSE(GetDisableImmediateDestruction());

    // Fired by the clip for another user: no state.
    m_Hooks.calls.clear();
    FireAnimationEvent(event, nullptr, *m_Animation);
    ASSERT_EQ(m_Hooks.calls.size(), 3u);
    EXPECT_EQ(m_Hooks.calls[0].firingState, nullptr);
}

TEST_F(AnimationEventFiringTest, AnInactiveGameObjectReceivesNothingAndAnOuterForbiddingStays)
{
    AnimationClip& clip = MakeClip(0, 1, {{0.5f, "OnStep"}});
    AnimationEvent& event = clip.GetEvents()[0];
    m_Owner->SetActive(0);
    FireAnimationEvent(event, nullptr, *m_Animation);
    EXPECT_TRUE(m_Hooks.calls.empty());
    m_Owner->Activate();

    // The firing must put back the value it found rather than clear the flag: a caller that had
    // set it still relies on it afterwards.
    SetDisableImmediateDestruction(true);
    FireAnimationEvent(event, nullptr, *m_Animation);
    EXPECT_TRUE(GetDisableImmediateDestruction());
    SetDisableImmediateDestruction(false);
    EXPECT_EQ(m_Hooks.calls.size(), 1u);
}

TEST_F(AnimationEventFiringTest, AComponentAddedByAnEventMethodIsCalledInTheSamePass)
{
    AnimationClip& clip = MakeClip(0, 1, {{0.5f, "Grow"}});
    AnimationEvent& event = clip.GetEvents()[0];
    int added = 0;
    m_Hooks.actions["Grow"] = [&](Component&, AnimationEvent&) {
        // Only the first call adds a component. The new one is called in the same pass, so adding
        // one each time would keep the pass going without end.
        if (added++ == 0)
            AddComponent<StateTestScript>(*m_Owner);
    };
    FireAnimationEvent(event, nullptr, *m_Animation);
    EXPECT_EQ(m_Hooks.calls.size(), 2u);
}

TEST_F(AnimationEventFiringTest, WithoutInstalledHooksNothingIsCalled)
{
    // With no hooks installed the getter still returns a usable object, whose size and address
    // answers are 0.
    SetAnimationScriptingHooks(nullptr);
    AnimationClip& clip = MakeClip(0, 1, {{0.5f, "OnStep"}});
    AnimationState& state = MakeState(&clip, kWrapModeLoop);
    // Going to 0.75 passes the event at 0.5, so it would be reported if hooks were installed.
    state.UpdateTime(0.75, *m_Animation);
    EXPECT_TRUE(m_Hooks.calls.empty());
    EXPECT_EQ(GetAnimationScriptingHooks().GetManagedInstanceSize(*m_Script), 0u);
    EXPECT_EQ(GetAnimationScriptingHooks().GetManagedInstanceAddress(*m_Script), 0u);
}
} // namespace
} // namespace animstatetest

namespace animstatetest
{
namespace
{
// An operation run from inside an event method, with the number of states the component must have
// once that frame is over. Removing the clip leaves none; adding it again under its name leaves
// the new state.
struct ClipControlCase
{
    const char* name;
    std::function<void(Animation&, AnimationClip&)> control;
    size_t statesAfter;
};

// The firing state and the update loop still hold the state while the method
// runs: it goes when the update ends and fires nothing further.
TEST_F(AnimationEventFiringTest, AnEventMethodRemovingOrReplacingItsClipEndsTheFiringSafely)
{
    const ClipControlCase cases[] = {
        {"remove by clip", [](Animation& a, AnimationClip& clip) { a.RemoveClip(clip); }, 0},
        {"remove by name", [](Animation& a, AnimationClip&) { a.RemoveClip("walk"); }, 0},
        {"add under the same name",
         [](Animation& a, AnimationClip& clip) { a.AddClip(clip, "walk", 0, 30, false); }, 1},
    };
    for (const ClipControlCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        m_Hooks.calls.clear();
        GameObject& go = MakeGameObject("walker");
        Animation& animation = AddComponent<Animation>(go);
        AddComponent<StateTestScript>(go);
        // The two later events lie just behind the first, so they would show up in the calls if
        // the state went on firing after the operation.
        AnimationClip& clip = MakeClip(0, 1, {{0.01f, "Control"}, {0.02f, "After"}, {0.03f, "After"}});
        clip.SetName("walk");
        clip.SetWrapMode(kWrapModeLoop);
        animation.AddClip(clip);
        animation.Play("walk", Animation::kStopSameLayer);
        m_Hooks.actions["Control"] = [&](Component&, AnimationEvent&) { c.control(animation, clip); };
        // The frame that reaches the event is not fixed, so frames run until the first call, four
        // at most. Stopping there keeps the state count that of the frame in which the operation
        // ran.
        for (int i = 0; i < 4 && m_Hooks.calls.empty(); ++i)
            RunFrame();
        EXPECT_EQ(m_Hooks.Functions(), std::vector<std::string>{"Control"});
        EXPECT_EQ(size_t(animation.GetStateCount()), c.statesAfter);
        // The action refers to variables of this pass and would repeat the operation if a later
        // event named Control fired, so it goes before more frames run.
        m_Hooks.actions.clear();
        RunFrames(2);
        // Clips copied by AddClip belong to nobody: the test frees them.
        for (const PPtr<AnimationClip>& copy : animation.GetClips())
            if (copy.GetInstanceID() != clip.GetInstanceID())
                m_Objects.push_back(copy.GetInstanceID());
    }
}

TEST_F(AnimationEventFiringTest, AClipDestroyedUnderPlayingStatesLeavesThemRunningWithoutIt)
{
    GameObject& go = MakeGameObject("walker");
    Animation& animation = AddComponent<Animation>(go);
    AnimationClip* clip = cliptest::NewClip("walk");
    cliptest::AddPositionX(*clip, "", 0, 0, 1, 1);
    clip->AddEvent(cliptest::MakeEvent(0.5f, "Mid"));
    clip->SetWrapMode(kWrapModeLoop);
    animation.AddClip(*clip);
    animation.Play("walk", Animation::kStopSameLayer);
    RunFrames(3);
    // The reference is used after the clip is gone, which works because destroying a clip clears
    // the state's pointer to it but does not remove the state.
    AnimationState& state = *animation.GetStateAtIndex(0);
    const double before = state.GetTime();
    DestroyObjectChecked(clip);
    for (AnimationState* s : animation.GetStates())
        EXPECT_EQ(s->GetClip(), nullptr);
    // Time must go on without the clip, while the event at 0.5 went with it and must not fire.
    RunFrames(30);
    EXPECT_GT(state.GetTime(), before);
    EXPECT_TRUE(m_Hooks.calls.empty());
}
} // namespace
} // namespace animstatetest
