// The Animator's outputs as their real consumers take them: a Rigidbody2D
// and a CharacterController taking the built-in root motion, and a skinned
// renderer dropping its bone map when the Animator clears its records.
#include <gtest/gtest.h>
#include "Runtime/Animator/Tests/AnimatorComponentTestSupport.h"
#include "Runtime/Mesh/Mesh.h"
#include "Runtime/Mesh/MeshRegistration.h"
#include "Runtime/Mesh/SkinnedMeshRenderer.h"
#include "Runtime/Physics/CharacterController.h"
#include "Runtime/Physics/PhysicsManager.h"
#include "Runtime/Physics/PhysicsRegistration.h"
#include "Runtime/Physics/Tests/PhysicsTestSupport.h"
#include "Runtime/Physics2D/Physics2DRegistration.h"
#include "Runtime/Physics2D/Rigidbody2D.h"
#include "Runtime/Scene/AnimationInterface.h"

namespace
{
using namespace animatortest;

class AnimatorConsumerTest : public AnimatorTest
{
protected:
    // A walker with an avatar that moves by root motion, moved without a
    // notice so that the Animator's own placement would put it back at x = 1.
    Animator& MakeWalker(GameObject& go)
    {
        Animator& animator = AddAnimator(go, &MakeController(), &MakeAvatar({-1, 0}, {IdOf(""), IdOf("Hips")}, 1));
        RunFrame();
        EXPECT_TRUE(animator.HasControllerMemory());
        TransformOf(go).SetPositionSilently(Vector3f(4.0f, 0.0f, 0.0f));
        return animator;
    }
};

TEST_F(AnimatorConsumerTest, AKinematicRigidbody2DTakesTheBuiltinRootMotion)
{
    GameObject& go = MakeGameObject("Walker", Vector3f(1.0f, 0.0f, 0.0f));
    Rigidbody2D* body = CreateObjectFromCode<Rigidbody2D>();
    body->m_IsKinematic = true;
    go.AttachComponent(*body);
    ASSERT_NE(body->GetBody(), nullptr);
    RootMotionProbe& probe = AddComponent<RootMotionProbe>(go);
    MakeWalker(go);
    RunFrame();
    EXPECT_TRUE(probe.sawHandled);
    EXPECT_FLOAT_EQ(TransformOf(go).GetPosition().x, 4.0f);
}

class AnimatorCharacterControllerTest : public AnimatorConsumerTest
{
protected:
    void SetUp() override
    {
        AnimatorConsumerTest::SetUp();
        physicstest::ResetPhysicsForTest();
    }
    void TearDown() override
    {
        AnimatorConsumerTest::TearDown();
        CleanupPhysics();
    }
};

TEST_F(AnimatorCharacterControllerTest, ACharacterControllerTakesTheBuiltinRootMotion)
{
    GameObject& go = MakeGameObject("Walker", Vector3f(1.0f, 0.0f, 0.0f));
    AddComponent<CharacterController>(go);
    // After the controller: it sees the record as the controller left it.
    RootMotionProbe& probe = AddComponent<RootMotionProbe>(go);
    MakeWalker(go);
    probe.builtinMoves = 0;
    RunFrame();
    EXPECT_GT(probe.builtinMoves, 0);
    EXPECT_TRUE(probe.sawHandled);
}

// Skinned renderers ask the Animator for bones through the animation interface.
class BoneMapAnimation final : public IAnimation
{
public:
    const void* GetSkeletonPose(Animator&) override { return nullptr; }
    bool GetSkinnedBoneMatrices(Animator&, const UInt16*, int, Matrix4x4f*) override { return false; }
    AnimatorPoseJobFunction GetPoseJobFunction() override { return nullptr; }
    bool BindSkinnedBones(Animator&, const UInt32*, int count, UInt16* out) override
    {
        for (int i = 0; i < count; ++i)
            out[i] = 0;
        return true;
    }
};

TEST_F(AnimatorConsumerTest, ClearingTheRecordsUnbindsTheSkinnedRenderer)
{
    BoneMapAnimation bones;
    IAnimation* previous = GetIAnimation();
    SetIAnimation(&bones);
    GameObject& go = MakeGameObject("Character");
    Animator& animator = AddAnimator(go, &MakeController());
    Mesh& mesh = MakeAsset<Mesh>();
    Matrix4x4f pose;
    mesh.SetBindposes(&pose, 1);
    mesh.SetBoneNameHashes({IdOf("Hips")});
    GameObject& body = MakeGameObject("Body", Vector3f(0, 0, 0), Quaternionf::identity(), &TransformOf(go));
    SkinnedMeshRenderer& renderer = AddComponent<SkinnedMeshRenderer>(body);
    renderer.SetMesh(&mesh);
    renderer.BindToAnimator();
    ASSERT_EQ(renderer.GetBoundAnimator(), &animator);
    animator.ClearBindings();
    EXPECT_EQ(renderer.GetBoundAnimator(), nullptr);
    // The modification messages clear through the same path.
    renderer.BindToAnimator();
    ASSERT_EQ(renderer.GetBoundAnimator(), &animator);
    MessageData none;
    animator.SendMessageAny(kOnDidModifyAnimatorController, none);
    EXPECT_EQ(renderer.GetBoundAnimator(), nullptr);
    SetIAnimation(previous);
}
} // namespace
