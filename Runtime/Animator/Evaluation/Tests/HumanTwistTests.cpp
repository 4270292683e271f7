/*
 * Checks how twist about a limb's bone axis is handed from a parent joint to a child further down
 * the chain. The tests pose a HumanFixture skeleton, through muscle values or direct quaternions,
 * then run DistributeTwist for one parent and child or HumanTwistSolve for the whole body. Both
 * rewrite the local pose in place, so whatever a test compares against has to be captured before
 * the call. Global poses computed before and after show what must stay put in root space, while
 * muscles read back from the local pose show how much twist the parent kept.
 */
#include <gtest/gtest.h>
#include <algorithm>
#include <cmath>
#include <iterator>
#include <string>
#include <vector>
#include "Runtime/Animator/Evaluation/HumanSkeleton.h"
#include "Runtime/Animator/Evaluation/HumanTwist.h"
#include "Runtime/Animator/Evaluation/JointMuscles.h"
#include "Runtime/Animator/Evaluation/SkeletonPoseOps.h"
#include "Runtime/Animator/Evaluation/XformMath.h"
#include "Runtime/Animator/Evaluation/Tests/HumanFixture.h"
#include "Runtime/Animator/Evaluation/Tests/XformTestSupport.h"

namespace humantwisttest
{
using namespace humantest;

namespace
{

using xformtest::ExpectNear;
namespace xmath = tavrin::animation::xmath;

// q and −q are the same rotation, so actual is negated when its dot product with expected is
// negative; a plain component compare would fail on a correct result of the other sign.
void ExpectSameRotation(const float4& expected, const float4& actual, const std::string& what, float tolerance)
{
    const float sign = xmath::Dot(expected, actual) < 0.0f ? -1.0f : 1.0f;
    ExpectNear(expected, xmath::Scale(actual, sign), what.c_str(), tolerance);
}

// Each call takes a new pose from the fixture, so a "before" and an "after" can be held side by
// side and later changes to local don't reach either of them.
SkeletonPose* GlobalOf(HumanFixture& fixture, const SkeletonPose& local)
{
    SkeletonPose* global = fixture.NewPose();
    SkeletonPoseComputeGlobal(*fixture.skeleton, local, *global);
    return global;
}

// Where the node's bone points in root space.
float4 BoneAxis(HumanFixture& fixture, const SkeletonPose& global, UInt32 node)
{
    // The axes index is used unchecked, so the node must have an axes record.
    const Axes& axes = fixture.skeleton->m_AxesArray[fixture.skeleton->m_Node[node].m_AxesId];
    // The bone lies along X of the post frame; m_PostQ takes that X into the node's own frame and
    // the global rotation takes it on into root space.
    return xmath::Rotate(xmath::QuatMul(global.m_X[node].q, axes.m_PostQ), float4(1, 0, 0, 0));
}

} // namespace

TEST(HumanTwistTest, HalfTheForearmTwistMovesIntoTheHand)
{
    HumanFixture fixture;
    for (UInt32 node : {kLeftLowerArm, kLeftHand})
    {
        Axes& axes = fixture.skeleton->m_AxesArray[node];
        // With identity frames a local rotation is the joint's rotation itself, so the expected
        // angles can be written down directly.
        axes.m_PreQ = axes.m_PostQ = float4(0, 0, 0, 1);
        axes.m_Limit.m_Min = float4(-1.5f, -1.5f, -1.5f, 0);
        axes.m_Limit.m_Max = float4(1.5f, 1.5f, 1.5f, 0);
    }
    SkeletonPose* local = fixture.NewPose();
    SkeletonPose* scratch = fixture.NewPose();
    local->m_X[kLeftLowerArm].q = Turn(1, 0, 0, 0.3f);
    local->m_X[kLeftHand].q = Turn(1, 0, 0, 0.8f);
    // The limits of ±1.5 make the forearm's 0.3 rad a twist muscle of 0.2. Half of it, 0.1, is
    // 0.15 rad again; the other 0.15 rad goes to the hand, whose own 0.8 rad about the same axis
    // makes 0.95.
    DistributeTwist(*fixture.human, *local, *scratch, kBoneLeftLowerArm, kBoneLeftHand, float4(0.5f, 0.5f, 0.5f, 0.5f));
    ExpectSameRotation(Turn(1, 0, 0, 0.15f), local->m_X[kLeftLowerArm].q, "forearm keeps half", 1e-5f);
    ExpectSameRotation(Turn(1, 0, 0, 0.95f), local->m_X[kLeftHand].q, "hand takes the rest", 1e-5f);
}

// Whatever the joint type and the fraction, the child keeps its world
// rotation, every node its place, and the parent its bone's direction.
TEST(HumanTwistTest, TheHandOffKeepsTheChildInTheWorld)
{
    struct Case
    {
        const char* what;
        UInt32 type;
        // x is the twist about the bone, y and z are the swing.
        float4 parentMuscles;
        // The share of the twist the parent keeps: 1 moves nothing, 0 hands all of it to the
        // child.
        float fraction;
    };
    const Case cases[] = {
        {"swing-twist, half", 1, float4(0.4f, 0.2f, -0.3f, 0), 0.5f},
        {"swing-twist, none kept", 1, float4(0.4f, 0.2f, -0.3f, 0), 0.0f},
        {"swing-twist, all kept", 1, float4(0.4f, 0.2f, -0.3f, 0), 1.0f},
        {"swing-twist, a quarter of a negative twist", 1, float4(-0.7f, -0.1f, 0.5f, 0), 0.25f},
        {"swing only", 1, float4(0, 0.5f, -0.4f, 0), 0.3f},
        {"twist-swing", 2, float4(0.4f, 0.2f, -0.3f, 0), 0.5f},
        {"no split", 0, float4(0.4f, 0.2f, -0.3f, 0), 0.5f},
        {"Euler", 3, float4(0.4f, 0.2f, -0.3f, 0), 0.5f},
    };
    for (const Case& c : cases)
    {
        HumanFixture fixture;
        // The type has to be set before the muscles are turned into a rotation below, since it
        // selects the conversion.
        fixture.skeleton->m_AxesArray[kLeftLowerArm].m_Type = c.type;
        SkeletonPose* local = fixture.NewPose();
        SkeletonPose* scratch = fixture.NewPose();
        // Turns the forearm's own parent, so that local and root-space rotations differ and a
        // mix-up of the two spaces would show.
        local->m_X[kLeftUpperArm].q = Turn(0, 0, 1, -0.6f);
        NodeMusclesToRotation(*fixture.skeleton, *local, c.parentMuscles, kLeftLowerArm);
        local->m_X[kLeftHand].q = xformtest::Normalized(float4(0.3f, -0.2f, 0.4f, 0.8f));
        const float4 parentBefore = local->m_X[kLeftLowerArm].q, childBefore = local->m_X[kLeftHand].q;
        // Read back from the pose instead of taken from the case, so the later comparison starts
        // from what the stored rotation really holds; the way from muscles to rotation is
        // approximate.
        const float4 musclesBefore = NodeRotationToMuscles(*fixture.skeleton, *local, kLeftLowerArm);
        SkeletonPose* before = GlobalOf(fixture, *local);

        DistributeTwist(*fixture.human, *local, *scratch, kBoneLeftLowerArm, kBoneLeftHand,
                        float4(c.fraction, c.fraction, c.fraction, c.fraction));
        SkeletonPose* after = GlobalOf(fixture, *local);

        for (UInt32 node = 0; node < kHumanNodeCount; ++node)
        {
            const std::string what = std::string(c.what) + ", node " + std::to_string(node);
            ExpectNear(before->m_X[node].t, after->m_X[node].t, what.c_str(), 1e-5f);
            // Compared exactly: local translations must not be rewritten at all, not even with
            // rounding.
            EXPECT_EQ(fixture.referencePose->m_X[node].t, local->m_X[node].t) << what;
            // The forearm is the one node meant to turn in root space; its direction is checked
            // separately below.
            if (node != kLeftLowerArm)
                ExpectSameRotation(before->m_X[node].q, after->m_X[node].q, what, 1e-5f);
        }
        ExpectNear(BoneAxis(fixture, *before, kLeftLowerArm), BoneAxis(fixture, *after, kLeftLowerArm),
                   (std::string(c.what) + ": the forearm's direction").c_str(), 1e-5f);

        // For swing · twist the twist is applied first and leaves the bone's X axis alone, so
        // scaling it changes just the x muscle: −0.7 at a quarter becomes −0.175. In the other
        // types the twist also affects where the bone points, and aiming it back alters the other
        // muscles.
        if (c.type == 1)
        {
            const float4 m = NodeRotationToMuscles(*fixture.skeleton, *local, kLeftLowerArm);
            ExpectNear(float4(c.fraction * musclesBefore.x, musclesBefore.y, musclesBefore.z, 0), m,
                       (std::string(c.what) + ": the forearm's muscles").c_str(), 1e-4f);
        }
        // With everything kept, or no twist to begin with, there is nothing to hand over and both
        // local rotations must come back as they were.
        if (c.fraction == 1.0f || c.parentMuscles.x == 0.0f)
        {
            ExpectSameRotation(parentBefore, local->m_X[kLeftLowerArm].q, std::string(c.what) + ": forearm", 1e-5f);
            ExpectSameRotation(childBefore, local->m_X[kLeftHand].q, std::string(c.what) + ": hand", 1e-5f);
        }
    }
}

TEST(HumanTwistTest, TheSolveSpreadsEveryLimbLowerSegmentsFirst)
{
    HumanFixture fixture;
    Human& human = *fixture.human;
    // Four different fractions, so that using one limb's setting for another would show.
    human.m_ArmTwist = 0.5f;
    human.m_ForeArmTwist = 0.25f;
    human.m_UpperLegTwist = 0.75f;
    human.m_LegTwist = 0.4f;
    SkeletonPose* local = fixture.NewPose();
    SkeletonPose* scratch = fixture.NewPose();
    const UInt32 limbBones[] = {kBoneLeftUpperLeg,  kBoneRightUpperLeg, kBoneLeftLowerLeg,  kBoneRightLowerLeg,
                                kBoneLeftFoot,      kBoneRightFoot,     kBoneLeftUpperArm,  kBoneRightUpperArm,
                                kBoneLeftLowerArm,  kBoneRightLowerArm, kBoneLeftHand,      kBoneRightHand};
    // The twist muscle runs from 0.5 down to 0.3 with the bone number, so no segment starts
    // untwisted and neighbours in a chain differ.
    for (UInt32 bone : limbBones)
        NodeMusclesToRotation(*fixture.skeleton, *local, float4(0.5f - 0.05f * float(bone % 5), 0.2f, -0.3f, 0),
                              UInt32(fixture.Node(bone)));
    SkeletonPose* before = GlobalOf(fixture, *local);
    const float4 upperArmMuscles = NodeRotationToMuscles(*fixture.skeleton, *local, kRightUpperArm);
    const float4 upperLegMuscles = NodeRotationToMuscles(*fixture.skeleton, *local, kLeftUpperLeg);

    // What each lower segment's own step hands its child.
    struct Lower
    {
        UInt32 parentBone, childBone;
        float fraction;
    };
    const Lower lowers[] = {{kBoneLeftLowerArm, kBoneLeftHand, human.m_ForeArmTwist},
                            {kBoneRightLowerArm, kBoneRightHand, human.m_ForeArmTwist},
                            {kBoneLeftLowerLeg, kBoneLeftFoot, human.m_LegTwist},
                            {kBoneRightLowerLeg, kBoneRightFoot, human.m_LegTwist}};
    std::vector<float4> ownStep;
    for (const Lower& lower : lowers)
    {
        // Every limb's step starts from a fresh copy of the unsolved pose, so the recorded results
        // don't depend on one another.
        SkeletonPose* alone = fixture.NewPose();
        CopySkeletonPose(*local, *alone);
        const float f = lower.fraction;
        DistributeTwist(human, *alone, *scratch, lower.parentBone, lower.childBone, float4(f, f, f, f));
        ownStep.push_back(alone->m_X[fixture.Node(lower.childBone)].q);
    }

    // The lower step must see the original lower segment. If the upper step ran first, the forearm
    // would already hold part of the upper arm's twist and pass some of that on, and the hand
    // would no longer match ownStep.
    HumanTwistSolve(human, *local, *scratch);
    SkeletonPose* after = GlobalOf(fixture, *local);

    // The eight segments that give twist away. Lower arms and legs also receive some from above,
    // but their own step still changes their root-space rotation; hands, feet and the rest must
    // keep theirs.
    const UInt32 parents[] = {kLeftUpperArm, kLeftLowerArm, kRightUpperArm, kRightLowerArm,
                              kLeftUpperLeg, kLeftLowerLeg, kRightUpperLeg, kRightLowerLeg};
    for (UInt32 node = 0; node < kHumanNodeCount; ++node)
    {
        const std::string what = "node " + std::to_string(node);
        ExpectNear(before->m_X[node].t, after->m_X[node].t, what.c_str(), 1e-5f);
        if (std::find(std::begin(parents), std::end(parents), node) == std::end(parents))
            ExpectSameRotation(before->m_X[node].q, after->m_X[node].q, what, 1e-5f);
        else
            EXPECT_LT(std::fabs(xmath::Dot(before->m_X[node].q, after->m_X[node].q)), 0.99999f) << what << " untwisted";
    }
    // Local rotations are compared here: the upper step changes the upper and lower segments, and
    // the hand or foot below keeps the value its own lower step gave it.
    for (size_t i = 0; i < ownStep.size(); ++i)
        ExpectSameRotation(ownStep[i], local->m_X[fixture.Node(lowers[i].childBone)].q,
                           "the upper step leaves " + std::to_string(lowers[i].childBone) + " alone", 1e-6f);
    ExpectNear(float4(0.5f * upperArmMuscles.x, upperArmMuscles.y, upperArmMuscles.z, 0),
               NodeRotationToMuscles(*fixture.skeleton, *local, kRightUpperArm), "upper arm keeps the arm twist",
               1e-4f);
    ExpectNear(float4(0.75f * upperLegMuscles.x, upperLegMuscles.y, upperLegMuscles.z, 0),
               NodeRotationToMuscles(*fixture.skeleton, *local, kLeftUpperLeg), "upper leg keeps its twist", 1e-4f);
}

// A swing-twist joint (type 1) keeps its bone axis when only its twist is
// scaled, but the swing's way back through the tangent approximation tilts
// it (by about 2e-4 rad at 2.7 rad): the aim-back is needed for it too.
TEST(HumanTwistTest, AWideSwingKeepsItsDirection)
{
    for (const float4& muscles : {float4(0.2f, 0.9f, -0.5f, 0), float4(-0.3f, -0.6f, 0.95f, 0)})
    {
        HumanFixture fixture;
        Axes& axes = fixture.skeleton->m_AxesArray[kLeftLowerArm];
        // The test rests on the fixture's default type, so it stops here if that is no longer
        // swing-twist.
        ASSERT_EQ(1u, axes.m_Type);
        // Limits of ±3 turn the swing muscle 0.9 into 2.7 rad, wide enough for the tangent
        // approximation to show. They must be set before the muscles are converted.
        axes.m_Limit.m_Min = float4(-3, -3, -3, 0);
        axes.m_Limit.m_Max = float4(3, 3, 3, 0);
        SkeletonPose* local = fixture.NewPose();
        SkeletonPose* scratch = fixture.NewPose();
        NodeMusclesToRotation(*fixture.skeleton, *local, muscles, kLeftLowerArm);
        SkeletonPose* before = GlobalOf(fixture, *local);
        DistributeTwist(*fixture.human, *local, *scratch, kBoneLeftLowerArm, kBoneLeftHand,
                        float4(0.5f, 0.5f, 0.5f, 0.5f));
        SkeletonPose* after = GlobalOf(fixture, *local);
        // The tolerance is about a hundredth of the tilt described above, so the check can't pass
        // without the aim-back.
        ExpectNear(BoneAxis(fixture, *before, kLeftLowerArm), BoneAxis(fixture, *after, kLeftLowerArm),
                   "the forearm's direction", 2e-6f);
        ExpectSameRotation(before->m_X[kLeftHand].q, after->m_X[kLeftHand].q, "the hand", 1e-5f);
    }
}

// A child further down than the parent's own child (a node between them) is
// reached through the chain: it keeps its world rotation, the node between
// keeps its local one.
TEST(HumanTwistTest, AChildBelowAnInBetweenNodeKeepsItsWorldRotation)
{
    HumanFixture fixture;
    // Only the bone-to-node mapping changes; the skeleton's hierarchy stays, which leaves the hand
    // node between parent and child.
    fixture.human->m_HumanBoneIndex[kBoneLeftHand] = SInt32(kLeftIndex1); // under the hand node
    SkeletonPose* local = fixture.NewPose();
    SkeletonPose* scratch = fixture.NewPose();
    local->m_X[kLeftUpperArm].q = Turn(0, 0, 1, -0.6f);
    NodeMusclesToRotation(*fixture.skeleton, *local, float4(0.6f, 0, 0.4f, 0), kLeftLowerArm);
    // With the hand turned, the twist can't be put on the index node as it stands: it has to be
    // carried through the hand's rotation H, as H⁻¹ · twist · H, before it joins the child's local
    // rotation.
    local->m_X[kLeftHand].q = xformtest::Normalized(float4(0.1f, 0.3f, -0.2f, 0.9f));
    local->m_X[kLeftIndex1].q = xformtest::Normalized(float4(-0.2f, 0.1f, 0.3f, 0.8f));
    const float4 muscles = NodeRotationToMuscles(*fixture.skeleton, *local, kLeftLowerArm);
    const float4 between = local->m_X[kLeftHand].q;
    SkeletonPose* before = GlobalOf(fixture, *local);
    DistributeTwist(*fixture.human, *local, *scratch, kBoneLeftLowerArm, kBoneLeftHand,
                    float4(0.25f, 0.25f, 0.25f, 0.25f));
    SkeletonPose* after = GlobalOf(fixture, *local);
    ExpectSameRotation(before->m_X[kLeftIndex1].q, after->m_X[kLeftIndex1].q, "the child", 1e-5f);
    // Exact, since the node between is not to be written.
    EXPECT_EQ(between, local->m_X[kLeftHand].q);
    ExpectNear(float4(0.25f * muscles.x, muscles.y, muscles.z, 0),
               NodeRotationToMuscles(*fixture.skeleton, *local, kLeftLowerArm), "the forearm's muscles", 1e-4f);
}

TEST(HumanTwistTest, AnAbsentBoneHandsNothingOn)
{
    HumanFixture fixture;
    SkeletonPose* local = fixture.NewPose();
    SkeletonPose* scratch = fixture.NewPose();
    local->m_X[kNeck].q = Turn(1, 0, 0, 0.4f);
    local->m_X[kHead].q = Turn(1, 0, 0, 0.2f);
    // A copy of the values, because the calls below work on the pose in place.
    const std::vector<xform> before(local->m_X.Get(), local->m_X.Get() + kHumanNodeCount);
    // Fraction 0 would hand over the whole twist, so a transfer that wrongly went ahead would show
    // in the turned neck or head. Here the parent is the bone that is absent.
    DistributeTwist(*fixture.human, *local, *scratch, kBoneChest, kBoneNeck, float4(0, 0, 0, 0));
    // Here the child is: kBoneCount is a count, not a bone, and must not be used to look up a
    // node.
    DistributeTwist(*fixture.human, *local, *scratch, kBoneNeck, Human::kBoneCount, float4(0, 0, 0, 0));
    EXPECT_TRUE(std::equal(before.begin(), before.end(), local->m_X.Get()));
}

} // namespace humantwisttest
