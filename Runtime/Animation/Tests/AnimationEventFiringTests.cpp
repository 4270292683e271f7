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
    without.hasInstance = false;
    StateTestScript& third = AddComponent<StateTestScript>(*m_Owner);
    AnimationClip& clip = MakeClip(0, 1, {{0.5f, "OnStep"}});
    AnimationState& state = MakeState(&clip, kWrapModeLoop);
    AnimationEvent& event = clip.GetEvents()[0];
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
        if (added++ == 0)
            AddComponent<StateTestScript>(*m_Owner);
    };
    FireAnimationEvent(event, nullptr, *m_Animation);
    EXPECT_EQ(m_Hooks.calls.size(), 2u);
}

TEST_F(AnimationEventFiringTest, WithoutInstalledHooksNothingIsCalled)
{
    SetAnimationScriptingHooks(nullptr);
    AnimationClip& clip = MakeClip(0, 1, {{0.5f, "OnStep"}});
    AnimationState& state = MakeState(&clip, kWrapModeLoop);
    state.UpdateTime(0.75, *m_Animation);
    EXPECT_TRUE(m_Hooks.calls.empty());
    EXPECT_EQ(GetAnimationScriptingHooks().GetManagedInstanceSize(*m_Script), 0u);
    EXPECT_EQ(GetAnimationScriptingHooks().GetManagedInstanceAddress(*m_Script), 0u);
}
} // namespace
} // namespace animstatetest
