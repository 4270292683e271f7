/*
 * Checks the finger names, the reset and copy of hand poses, and the turning of finger muscle
 * values into bone rotations. The conversion tests take a hand and skeleton from a fixture, set
 * some muscle values, run HandPoseToSkeletonPose on a fresh pose and compare the nodes. They cover
 * which phalange each value turns and by how much, that translation and scale are kept, and that
 * missing bones or short poses are not written.
 */
#include <gtest/gtest.h>
#include <cmath>
#include <cstring>
#include "Runtime/Animator/Evaluation/HandPose.h"
#include "Runtime/Animator/Evaluation/MuscleBindingNames.h"
#include "Runtime/Animator/Evaluation/Tests/HumanFixture.h"
#include "Runtime/Animator/Evaluation/Tests/XformTestSupport.h"

namespace handposetest
{
using namespace tavrin::animation;
using humantest::HumanFixture;
using tavrin::math::float4;
using tavrin::math::xform;
using xformtest::ExpectNear;
using xformtest::Normalized;

TEST(HandPoseRecords, NamesOfFingersPhalangesAndDegreesOfFreedom)
{
    const char* const fingers[] = {"Thumb", "Index", "Middle", "Ring", "Little"};
    const char* const phalanges[] = {"Proximal", "Intermediate", "Distal"};
    const char* const dofs[] = {"1 Stretched", "Spread", "2 Stretched", "3 Stretched"};
    for (UInt32 f = 0; f < 5; ++f)
        EXPECT_STREQ(FingerName(f), fingers[f]);
    for (UInt32 p = 0; p < 3; ++p)
        EXPECT_STREQ(PhalangeName(p), phalanges[p]);
    for (UInt32 d = 0; d < 4; ++d)
        EXPECT_STREQ(FingerDoFName(d), dofs[d]);
    // The first index past each list gives an empty string, not null, so the result can still be
    // used as text.
    EXPECT_STREQ(FingerName(5), "");
    EXPECT_STREQ(PhalangeName(3), "");
    EXPECT_STREQ(FingerDoFName(4), "");
}

TEST(HandPoseRecords, ResetThenCopyTakesOnlyTheFingerMuscles)
{
    Hand hand;
    // A fresh hand already has -1 in every entry, so one is changed first; otherwise the reset
    // could do nothing and still pass.
    hand.m_HandBoneIndex[4] = 9;
    ResetHandBoneIndices(hand);
    for (SInt32 index : hand.m_HandBoneIndex)
        EXPECT_EQ(index, -1);

    HandPose source;
    source.m_GrabX.t = float4(1, 2, 3, 0);
    source.m_GrabX.q = Normalized(float4(0.2f, 0, 0, 1));
    // The muscles get 0.1, 0.2, 0.3 and so on, so a value copied into the wrong slot would be
    // noticed.
    for (size_t d = 0; d < HandPose::kDoFCount; ++d)
        source.m_DoFArray[d] = 0.1f * float(d + 1);
    source.m_Override = 1.0f;
    source.m_CloseOpen = 2.0f;
    source.m_InOut = 3.0f;
    source.m_Grab = 4.0f;

    // Starts as a full copy so that the reset has something to clear in each field.
    HandPose pose = source;
    ResetHandPose(pose);
    EXPECT_EQ(pose.m_GrabX, xform());
    for (float dof : pose.m_DoFArray)
        EXPECT_EQ(dof, 0.0f);
    EXPECT_EQ(pose.m_Override + pose.m_CloseOpen + pose.m_InOut + pose.m_Grab, 0.0f);

    // The source still holds 1 to 4 in its four weights and a moved grab transform. Finding them
    // at their reset values in the target shows that only the muscle array was copied.
    CopyHandDoFs(source, pose);
    for (size_t d = 0; d < HandPose::kDoFCount; ++d)
        EXPECT_EQ(pose.m_DoFArray[d], source.m_DoFArray[d]);
    EXPECT_EQ(pose.m_GrabX, xform());
    EXPECT_EQ(pose.m_Override, 0.0f);
    EXPECT_EQ(pose.m_CloseOpen, 0.0f);
    EXPECT_EQ(pose.m_InOut, 0.0f);
    EXPECT_EQ(pose.m_Grab, 0.0f);
}

// The fixture's finger frames turn half about y, so a bend about the joint's z turns about -z and a spread
// about y stays about y; limits are 1 rad about y and 1.2 about z.
float4 AboutY(float radians) { return float4(0, std::sin(radians / 2), 0, std::cos(radians / 2)); }
// The expected angle is the muscle value times its limit: 0.5 stretched gives 0.5 * 1.2 = 0.6 rad
// here, and 0.5 spread gives 0.5 * 1 = 0.5 rad about y. A negative value turns the other way,
// about +z.
float4 AboutMinusZ(float radians) { return float4(0, 0, -std::sin(radians / 2), std::cos(radians / 2)); }

TEST(HandPoseToSkeleton, EachDegreeOfFreedomMovesItsOwnPhalange)
{
    struct Case
    {
        const char* name;
        UInt32 finger, dof;
        float value;
        UInt32 node;
        float4 rotation;
    };
    const Case cases[] = {
        {"thumb 1 stretched", 0, 0, 0.5f, humantest::kLeftThumb1, AboutMinusZ(0.6f)},
        {"index spread moves only the proximal", 1, 1, 0.5f, humantest::kLeftIndex1, AboutY(0.5f)},
        {"thumb 2 stretched moves only the intermediate", 0, 2, 0.5f, humantest::kLeftThumb2, AboutMinusZ(0.6f)},
        {"index 3 stretched moves only the distal", 1, 3, -0.5f, humantest::kLeftIndex3, AboutMinusZ(-0.6f)},
    };
    for (const Case& c : cases)
    {
        HumanFixture fixture;
        SkeletonPose* pose = fixture.NewPose();
        // An unusual scale on the node that will be written shows that the conversion leaves scale
        // alone.
        pose->m_X[c.node].s = float4(2, 2, 2, 1);
        HandPose hand;
        // Muscles are stored finger by finger, four to each. The index finger's spread is 4 * 1 +
        // 1 = 5 and its third stretch is 4 * 1 + 3 = 7.
        hand.m_DoFArray[kFingerDoFCount * c.finger + c.dof] = c.value;
        HandPoseToSkeletonPose(*fixture.leftHand, *fixture.skeleton, hand, *pose);
        // All nodes are compared, not just the target, so a muscle that also turned a neighbouring
        // phalange would fail.
        for (UInt32 node = 0; node < humantest::kHumanNodeCount; ++node)
        {
            const float4 expected = node == c.node ? c.rotation : float4(0, 0, 0, 1);
            ExpectNear(expected, pose->m_X[node].q, c.name);
            EXPECT_EQ(pose->m_X[node].t, fixture.referencePose->m_X[node].t) << c.name;
        }
        EXPECT_EQ(pose->m_X[c.node].s, float4(2, 2, 2, 1)) << c.name << ": scale untouched";
    }

    // Bend and spread together swing the proximal phalange.
    HumanFixture fixture;
    SkeletonPose* pose = fixture.NewPose();
    HandPose hand;
    hand.m_DoFArray[0] = 0.5f;
    hand.m_DoFArray[1] = 0.5f;
    HandPoseToSkeletonPose(*fixture.leftHand, *fixture.skeleton, hand, *pose);
    // The two turns are combined as one swing from the tangents of their half angles, 0.5 / 2
    // about y and 0.6 / 2 about -z, and then normalized. Multiplying two separate rotations would
    // also give an x part, which is zero here. With one angle at zero this reduces to AboutY or
    // AboutMinusZ.
    ExpectNear(Normalized(float4(0, std::tan(0.25f), -std::tan(0.3f), 1)), pose->m_X[humantest::kLeftThumb1].q, "swing");
}

TEST(HandPoseToSkeleton, AbsentAndOutOfRangeFingerBonesAreSkipped)
{
    HumanFixture fixture;
    HandPose hand;
    for (size_t d = 0; d < HandPose::kDoFCount; ++d)
        hand.m_DoFArray[d] = 0.3f;

    SkeletonPose* pose = fixture.NewPose();
    // No node is left at identity, so any write to a bone that should be skipped shows up as a
    // change.
    for (UInt32 node = 0; node < humantest::kHumanNodeCount; ++node)
        pose->m_X[node].q = Normalized(float4(0.1f, 0.2f, 0.3f, 1.0f));
    SkeletonPose* before = fixture.NewPose();
    std::memcpy(before->m_X.Get(), pose->m_X.Get(), sizeof(xform) * pose->count);

    Hand none; // every bone -1
    HandPoseToSkeletonPose(none, *fixture.skeleton, hand, *pose);
    EXPECT_EQ(std::memcmp(before->m_X.Get(), pose->m_X.Get(), sizeof(xform) * pose->count), 0) << "no bones";

    // Entries 0 and 1 are the thumb's first two phalanges. One gets the first index past the
    // skeleton, the other a very large one, to cover both the edge and a far miss.
    Hand past = *fixture.leftHand;
    past.m_HandBoneIndex[0] = SInt32(humantest::kHumanNodeCount); // past the skeleton
    past.m_HandBoneIndex[1] = 1 << 30;
    HandPoseToSkeletonPose(past, *fixture.skeleton, hand, *pose);
    for (UInt32 node : {humantest::kLeftThumb1, humantest::kLeftThumb2})
        EXPECT_EQ(pose->m_X[node].q, before->m_X[node].q) << node;
    // A bad index skips its own bone and does not end the loop: the thumb's third phalange is
    // still turned.
    EXPECT_NE(pose->m_X[humantest::kLeftThumb3].q, before->m_X[humantest::kLeftThumb3].q) << "the rest still written";

    // A pose shorter than the skeleton is not written past its end.
    SkeletonPose shorter = *pose;
    // This makes kLeftIndex1 the first index outside the pose although it is valid in the
    // skeleton, so the pose's own count must be respected as well.
    shorter.count = humantest::kLeftIndex1;
    const xform kept = pose->m_X[humantest::kLeftIndex1];
    HandPoseToSkeletonPose(*fixture.leftHand, *fixture.skeleton, hand, shorter);
    EXPECT_EQ(pose->m_X[humantest::kLeftIndex1], kept);
}

} // namespace handposetest
