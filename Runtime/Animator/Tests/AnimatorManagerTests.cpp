/*
 * Runs Animators through whole frames and checks how the manager lists them, which of its passes
 * reach them and whether root motion moves their transforms. An Animator sits in the normal or the
 * physics list by its update mode, and the index it keeps must match its slot there. The root
 * motion tests share a setup that leaves the transform at x = 4 and the avatar frame at x = 1, so
 * the x after one more frame tells which side won. Other tests have message receivers clear or
 * destroy the very Animator the pass is working on.
 */
#include <gtest/gtest.h>
#include "Runtime/Animator/Tests/AnimatorComponentTestSupport.h"

namespace
{
using namespace animatortest;

class AnimatorManagerTest : public AnimatorTest
{
protected:
    // Dereferences the pointer without a check, so the manager must already exist when a test
    // calls this.
    static AnimatorManager& Manager() { return *GetAnimatorManagerPtr(); }
};

TEST_F(AnimatorManagerTest, TheClassStartInstallsTheFourHooks)
{
    ASSERT_NE(GetAnimatorManagerPtr(), nullptr);
    const ModuleHookTable& hooks = GetModuleHookTable();
    EXPECT_NE(hooks.AnimatorUpdateEarly, nullptr);
    EXPECT_NE(hooks.AnimatorUpdateLate, nullptr);
    EXPECT_NE(hooks.AnimatorFixedUpdateEarly, nullptr);
    EXPECT_NE(hooks.AnimatorFixedUpdateLate, nullptr);
}

TEST_F(AnimatorManagerTest, AFrameAdvancesWithDeltaOrWithRealTimeAtTimeScaleZero)
{
    struct Case
    {
        // In the order ShouldUpdate takes its arguments.
        float delta, scale, unscaled;
        bool advances;
    };
    // With delta 0 a frame advances only when the scale counts as zero and real time has passed.
    // 5e-7 still counts as zero and 1e-5 does not, so the limit lies between them. A negative
    // delta does not advance by itself.
    const Case cases[] = {
        {0.02f, 1.0f, 0.02f, true},  {0.0f, 1.0f, 0.02f, false}, {0.0f, 0.0f, 0.02f, true},
        {0.0f, 0.0f, 0.0f, false},   {0.0f, 5e-7f, 0.02f, true}, {0.0f, 1e-5f, 0.02f, false},
        {-0.01f, 0.0f, 0.0f, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(AnimatorManager::ShouldUpdate(c.delta, c.scale, c.unscaled), c.advances)
            << c.delta << " " << c.scale << " " << c.unscaled;
}

// Lists by update mode, swap-removal with the moved entry's index kept right.
TEST_F(AnimatorManagerTest, ListsFollowTheUpdateModeAndRemoveBySwapping)
{
    AnimatorController& controller = MakeController();
    GameObject& go = MakeGameObject("Actors");
    Animator& a = AddAnimator(go, &controller);
    Animator& b = AddAnimator(MakeGameObject("B"), &controller);
    Animator& c = AddAnimator(MakeGameObject("C"), &controller);
    // Built by hand so that the mode is set before AttachComponent: it joins the physics list at
    // once and never needs a move between lists.
    Animator* physics = CreateObjectFromCode<Animator>();
    physics->m_Controller = &controller;
    physics->m_UpdateMode = Animator::kUpdateAnimatePhysics;
    MakeGameObject("P").AttachComponent(*physics);

    ASSERT_EQ(Manager().GetNormalList().size(), 3u);
    ASSERT_EQ(Manager().GetPhysicsList().size(), 1u);
    EXPECT_EQ(physics->GetPhysicsListIndex(), 0);
    EXPECT_EQ(physics->GetNormalListIndex(), -1);

    // The list was a, b, c. Removing slot 0 moves the last entry, c, into it and leaves c, b, so
    // c's index must change from 2 to 0 while b keeps 1.
    a.SetEnabled(false);
    ASSERT_EQ(Manager().GetNormalList().size(), 2u);
    EXPECT_EQ(a.GetNormalListIndex(), -1);
    EXPECT_EQ(Manager().GetNormalList()[0], &c);
    EXPECT_EQ(c.GetNormalListIndex(), 0);
    EXPECT_EQ(b.GetNormalListIndex(), 1);

    // A disabled one, or one without a controller, does not join.
    Manager().AddAnimator(a);
    EXPECT_EQ(a.GetNormalListIndex(), -1);
    Animator& bare = AddAnimator(MakeGameObject("Bare"), nullptr);
    EXPECT_EQ(bare.GetNormalListIndex(), -1);

    // Another update mode moves it to the other list.
    c.SetUpdateMode(Animator::kUpdateAnimatePhysics);
    // c leaves slot 0 of the normal list, so b moves there from 1, and c goes behind the Animator
    // already in the physics list, at 1.
    EXPECT_EQ(c.GetNormalListIndex(), -1);
    EXPECT_EQ(c.GetPhysicsListIndex(), 1);
    EXPECT_EQ(Manager().GetNormalList()[0], &b);
    EXPECT_EQ(b.GetNormalListIndex(), 0);

    // Destruction has to take the Animator off its list too, or the list would hold a dangling
    // pointer. c then moves from 1 to 0.
    DestroyObjectChecked(physics);
    ASSERT_EQ(Manager().GetPhysicsList().size(), 1u);
    EXPECT_EQ(c.GetPhysicsListIndex(), 0);
}

// Culling mode 1 with no renderer: never visible, so pass 2 never runs
// (the first-evaluation flag stays), while pass 1 keeps the machine going.
TEST_F(AnimatorManagerTest, CulledWithoutRenderersOnlyPassOneRuns)
{
    AnimatorController& controller = MakeController();
    GameObject& culledObject = MakeGameObject("Culled");
    Animator* culled = CreateObjectFromCode<Animator>();
    culled->m_Controller = &controller;
    culled->m_CullingMode = Animator::kCullBasedOnRenderers;
    culledObject.AttachComponent(*culled);
    Animator& shown = AddAnimator(MakeGameObject("Shown"), &controller);

    culled->SetFloat(IdOf("Speed"), 1.0f);
    RunFrames(3);
    EXPECT_FALSE(culled->IsVisible());
    EXPECT_EQ(CurrentState(*culled), IdOf("Move"));
    ASSERT_NE(MemoryOf(*culled), nullptr);
    EXPECT_TRUE(MemoryOf(*culled)->m_FirstEval);
    // The control: the same frames do clear the flag on an Animator that is not culled.
    EXPECT_FALSE(MemoryOf(shown)->m_FirstEval);
}

// Time scale 0 while real time passes: the normal passes run; mode 2 takes
// the unscaled delta, the others evaluate with delta 0.
TEST_F(AnimatorManagerTest, TimeScaleZeroAdvancesOnlyUnscaledAnimators)
{
    AnimatorController& controller = MakeController();
    Animator& scaled = AddAnimator(MakeGameObject("Scaled"), &controller);
    Animator* unscaled = CreateObjectFromCode<Animator>();
    unscaled->m_Controller = &controller;
    unscaled->m_UpdateMode = Animator::kUpdateUnscaledTime;
    MakeGameObject("Unscaled").AttachComponent(*unscaled);
    RunFrame();
    GetTimeManager().SetTimeScale(0.0f);
    RunFrame();
    // Were real time to stand still, both Animators would get 0 and the comparison below would
    // prove nothing.
    ASSERT_GT(GetTimeManager().GetRealDeltaTime(), 0.0);
    EXPECT_EQ(GetTimeManager().GetDeltaTime(), 0.0f);
    ASSERT_TRUE(scaled.HasControllerMemory() && unscaled->HasControllerMemory());
    EXPECT_EQ(scaled.GetEvaluationSet().input->m_DeltaTime, 0.0f);
    EXPECT_FLOAT_EQ(unscaled->GetEvaluationSet().input->m_DeltaTime, float(GetTimeManager().GetRealDeltaTime()));
}

// A game object with an avatar that moves by root motion.
class AnimatorRootMotionTest : public AnimatorManagerTest
{
protected:
    // The first frame binds the Animator and sets its avatar frame at x = 1. Only then is the
    // transform moved, so the two disagree when a test starts. A failed ASSERT here keeps the test
    // body from running with a half-made fixture.
    void SetUp() override
    {
        AnimatorManagerTest::SetUp();
        m_Controller = &MakeController();
        m_Avatar = &MakeAvatar({-1, 0}, {IdOf(""), IdOf("Hips")}, 1);
        m_Object = &MakeGameObject("Walker", Vector3f(1.0f, 0.0f, 0.0f));
        m_Probe = &AddComponent<RootMotionProbe>(*m_Object);
        m_Animator = &AddAnimator(*m_Object, m_Controller, m_Avatar);
        RunFrame();
        ASSERT_TRUE(m_Animator->HasControllerMemory());
        // Moved without a notice: the avatar frame still holds x = 1.
        TransformOf(*m_Object).SetPositionSilently(Vector3f(4.0f, 0.0f, 0.0f));
        // The binding frame may have sent messages of its own; tests count from here.
        m_Probe->builtinMoves = 0;
    }
    float X() { return TransformOf(*m_Object).GetPosition().x; }

    AnimatorController* m_Controller = nullptr;
    Avatar* m_Avatar = nullptr;
    GameObject* m_Object = nullptr;
    RootMotionProbe* m_Probe = nullptr;
    Animator* m_Animator = nullptr;
};

TEST_F(AnimatorRootMotionTest, UnconsumedBuiltinRootMotionPlacesTheTransformAtTheAvatarFrame)
{
    RunFrame();
    // The message was sent and nobody consumed it, so the transform goes back from 4 to 1.
    EXPECT_GT(m_Probe->builtinMoves, 0);
    EXPECT_FLOAT_EQ(X(), 1.0f);
}

TEST_F(AnimatorRootMotionTest, AConsumerOfTheBuiltinMessageKeepsTheTransform)
{
    // The probe now claims the message, which suppresses the write that would put the transform
    // back at 1.
    m_Probe->consume = true;
    RunFrame();
    EXPECT_GT(m_Probe->builtinMoves, 0);
    EXPECT_FLOAT_EQ(X(), 4.0f);
    // The avatar frame follows the transform afterwards.
    EXPECT_FLOAT_EQ(MemoryOf(*m_Animator)->m_AvatarX.t.x, 4.0f);
}

TEST_F(AnimatorRootMotionTest, OnAnimatorMoveTakesOverFromTheBuiltinMotion)
{
    // The probe only counts the call and moves nothing, so x stays 4: neither motion is applied on
    // the receiver's behalf.
    m_Probe->SetWantsMove(true);
    RunFrame();
    EXPECT_EQ(m_Probe->moves, 1);
    EXPECT_EQ(m_Probe->builtinMoves, 0);
    EXPECT_FLOAT_EQ(X(), 4.0f);
}

TEST_F(AnimatorRootMotionTest, WithoutApplyRootMotionNothingMovesTheTransform)
{
    m_Animator->SetApplyRootMotion(false);
    RunFrame();
    EXPECT_EQ(m_Probe->builtinMoves, 0);
    EXPECT_FLOAT_EQ(X(), 4.0f);
}

// A receiver that clears the Animator's records during its message leaves the pass safe.
TEST_F(AnimatorRootMotionTest, AReceiverClearingTheRecordsMidPassIsSafe)
{
    m_Probe->SetWantsMove(true);
    // Drops the records while the pass that sent the message is still working on this Animator.
    m_Probe->onMove = [this] { m_Animator->ClearBindings(); };
    RunFrame();
    EXPECT_EQ(m_Probe->moves, 1);
    // Pass 2 of the same frame binds it again.
    EXPECT_TRUE(m_Animator->HasControllerMemory());
    // A second frame shows that the new binding is complete enough to send the message again.
    RunFrame();
    EXPECT_EQ(m_Probe->moves, 2);
}

// A move receiver destroying its own game object ends the Animator's root motion step.
TEST_F(AnimatorRootMotionTest, AnOnAnimatorMoveReceiverDestroyingItsGameObjectIsSafe)
{
    // Taken beforehand, since m_Animator dangles once the object is gone; only a lookup by ID can
    // then tell that it was destroyed.
    const SInt32 id = m_Animator->GetInstanceID();
    m_Probe->SetWantsMove(true);
    m_Probe->onMove = [this] { DestroyObjectChecked(m_Object); };
    RunFrame();
    EXPECT_EQ(Object::IDToPointer(id), nullptr);
}

TEST_F(AnimatorRootMotionTest, ABuiltinMoveReceiverDestroyingItsGameObjectIsSafe)
{
    const SInt32 id = m_Animator->GetInstanceID();
    // SetWantsMove stays off here, so the destruction happens inside the builtin message, a
    // different path from the test above.
    m_Probe->onBuiltinMove = [this] { DestroyObjectChecked(m_Object); };
    RunFrame();
    EXPECT_EQ(Object::IDToPointer(id), nullptr);
}

// No controller memory (a controller without a constant): listed, but no
// job, message or write touches it.
TEST_F(AnimatorManagerTest, AnAnimatorWithoutControllerMemoryIsSkippedEverywhere)
{
    AnimatorController& empty = MakeAsset<AnimatorController>();
    Avatar& avatar = MakeAvatar({-1, 0}, {IdOf(""), IdOf("Hips")}, 1);
    GameObject& go = MakeGameObject("Idle", Vector3f(2.0f, 0.0f, 0.0f));
    RootMotionProbe& probe = AddComponent<RootMotionProbe>(go);
    Animator& animator = AddAnimator(go, &empty, &avatar);
    // Having a controller is enough to be listed, even one without a constant; the Animator
    // without any controller in the list test gets -1.
    EXPECT_EQ(animator.GetNormalListIndex(), 0);
    // Moved silently, as in the root motion setup, so a write from an older frame would show as a
    // change from 3.
    TransformOf(go).SetPositionSilently(Vector3f(3.0f, 0.0f, 0.0f));
    probe.SetWantsMove(true);
    RunFrames(3);
    EXPECT_FALSE(animator.HasControllerMemory());
    EXPECT_EQ(probe.moves, 0);
    EXPECT_EQ(probe.builtinMoves, 0);
    EXPECT_FLOAT_EQ(TransformOf(go).GetPosition().x, 3.0f);
    // The avatar's memory exists even without controller memory, so its flag can be read: still
    // set, it shows that pass 2 never evaluated this Animator.
    ASSERT_NE(MemoryOf(animator), nullptr);
    EXPECT_TRUE(MemoryOf(animator)->m_FirstEval);
}
} // namespace

