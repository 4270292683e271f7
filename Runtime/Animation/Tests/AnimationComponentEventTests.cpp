/*
 * Drives an Animation into calls that come back to it from outside its own update flow: event
 * methods that remove or replace states while the update that fires them still runs, and renderer
 * events that change whether the component is in its manager's list. The fixture installs fake
 * scripting hooks, which run an action stored under an event's function name and record calls and
 * released twin handles. The event tests step the clock past the event times, then compare those
 * records with the states left.
 */
#include "Runtime/Animation/Tests/AnimationComponentTestSupport.h"
#include "Runtime/Animation/AnimationManager.h"
#include "Runtime/Animation/Tests/AnimationClipTestSupport.h"
#include "Runtime/Animation/Tests/AnimationStateTestSupport.h"

namespace animcomptest
{
namespace
{
class AnimationComponentEvents : public AnimationComponentTest
{
protected:
    void SetUp() override
    {
        // The base creates m_Root, so it has to run before a script can be added to it.
        AnimationComponentTest::SetUp();
        SetAnimationScriptingHooks(&m_Hooks);
        AddComponent<animstatetest::StateTestScript>(*m_Root);
    }
    void TearDown() override
    {
        // The hooks belong to the fixture, so the global pointer to them is cleared first; objects
        // destroyed by the base TearDown no longer reach m_Hooks.
        SetAnimationScriptingHooks(nullptr);
        AnimationComponentTest::TearDown();
    }
    animstatetest::FakeAnimationHooks m_Hooks;
};

struct RemovalCase
{
    const char* what;
    void (*control)(Animation&, AnimationClip& firing, AnimationClip& other);
    // Counted after the update, from two states at the start: a removal leaves 1, a replacement
    // under the same name keeps 2.
    int statesAfter;
};

// An event method that destroys the firing state (or another one) must not
// pull it from under the firing and the update: it goes when the update ends.
TEST_F(AnimationComponentEvents, StatesRemovedByEventMethodsGoWhenTheUpdateEnds)
{
    const RemovalCase cases[] = {
        {"RemoveClip(firing clip)", [](Animation& a, AnimationClip& f, AnimationClip&) { a.RemoveClip(f); }, 1},
        {"RemoveClip(firing name)", [](Animation& a, AnimationClip&, AnimationClip&) { a.RemoveClip("firing"); }, 1},
        {"AddClip over the firing name",
         [](Animation& a, AnimationClip& f, AnimationClip&) { a.AddClip(f, "firing", 0, 6, false); }, 2},
        {"RemoveClip(other clip)", [](Animation& a, AnimationClip&, AnimationClip& o) { a.RemoveClip(o); }, 1},
    };
    for (const RemovalCase& c : cases)
    {
        AnimationClip& firing = MakeClip("firing", kWrapModeLoop);
        AddPosition(firing, "Arm", {{0.0f, Vector3f(0.0f, 0.0f, 0.0f)}, {1.0f, Vector3f(1.0f, 0.0f, 0.0f)}});
        // Both events lie within the first 0.1 s step, so one update passes 0.05 and 0.07; a call
        // of "After" would show that a removed state went on firing.
        firing.AddEvent(cliptest::MakeEvent(0.05f, "Change"));
        firing.AddEvent(cliptest::MakeEvent(0.07f, "After"));
        AnimationClip& other = MakeClip("other", kWrapModeLoop);
        AddConstantPosition(other, "Arm/Hand", Vector3f(1.0f, 0.0f, 0.0f));
        Animation& animation = MakeAnimation({&firing, &other});
        animation.Play("firing", Animation::kStopSameLayer);
        animation.Blend("other", 1.0f, 0.0f);
        // The hooks outlive a pass of the loop, and calls[0] below must be the first call of this
        // one.
        m_Hooks.calls.clear();
        m_Hooks.actions["Change"] = [&animation, &firing, &other, &c](Component&, AnimationEvent&) {
            c.control(animation, firing, other);
            EXPECT_TRUE(animation.IsUpdating());
        };
        Step(0.1f);
        const std::vector<std::string> calls = m_Hooks.Functions();
        ASSERT_FALSE(calls.empty()) << c.what;
        EXPECT_EQ("Change", calls[0]) << c.what;
        // The last case removes the other clip and leaves the firing state in place, so "After"
        // may still be called there.
        if (c.control != cases[3].control)
            EXPECT_EQ(1u, calls.size()) << c.what << ": the removed state fires nothing further";
        EXPECT_EQ(c.statesAfter, animation.GetStateCount()) << c.what;
        // More updates run over what is left, where a kept pointer to a removed state would be
        // used.
        for (int i = 0; i < 5; ++i)
            Step(0.1f);
        // Adding over the name leaves a clip that MakeClip did not register; its ID goes into
        // m_Clips so that TearDown destroys it.
        AnimationClip* copy = animation.GetClipWithName("firing");
        if (copy != nullptr && copy != &firing)
            m_Clips.push_back(copy->GetInstanceID());
        // The next pass puts a new Animation on the same root; the null keeps Step from updating
        // the destroyed one.
        DestroyObjectChecked(m_Animation);
        m_Animation = nullptr;
        m_Hooks.actions.clear();
    }
}

// A script holding a state's twin sees it released when the state goes
// (its later calls raise "GetRef" on the bridge).
TEST_F(AnimationComponentEvents, RemovedStatesReleaseTheirTwins)
{
    AnimationClip& walk = MakeClip("walk", kWrapModeLoop);
    AddConstantPosition(walk, "Arm", Vector3f(1.0f, 0.0f, 0.0f));
    walk.AddEvent(cliptest::MakeEvent(0.05f, "Remove"));
    AnimationClip& run = MakeClip("run", kWrapModeLoop);
    Animation& animation = MakeAnimation({&walk, &run});
    animation.GetState("run")->GetManagedTwinHandle() = 41;
    AnimationState* clone = animation.PlayQueued("run", Animation::kCompleteOthers, Animation::kStopSameLayer);
    clone->GetManagedTwinHandle() = 42;
    // Removal by clip takes the state and the queued clone made from it, so both handles are
    // released, the state's first.
    animation.RemoveClip(run);
    EXPECT_EQ((std::vector<uintptr_t>{41, 42}), m_Hooks.released) << "outside an update: at once";

    m_Hooks.released.clear();
    animation.GetState("walk")->GetManagedTwinHandle() = 43;
    // Copied inside the event right after the removal, this tells a release at once from one put
    // off to the end of the update.
    std::vector<uintptr_t> releasedDuringCall;
    m_Hooks.actions["Remove"] = [&](Component&, AnimationEvent&) {
        animation.RemoveClip("walk");
        releasedDuringCall = m_Hooks.released;
    };
    animation.Play("walk", Animation::kStopSameLayer);
    Step(0.1f);
    EXPECT_TRUE(releasedDuringCall.empty()) << "the firing state lives until the update ends";
    EXPECT_EQ((std::vector<uintptr_t>{43}), m_Hooks.released);
    EXPECT_EQ(0, animation.GetStateCount());
}

TEST_F(AnimationComponentEvents, RendererCullingKeepsTheComponentOutOfTheManager)
{
    AnimationClip& walk = MakeClip("walk", kWrapModeLoop);
    AddPosition(walk, "Arm", {{0.0f, Vector3f(0.0f, 0.0f, 0.0f)}, {1.0f, Vector3f(1.0f, 0.0f, 0.0f)}});
    Animation& animation = MakeAnimation({&walk});
    animation.SetCullingType(Animation::kCullingBasedOnRenderers);
    animation.Play("walk", Animation::kStopSameLayer);
    ASSERT_NE(nullptr, GetAnimationManagerPtr());
    EXPECT_FALSE(animation.GetManagerNode().IsInList()) << "no renderer: never visible";

    // The type is set again once the renderer exists, so that the watch takes it in.
    CompTestRenderer& renderer = AddComponent<CompTestRenderer>(*m_Hand);
    animation.SetCullingType(Animation::kCullingBasedOnRenderers);
    EXPECT_FALSE(animation.GetManagerNode().IsInList());
    // The set is what the component gets as the answer about visibility, while the event only
    // announces a change, so the set is altered first.
    m_Visibility.visible.insert(&renderer);
    renderer.InvokeEvent(kBecameVisibleEvent);
    EXPECT_TRUE(animation.GetManagerNode().IsInList());
    m_Visibility.visible.clear();
    renderer.InvokeEvent(kBecameInvisibleEvent);
    EXPECT_FALSE(animation.GetManagerNode().IsInList());

    // The renderer is still invisible here: with this type, visibility no longer decides about the
    // list.
    animation.SetCullingType(Animation::kCullingAlwaysAnimate);
    EXPECT_TRUE(animation.GetManagerNode().IsInList());
    animation.SetAnimatePhysics(true);
    EXPECT_TRUE(animation.GetManagerNode().IsInList()) << "moved to the other list";
    animation.SetEnabled(false);
    EXPECT_FALSE(animation.GetManagerNode().IsInList());
}
} // namespace
} // namespace animcomptest
