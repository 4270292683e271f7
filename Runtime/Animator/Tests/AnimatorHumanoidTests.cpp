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

// The same pose three ways, on characters away from the origin, turned and
// scaled: bound bones (normal and animate-physics update) and, without a
// hierarchy, the global skeleton pose and its exposed bones. Each node stands
// where the human stages put it for the clip's muscles, placed by the
// character's transform.
TEST_F(AnimatorHumanoidTest, AHumanoidPosesItsBonesOrWithoutAHierarchyItsSkeletonPose)
{
    Avatar& avatar = MakeHumanAvatar();
    AnimatorController& controller = MakeHumanController(MakeHumanClip(RaisedArm()));
    const Placement away = Away();
    Character bones = MakeCharacter("Bones", controller, avatar, true, away);
    Character physics = MakeCharacter("Physics", controller, avatar, true, away);
    physics.animator->SetUpdateMode(Animator::kUpdateAnimatePhysics);
    Character optimised = MakeCharacter("Optimised", controller, avatar, false, away);
    RunFrames(3);
    ASSERT_TRUE(optimised.animator->IsHuman());
    ASSERT_TRUE(MemoryOf(*optimised.animator)->m_SkeletonPoseOutputReady);
    const std::vector<tavrin::math::xform> posed = PosedNodes(RaisedArm());
    ASSERT_EQ(posed.size(), size_t(humantest::kAvatarNodeCount));
    // The muscles matter: the raised hand is away from the neutral one.
    EXPECT_GT(Distance(ToVector3(posed[humantest::kRightHand].t),
                       ToVector3(PosedNodes({})[humantest::kRightHand].t)),
              0.05f);
    const anim::SkeletonPose& global = *OutputOf(*optimised.animator).m_SkeletonPoseOutput;
    ASSERT_EQ(global.count, humantest::kAvatarNodeCount);
    for (UInt32 node = 1; node < humantest::kAvatarNodeCount; ++node)
    {
        const std::string name = FixtureBones()[node].name;
        const Vector3f expected = away.World(ToVector3(posed[node].t));
        ExpectNear(bones.nodes[node]->GetPosition(), expected, 1e-4f, name);
        ExpectNear(physics.nodes[node]->GetPosition(), expected, 1e-4f, name + " (animate physics)");
        ExpectNear(ToVector3(global.m_X[node].t), expected, 1e-4f, name + " (pose)");
    }
    // The exposed bones take their nodes' world pose.
    for (UInt32 node : {humantest::kHead, humantest::kRightHand})
        ExpectNear(optimised.nodes[node]->GetPosition(), ToVector3(global.m_X[node].t), 1e-5f, "exposed");
    // "Prop", a node of the avatar only, is not a bound bone: it rides on its hand.
    ExpectNear(bones.nodes[humantest::kProp]->GetLocalPosition(), Vector3f(0.05f, 0, 0), 0.0f, "bound prop");
}

// A Human without LeftUpperLeg (or another required bone): one error naming
// the avatar and the bone at bind, then it plays as a non-human avatar (no
// human records, no IK messages) without reading outside its records.
// Every bone there but a reference pose short of the skeleton: refused the
// same way, and said so.
TEST_F(AnimatorHumanoidTest, AnAvatarLackingARequiredBoneIsReportedOnceAndPlaysAsNonHuman)
{
    struct Row
    {
        SInt32 bone; // the bone taken away, -1 for the pose cut short
        std::string error;
    };
    const Row rows[] = {
        {1, "Avatar 'Broken' lacks the human bone LeftUpperLeg"},
        {18, "Avatar 'Broken' lacks the human bone RightHand"},
        {0, "Avatar 'Broken' lacks the human bone Hips"},
        {-1, "Avatar 'Broken' has an incomplete human reference pose"},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.error);
        auto broken = std::make_unique<humantest::HumanFixture>();
        if (row.bone >= 0)
            broken->human->m_HumanBoneIndex[row.bone] = -1;
        else
            broken->referencePose->count = humantest::kHumanNodeCount - 1;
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
        EXPECT_EQ(entries[0].message, row.error);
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
// clip does, both where the human stages put them, placed by the transform
// (away from the origin, turned, scaled). A clip without a muscle clip, or
// with sample data read outside its curves (reported), puts the humanoid in
// its neutral pose (every muscle 0) at the same place.
TEST_F(AnimatorHumanoidTest, SamplingAHumanoidClipPosesTheBonesAsPlayingItDoes)
{
    Avatar& avatar = MakeHumanAvatar();
    AnimationClip& clip = MakeHumanClip(RaisedArm());
    const Placement away = Away();
    Character played = MakeCharacter("Played", MakeHumanController(clip), avatar, true, away);
    RunFrames(2);
    GameObject& go = MakeGameObject("Sampled", away.position, away.rotation);
    const std::vector<Transform*> nodes = MakeHumanHierarchy(go);
    TransformOf(go).SetLocalScale(Vector3f(away.scale, away.scale, away.scale));
    Animator& sampler = AddAnimator(go, nullptr, &avatar);
    ASSERT_TRUE(sampler.IsHuman());
    const std::vector<tavrin::math::xform> raised = PosedNodes(RaisedArm());
    const std::vector<tavrin::math::xform> neutral = PosedNodes({});
    ASSERT_EQ(neutral.size(), size_t(humantest::kAvatarNodeCount));
    auto expectPosed = [&](const std::vector<tavrin::math::xform>& posed, const char* what) {
        for (UInt32 node = 1; node < humantest::kHumanNodeCount; ++node)
            ExpectNear(nodes[node]->GetPosition(), away.World(ToVector3(posed[node].t)), 1e-4f,
                       std::string(what) + " " + FixtureBones()[node].name);
    };

    EXPECT_TRUE(SampleAnimation(go, clip, 0.5f));
    expectPosed(raised, "sampled");
    for (UInt32 node = 1; node < humantest::kHumanNodeCount; ++node)
        ExpectNear(nodes[node]->GetPosition(), played.nodes[node]->GetPosition(), 1e-4f, FixtureBones()[node].name);

    AnimationClip& still = MakeAsset<AnimationClip>();
    still.SetName("Still");
    still.SetAnimationType(AnimationClip::kHumanoid);
    ASSERT_EQ(still.GetRuntimeAsset(), nullptr);
    SampleAnimation(go, still, 0.0f);
    expectPosed(neutral, "no muscle clip:");

    SampleAnimation(go, clip, 0.5f);
    AnimationClip& broken = MakeHumanClip(RaisedArm(), "Broken");
    broken.GetMuscleClip()->m_IndexArray[MuscleBinding("Spine Front-Back")] = 99;
    LogCapture log;
    SampleAnimation(go, broken, 0.5f);
    expectPosed(neutral, "invalid sample data:");
    const std::vector<LogCapture::Entry> entries = log.Entries();
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].message, "Animation clip 'Broken' has invalid sample data");
}

// Feet held by IK (the state's IK on feet): the clip's foot goals, placed by
// the character's transform, are where the first IK batch puts the feet,
// before any "OnAnimatorIK", and the avatar memory keeps them. With the feet
// stabilised, a character moved slowly leaves its feet where they were.
TEST_F(AnimatorHumanoidTest, FeetHeldByIKLandOnTheClipsGoalsAndStayWhenTheCharacterCreeps)
{
    // Knees bent: a straight leg cannot bend toward a goal.
    const std::vector<std::pair<UInt32, float>> knees = {{MuscleBinding("Left Lower Leg Stretch"), -0.4f},
                                                         {MuscleBinding("Right Lower Leg Stretch"), -0.4f}};
    const std::vector<tavrin::math::xform> posed = PosedNodes(knees);
    ASSERT_EQ(posed.size(), size_t(humantest::kAvatarNodeCount));
    struct Foot
    {
        UInt32 goal;
        UInt32 node;
        const char* name;
        Vector3f target; // where the foot should stand, in the avatar's frame
    };
    // Lifted, forward and out of the posed place, rotation kept.
    auto posedAt = [&](UInt32 node) { return ToVector3(posed[node].t); };
    Foot feet[] = {
        {0, humantest::kLeftFoot, "LeftFoot", posedAt(humantest::kLeftFoot) + Vector3f(-0.03f, 0.08f, 0.05f)},
        {1, humantest::kRightFoot, "RightFoot", posedAt(humantest::kRightFoot) + Vector3f(0.02f, 0.1f, -0.04f)},
    };
    std::vector<std::pair<UInt32, float>> curves = knees;
    for (const Foot& foot : feet)
    {
        // The goal is the foot's tip: its joint frame's x along the foot, the foot's length ahead.
        const anim::Axes& axes = m_Fixture.skeleton->m_AxesArray[m_Fixture.skeleton->m_Node[foot.node].m_AxesId];
        const tavrin::math::float4 q =
            anim::xmath::Normalize(anim::xmath::QuatMul(posed[foot.node].q, axes.m_PostQ));
        const Vector3f tip =
            foot.target + ToVector3(anim::xmath::Rotate(q, tavrin::math::float4(axes.m_Length, 0, 0, 0)));
        const std::string goal = anim::HumanBoneName(foot.goal == 0 ? 5 : 6);
        const float values[7] = {tip.x, tip.y, tip.z, q.x, q.y, q.z, q.w};
        const char* lanes[7] = {"T.x", "T.y", "T.z", "Q.x", "Q.y", "Q.z", "Q.w"};
        for (int lane = 0; lane < 7; ++lane)
            curves.push_back({MuscleBinding((goal + lanes[lane]).c_str()), values[lane]});
    }
    Avatar& avatar = MakeHumanAvatar();
    const Placement away = Away();
    AnimatorController& controller = MakeHumanController(MakeHumanClip(curves, "Stand"), {false}, true);
    Character character = MakeCharacter("Stander", controller, avatar, true, away);
    RootMotionProbe& probe = AddComponent<RootMotionProbe>(*character.go);
    probe.SetWantsIK(true);
    RunFrames(2);
    ASSERT_TRUE(character.animator->IsHuman());
    EXPECT_TRUE(probe.ikLayers.empty());
    const anim::AvatarMemory& memory = *MemoryOf(*character.animator);
    std::vector<Vector3f> stood;
    for (const Foot& foot : feet)
    {
        const Vector3f expected = away.World(foot.target);
        ExpectNear(character.nodes[foot.node]->GetPosition(), expected, 1e-4f, foot.name);
        ExpectNear(ToVector3((foot.goal == 0 ? memory.m_LeftFootX : memory.m_RightFootX).t), expected, 1e-4f,
                   std::string(foot.name) + " kept");
        stood.push_back(expected);
    }

    // 0.002 in a frame of 0.05 s: 0.04 per second, below the speed the feet follow.
    character.animator->GetEvaluationSet().input->m_StabilizeFeet = true;
    const Vector3f hips = character.nodes[humantest::kHips]->GetPosition();
    TransformOf(*character.go).SetPosition(away.position + Vector3f(0.002f, 0, 0));
    RunFrame();
    EXPECT_NEAR(character.nodes[humantest::kHips]->GetPosition().x - hips.x, 0.002f, 1e-4f);
    for (size_t i = 0; i < 2; ++i)
        ExpectNear(character.nodes[feet[i].node]->GetPosition(), stood[i], 1e-4f, std::string(feet[i].name) + " held");
}
} // namespace
