// Humanoid Animators in the frame passes: pass 2 retargets the human pose,
// solves IK once more after each IK layer's "OnAnimatorIK" (sent on the main
// thread between the batches) and writes the skeleton to the bones or, without
// a hierarchy, to the pose that skinning reads; culled ones are not
// retargeted; an avatar lacking a required bone plays as non-human.
#include <gtest/gtest.h>
#include <cmath>
#include <cstring>
#include "Runtime/Animation/AnimationSampling.h"
#include "Runtime/Animator/Evaluation/SkeletonPoseOps.h"
#include "Runtime/Animator/Evaluation/XformMath.h"
#include "Runtime/Animator/Tests/AnimatorHumanoidTestSupport.h"
#include "Runtime/Core/Tests/LogCapture.h"

namespace
{
using namespace animatortest;
using humantest::FixtureBones;

float Distance(const Vector3f& a, const Vector3f& b) { return Magnitude(a - b); }

void ExpectNear(const Vector3f& actual, const Vector3f& expected, float tolerance, const std::string& what)
{
    for (int axis = 0; axis < 3; ++axis)
        EXPECT_NEAR(actual[axis], expected[axis], tolerance) << what << " axis " << axis;
}

// Where the reference pose puts a node, the avatar at the origin.
Vector3f ReferencePosition(UInt32 node)
{
    Vector3f position(0, 0, 0);
    for (SInt32 n = SInt32(node); n > 0; n = FixtureBones()[size_t(n)].parent)
        position += ToVector3(FixtureBones()[size_t(n)].position);
    return position;
}

float Normalized(Animator& animator)
{
    AnimatorStateReport report;
    EXPECT_TRUE(animator.GetCurrentAnimatorStateInfo(0, &report));
    return report.normalizedTime;
}

// Each IK layer's receiver sets a right-hand goal next to where the hand is
// and throws the hand transform off; the next receiver (or the frame's end)
// finds the hand at that goal: an IK batch and a write batch ran in between.
TEST_F(AnimatorHumanoidTest, IKLayersHearOnAnimatorIKInOrderEachFollowedByAnIKAndAWriteBatch)
{
    struct Row
    {
        std::vector<bool> ikPasses;
        std::vector<int> heard;
    };
    const Row rows[] = {
        {{true, true}, {0, 1}},
        {{false, true, true}, {1, 2}},
        {{true, false, true}, {0, 2}},
        {{false, false}, {}},
    };
    Avatar& avatar = MakeHumanAvatar();
    // The elbow bent: a straight limb cannot bend toward a goal.
    AnimationClip& clip = MakeHumanClip({{MuscleBinding("Right Forearm Stretch"), -0.5f}});
    for (const Row& row : rows)
    {
        SCOPED_TRACE(::testing::PrintToString(row.ikPasses));
        Character character = MakeCharacter("Waver", MakeHumanController(clip, row.ikPasses), avatar);
        Animator& animator = *character.animator;
        Transform& hand = *character.nodes[humantest::kRightHand];
        RootMotionProbe& probe = AddComponent<RootMotionProbe>(*character.go);
        probe.SetWantsIK(true);
        RunFrame();
        ASSERT_TRUE(animator.IsHuman());
        ASSERT_TRUE(animator.HasControllerMemory());
        probe.ikLayers.clear();

        bool pending = false;
        Vector3f goal;
        // Where the previous receiver's goal should have put the hand.
        auto expectHandAtGoal = [&](const char* when) {
            if (!pending)
                return;
            ExpectNear(hand.GetPosition(), goal, 1e-4f, when);
            // The IK stage clears the weights it solved.
            EXPECT_EQ(OutputOf(animator).m_HumanPoseOutput->m_GoalArray[3].m_WeightT, 0.0f) << when;
        };
        probe.onIK = [&] {
            expectHandAtGoal("at the next OnAnimatorIK");
            const Vector3f at = hand.GetPosition();
            goal = at + Vector3f(-0.08f, -0.1f, 0.1f * float(probe.ikLayers.size()));
            anim::HumanGoal& target = OutputOf(animator).m_HumanPoseOutput->m_GoalArray[3];
            target.m_X.t = tavrin::math::float4(goal.x, goal.y, goal.z, 0.0f);
            target.m_WeightT = 1.0f;
            hand.SetPositionSilently(Vector3f(50.0f, 50.0f, 50.0f));
            pending = true;
        };
        RunFrame();
        EXPECT_EQ(probe.ikLayers, row.heard);
        expectHandAtGoal("after the frame");
        DestroyObjectChecked(character.go);
    }
}

// Culled (no renderer below it, culling mode 1): the state machine moves on,
// the human skeleton pose is never built and the bones keep their places.
TEST_F(AnimatorHumanoidTest, ACulledHumanoidIsNotRetargeted)
{
    Avatar& avatar = MakeHumanAvatar();
    AnimatorController& controller = MakeHumanController(MakeHumanClip(RaisedArm()));
    Character shown = MakeCharacter("Shown", controller, avatar);
    Character culled =
        MakeCharacter("Culled", controller, avatar, true, Vector3f(3, 0, 0), Animator::kCullBasedOnRenderers);
    ASSERT_TRUE(culled.animator->IsHuman());
    ASSERT_TRUE(culled.animator->HasControllerMemory());
    EXPECT_FALSE(culled.animator->IsVisible());
    const anim::SkeletonPose& poseA = *WorkspaceOf(*culled.animator).m_BodySkeletonPoseA;
    const std::vector<tavrin::math::xform> made(poseA.m_X.Get(), poseA.m_X.Get() + poseA.count);
    RunFrames(5);
    EXPECT_GT(Normalized(*culled.animator), 0.1f);
    for (UInt32 i = 0; i < poseA.count; ++i)
        EXPECT_EQ(std::memcmp(&poseA.m_X[i], &made[i], sizeof(tavrin::math::xform)), 0) << "node " << i;
    ExpectNear(culled.nodes[humantest::kRightHand]->GetPosition(),
               Vector3f(3, 0, 0) + ReferencePosition(humantest::kRightHand), 1e-6f, "culled hand");
    // The visible twin is retargeted: its arm is raised away from the reference pose.
    EXPECT_GT(Distance(shown.nodes[humantest::kRightHand]->GetPosition(), ReferencePosition(humantest::kRightHand)),
              0.01f);
}

// The same pose three ways: bound bones (normal and animate-physics update)
// and, without a hierarchy, the global skeleton pose and its exposed bones.
TEST_F(AnimatorHumanoidTest, AHumanoidPosesItsBonesOrWithoutAHierarchyItsSkeletonPose)
{
    Avatar& avatar = MakeHumanAvatar();
    AnimatorController& controller = MakeHumanController(MakeHumanClip(RaisedArm()));
    Character bones = MakeCharacter("Bones", controller, avatar);
    Character physics = MakeCharacter("Physics", controller, avatar);
    physics.animator->SetUpdateMode(Animator::kUpdateAnimatePhysics);
    Character optimised = MakeCharacter("Optimised", controller, avatar, false);
    RunFrames(3);
    ASSERT_TRUE(optimised.animator->IsHuman());
    ASSERT_TRUE(MemoryOf(*optimised.animator)->m_SkeletonPoseOutputReady);
    const anim::SkeletonPose& global = *OutputOf(*optimised.animator).m_SkeletonPoseOutput;
    ASSERT_EQ(global.count, humantest::kAvatarNodeCount);
    for (UInt32 node = 1; node < humantest::kHumanNodeCount; ++node)
    {
        const std::string name = FixtureBones()[node].name;
        const Vector3f expected = ToVector3(global.m_X[node].t);
        ExpectNear(bones.nodes[node]->GetPosition(), expected, 1e-4f, name);
        ExpectNear(physics.nodes[node]->GetPosition(), expected, 1e-4f, name + " (animate physics)");
    }
    // The exposed bones take their nodes' world pose.
    for (UInt32 node : {humantest::kHead, humantest::kRightHand})
        ExpectNear(optimised.nodes[node]->GetPosition(), ToVector3(global.m_X[node].t), 1e-5f, "exposed");
    // Away from the reference pose, limb lengths kept.
    const Vector3f hand = ToVector3(global.m_X[humantest::kRightHand].t);
    const Vector3f elbow = ToVector3(global.m_X[humantest::kRightLowerArm].t);
    EXPECT_NEAR(Distance(hand, elbow), 0.25f, 1e-4f);
    EXPECT_GT(Distance(hand - ToVector3(global.m_X[humantest::kRightUpperArm].t),
                       ReferencePosition(humantest::kRightHand) - ReferencePosition(humantest::kRightUpperArm)),
              0.01f);
    // "Prop", a node of the avatar only: not a bound bone, it rides on its hand;
    // in the pose it takes its default place below the hand.
    ExpectNear(bones.nodes[humantest::kProp]->GetLocalPosition(), Vector3f(0.05f, 0, 0), 0.0f, "bound prop");
    const tavrin::math::xform& handX = global.m_X[humantest::kRightHand];
    const Vector3f prop =
        hand + ToVector3(anim::xmath::Rotate(handX.q, tavrin::math::float4(0.05f, 0, 0, 0)));
    ExpectNear(ToVector3(global.m_X[humantest::kProp].t), prop, 1e-5f, "pose prop");
}

// A Human without LeftUpperLeg (or another required bone): one error naming
// the avatar and the bone at bind, then it plays as a non-human avatar (no
// human records, no IK messages) without reading outside its records.
TEST_F(AnimatorHumanoidTest, AnAvatarLackingARequiredBoneIsReportedOnceAndPlaysAsNonHuman)
{
    for (UInt32 bone : {1u, 18u, 0u})
    {
        const std::string name = anim::HumanBoneName(bone);
        SCOPED_TRACE(name);
        auto broken = std::make_unique<humantest::HumanFixture>();
        broken->human->m_HumanBoneIndex[bone] = -1;
        Avatar& avatar = MakeHumanAvatar("Broken", broken.get());
        LogCapture log;
        Character character =
            MakeCharacter("Limping", MakeHumanController(MakeHumanClip(RaisedArm()), {true, true}), avatar);
        RootMotionProbe& probe = AddComponent<RootMotionProbe>(*character.go);
        probe.SetWantsIK(true);
        const Vector3f hand = character.nodes[humantest::kRightHand]->GetPosition();
        RunFrames(4);
        Animator& animator = *character.animator;
        EXPECT_FALSE(animator.IsHuman());
        ASSERT_TRUE(animator.HasControllerMemory());
        EXPECT_GT(Normalized(animator), 0.1f);
        EXPECT_EQ(WorkspaceOf(animator).m_BodySkeletonPoseA, nullptr);
        EXPECT_EQ(OutputOf(animator).m_HumanPoseOutput, nullptr);
        EXPECT_TRUE(probe.ikLayers.empty());
        EXPECT_EQ(character.nodes[humantest::kRightHand]->GetPosition(), hand);
        const std::vector<LogCapture::Entry> entries = log.Entries();
        ASSERT_EQ(entries.size(), 1u);
        EXPECT_EQ(entries[0].message, "Avatar 'Broken' lacks the human bone " + name);
        EXPECT_EQ(entries[0].type, kLogTypeError);
        // Binding again (as an Animator without controller memory does on every pass) says it no more.
        animator.ClearBindings();
        RunFrames(2);
        EXPECT_EQ(log.Count(), 1u);
        // A modified avatar is checked afresh.
        avatar.SetAvatarConstant(broken->avatar, Avatar::TOSMap());
        RunFrame();
        EXPECT_EQ(log.Count(), 2u);
        DestroyObjectChecked(character.go);
        DestroyObjectChecked(&avatar);
    }
}

// An OnAnimatorIK receiver destroying an Animator met earlier in the same
// layer leaves the IK and write batches safe.
TEST_F(AnimatorHumanoidTest, AnIKReceiverDestroyingAnotherAnimatorIsSafe)
{
    Avatar& avatar = MakeHumanAvatar();
    AnimatorController& controller = MakeHumanController(MakeHumanClip(RaisedArm()), {true});
    Character first = MakeCharacter("First", controller, avatar);
    const SInt32 firstID = first.animator->GetInstanceID();
    Character second = MakeCharacter("Second", controller, avatar, true, Vector3f(2, 0, 0));
    RootMotionProbe& probe = AddComponent<RootMotionProbe>(*second.go);
    probe.SetWantsIK(true);
    probe.onIK = [&] {
        if (Object::IDToPointer(firstID) != nullptr)
            DestroyObjectChecked(first.go);
    };
    RunFrame();
    EXPECT_EQ(probe.ikLayers, std::vector<int>({0}));
    EXPECT_EQ(Object::IDToPointer(firstID), nullptr);
    EXPECT_TRUE(second.animator->HasControllerMemory());
    EXPECT_TRUE(second.animator->IsHuman());
}

// Sampling a humanoid clip on a game object poses its bones as playing the
// clip does; a clip without a muscle clip puts the humanoid in its neutral
// pose (every muscle 0: the arm straight out as in the reference pose).
TEST_F(AnimatorHumanoidTest, SamplingAHumanoidClipPosesTheBonesAsPlayingItDoes)
{
    Avatar& avatar = MakeHumanAvatar();
    AnimationClip& clip = MakeHumanClip(RaisedArm());
    Character played = MakeCharacter("Played", MakeHumanController(clip), avatar);
    RunFrames(2);
    GameObject& go = MakeGameObject("Sampled");
    const std::vector<Transform*> nodes = MakeHumanHierarchy(go);
    Animator& sampler = AddAnimator(go, nullptr, &avatar);
    ASSERT_TRUE(sampler.IsHuman());
    EXPECT_TRUE(SampleAnimation(go, clip, 0.5f));
    for (UInt32 node = 1; node < humantest::kHumanNodeCount; ++node)
        ExpectNear(nodes[node]->GetPosition(), played.nodes[node]->GetPosition(), 1e-4f, FixtureBones()[node].name);

    AnimationClip& still = MakeAsset<AnimationClip>();
    still.SetName("Still");
    still.SetAnimationType(AnimationClip::kHumanoid);
    ASSERT_EQ(still.GetRuntimeAsset(), nullptr);
    SampleAnimation(go, still, 0.0f);
    const Vector3f shoulder = nodes[humantest::kRightUpperArm]->GetPosition();
    ExpectNear(nodes[humantest::kRightHand]->GetPosition() - shoulder,
               ReferencePosition(humantest::kRightHand) - ReferencePosition(humantest::kRightUpperArm), 1e-4f,
               "neutral arm");
}
} // namespace
