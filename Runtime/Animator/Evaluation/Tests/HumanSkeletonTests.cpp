/*
 * Checks how muscle values of a human pose become node transforms of a skeleton, and the body
 * measures taken from the result. Most tests build a fresh HumanFixture, edit its bone map,
 * reference pose or scale, run the code under test and compare with values worked out by hand.
 * Edits must come before the pose is composed or converted, since ReferenceGlobal and
 * Conversion::Run read the fixture as it stands at the call. Full conversions go through
 * Conversion, which keeps the poses one run writes; checks of centre of mass, segment centres and
 * body rotation need a global pose, so local results are composed first.
 */
#include <gtest/gtest.h>
#include <cmath>
#include <algorithm>
#include <cstring>
#include <limits>
#include <string>
#include <vector>
#include "Runtime/Animator/Evaluation/HumanSkeleton.h"
#include "Runtime/Animator/Evaluation/HumanTwist.h"
#include "Runtime/Animator/Evaluation/JointMuscles.h"
#include "Runtime/Animator/Evaluation/MuscleBindingNames.h"
#include "Runtime/Animator/Evaluation/SkeletonPoseOps.h"
#include "Runtime/Animator/Evaluation/XformMath.h"
#include "Runtime/Animator/Evaluation/Tests/HumanFixture.h"
#include "Runtime/Animator/Evaluation/Tests/XformTestSupport.h"

namespace humanskeletontest
{
using namespace humantest;

namespace
{

using xformtest::ExpectNear;

// Takes translation, rotation, scale in that order; leaving out the scale gives 1 in each
// component, so most table rows below state only where and how the transform is turned.
xform X(float4 t, float4 q, float4 s = float4(1, 1, 1, 1))
{
    xform x;
    x.t = t;
    x.q = q;
    x.s = s;
    return x;
}

// Compares the rotation as it stands, without choosing between q and −q, so it suits results whose
// sign is expected to agree. Where the sign may differ, use ExpectSameRotation.
void ExpectXformNear(const xform& expected, const xform& actual, const std::string& what, float tolerance = 1e-5f)
{
    ExpectNear(expected.t, actual.t, (what + " t").c_str(), tolerance);
    ExpectNear(expected.q, actual.q, (what + " q").c_str(), tolerance);
    ExpectNear(expected.s, actual.s, (what + " s").c_str(), tolerance);
}

// q and −q are the same rotation.
void ExpectSameRotation(const float4& expected, const float4& actual, const std::string& what, float tolerance = 1e-5f)
{
    // Picks whichever of the two signs lies nearer the expected value: for (0, 1, 0, 0) against
    // (0, −1, 0, 0) the dot product is −1, so the actual value is negated and matches. A dot
    // product of 0 leaves the sign alone.
    const float sign = xmath::Dot(expected, actual) < 0.0f ? -1.0f : 1.0f;
    ExpectNear(expected, xmath::Scale(actual, sign), what.c_str(), tolerance);
}

// The buffers of one conversion. Several of these can share a fixture, because each asks it for
// its own local and global pose, so one run doesn't overwrite the result of another.
struct Conversion
{
    // Must stay declared before the two poses: members are initialised in declaration order, and
    // both initialisers call through this reference.
    HumanFixture& fixture;
    SkeletonPose* local = fixture.NewPose();
    SkeletonPose* global = fixture.NewPose();
    HumanPose work;

    explicit Conversion(HumanFixture& f) : fixture(f) {}
    // Without a second pose, the first gives the root, the hips and the muscles alike. The result
    // to read is the local pose, while the goals, carried into the root's space, are found in
    // work.
    void Run(const HumanPose& pose, const HumanPose* second = nullptr, const xform& root = xform())
    {
        HumanPoseToSkeletonPose(*fixture.human, pose, second, root, work, *local, *global);
    }
    // The global pose of the result, the root and hips included.
    SkeletonPose* Global()
    {
        // Composed anew from the local pose into a new buffer, so a test can measure the finished
        // skeleton whatever the conversion used its own global pose for.
        SkeletonPose* result = fixture.NewPose();
        SkeletonPoseComputeGlobal(*fixture.skeleton, *local, *result);
        return result;
    }
};

// The stance of the reference pose in root space.
SkeletonPose* ReferenceGlobal(HumanFixture& fixture)
{
    // Composes what the reference pose holds at this moment; a test that turns or moves a node of
    // it has to do so before calling this.
    SkeletonPose* global = fixture.NewPose();
    SkeletonPoseComputeGlobal(*fixture.skeleton, *fixture.referencePose, *global);
    return global;
}

} // namespace

// Each bone's joint muscles x (twist), y and z by the body muscle's name, so
// that a row with two muscles swapped shows; every body muscle is used once.
TEST(HumanSkeletonTest, EachJointMuscleTakesTheBodyMuscleOfItsName)
{
    // Rows follow the human bone numbering, hips first. An empty string stands for an axis without
    // a muscle, which the table under test marks with a negative index.
    const char* const expected[Human::kBoneCount][3] = {
        {"", "", ""},
        {"Left Upper Leg Twist In-Out", "Left Upper Leg In-Out", "Left Upper Leg Front-Back"},
        {"Right Upper Leg Twist In-Out", "Right Upper Leg In-Out", "Right Upper Leg Front-Back"},
        {"Left Lower Leg Twist In-Out", "", "Left Lower Leg Stretch"},
        {"Right Lower Leg Twist In-Out", "", "Right Lower Leg Stretch"},
        {"", "Left Foot Twist In-Out", "Left Foot Up-Down"},
        {"", "Right Foot Twist In-Out", "Right Foot Up-Down"},
        {"Spine Twist Left-Right", "Spine Left-Right", "Spine Front-Back"},
        {"Chest Twist Left-Right", "Chest Left-Right", "Chest Front-Back"},
        {"Neck Turn Left-Right", "Neck Tilt Left-Right", "Neck Nod Down-Up"},
        {"Head Turn Left-Right", "Head Tilt Left-Right", "Head Nod Down-Up"},
        {"", "Left Shoulder Front-Back", "Left Shoulder Down-Up"},
        {"", "Right Shoulder Front-Back", "Right Shoulder Down-Up"},
        {"Left Arm Twist In-Out", "Left Arm Front-Back", "Left Arm Down-Up"},
        {"Right Arm Twist In-Out", "Right Arm Front-Back", "Right Arm Down-Up"},
        {"Left Forearm Twist In-Out", "", "Left Forearm Stretch"},
        {"Right Forearm Twist In-Out", "", "Right Forearm Stretch"},
        {"", "Left Hand In-Out", "Left Hand Down-Up"},
        {"", "Right Hand In-Out", "Right Hand Down-Up"},
        {"", "", "Left Toes Up-Down"},
        {"", "", "Right Toes Up-Down"},
        {"", "Left Eye In-Out", "Left Eye Down-Up"},
        {"", "Right Eye In-Out", "Right Eye Down-Up"},
        {"", "Jaw Left-Right", "Jaw Close"},
    };
    int uses[kMuscleCount] = {};
    for (UInt32 bone = 0; bone < Human::kBoneCount; ++bone)
        for (UInt32 axis = 0; axis < 3; ++axis)
        {
            const SInt32 muscle = MuscleBoneTable[bone][axis];
            // An ASSERT rather than an EXPECT, because the value indexes the uses array just
            // below: an index too large must end the test before it writes past the end.
            ASSERT_LT(muscle, SInt32(kMuscleCount));
            if (muscle >= 0)
                ++uses[muscle];
            // A negative index is turned into the empty string before the cast; cast to unsigned
            // it would be a huge muscle number.
            EXPECT_STREQ(expected[bone][axis], muscle < 0 ? "" : MuscleName(UInt32(muscle)))
                << HumanBoneName(bone) << " axis " << axis;
        }
    // A muscle listed twice shows as 2 and a forgotten one as 0, so the counts catch gaps that a
    // comparison row by row would blame on a single bone.
    for (UInt32 m = 0; m < kMuscleCount; ++m)
        EXPECT_EQ(1, uses[m]) << MuscleName(m);
}

TEST(HumanSkeletonTest, FindsTheFirstMissingRequiredBone)
{
    struct Case
    {
        const char* what;
        std::vector<std::pair<UInt32, SInt32>> indices; // bone, node
        SInt32 expected;
    };
    // The result is a bone number, or −1 when nothing required is missing. A node counts as
    // present only from 0 up to the node count less one, so both −1 and the node count itself are
    // tried. With several bones missing the lowest bone number wins, not the order in which the
    // case lists them.
    const Case cases[] = {
        {"the fixture (no chest, no shoulders, toes, eyes or jaw)", {}, -1},
        {"the optional bones all absent", {{kBoneNeck, -1}, {kBoneLeftToes, -1}, {kBoneRightToes, -1}}, -1},
        {"an optional bone past the skeleton", {{kBoneChest, SInt32(kHumanNodeCount)}}, -1},
        {"no left upper leg", {{kBoneLeftUpperLeg, -1}}, SInt32(kBoneLeftUpperLeg)},
        {"a left upper leg past the skeleton", {{kBoneLeftUpperLeg, SInt32(kHumanNodeCount)}},
         SInt32(kBoneLeftUpperLeg)},
        {"no hips", {{kBoneHips, -1}}, SInt32(kBoneHips)},
        {"no head", {{kBoneHead, -1}}, SInt32(kBoneHead)},
        {"no right hand and no spine: the spine comes first", {{kBoneRightHand, -1}, {kBoneSpine, -1}},
         SInt32(kBoneSpine)},
    };
    for (const Case& c : cases)
    {
        // A new fixture for each case, so the remapped bones of one don't carry over into the
        // next.
        HumanFixture fixture;
        for (const auto& [bone, node] : c.indices)
            fixture.human->m_HumanBoneIndex[bone] = node;
        EXPECT_EQ(c.expected, FindMissingRequiredHumanBone(*fixture.human)) << c.what;
    }

    // Each required bone on its own.
    const UInt32 required[] = {kBoneHips,          kBoneLeftUpperLeg, kBoneRightUpperLeg, kBoneLeftLowerLeg,
                               kBoneRightLowerLeg, kBoneLeftFoot,     kBoneRightFoot,     kBoneSpine,
                               kBoneHead,          kBoneLeftUpperArm, kBoneRightUpperArm, kBoneLeftLowerArm,
                               kBoneRightLowerArm, kBoneLeftHand,     kBoneRightHand};
    // Complements the table above, which removes only some of these bones: dropping a bone from
    // the required set by mistake makes its turn here return −1 instead of its own number.
    for (UInt32 bone : required)
    {
        HumanFixture fixture;
        fixture.human->m_HumanBoneIndex[bone] = -1;
        EXPECT_EQ(SInt32(bone), FindMissingRequiredHumanBone(*fixture.human)) << HumanBoneName(bone);
        EXPECT_EQ(-1, HumanBoneNode(*fixture.human, bone));
    }
}

TEST(HumanSkeletonTest, AHumanWithoutItsSkeletonOrReferencePoseLacksTheHips)
{
    {
        HumanFixture fixture;
        fixture.human->m_Skeleton = nullptr;
        EXPECT_EQ(0, FindMissingRequiredHumanBone(*fixture.human)) << "no skeleton";
        // The bone map still holds the head's entry, but without a skeleton there is no node range
        // to check it against, so the lookup answers as for an absent bone.
        EXPECT_EQ(-1, HumanBoneNode(*fixture.human, kBoneHead));
    }
    {
        HumanFixture fixture;
        fixture.human->m_SkeletonPose = nullptr;
        EXPECT_EQ(0, FindMissingRequiredHumanBone(*fixture.human)) << "no reference pose";
    }
    {
        HumanFixture fixture;
        // Only the count shrinks. One node of the skeleton is then without a reference transform,
        // which is enough for the human to be refused, reported as bone 0 like the null cases
        // above.
        fixture.referencePose->count = kHumanNodeCount - 1;
        EXPECT_EQ(0, FindMissingRequiredHumanBone(*fixture.human)) << "a reference pose short of the skeleton";
    }
}

// A pose between two NaN guards: a read past either end spoils what it computes.
struct GuardedPose
{
    std::vector<xform> storage;
    SkeletonPose pose;

    // The count may differ from the source's: with one node fewer, the upper guard sits just where
    // the last node would have been, so code that trusts the skeleton's node count instead of the
    // pose's runs into NaN.
    GuardedPose(const SkeletonPose& source, UInt32 count)
    {
        const float nan = std::numeric_limits<float>::quiet_NaN();
        const xform guard = X(float4(nan, nan, nan, nan), float4(nan, nan, nan, nan), float4(nan, nan, nan, nan));
        // Two slots more than the pose has nodes, one guard at each end. Nodes the source can't
        // fill keep the NaN too.
        storage.assign(count + 2, guard);
        for (UInt32 i = 0; i < count && i < source.count; ++i)
            storage[i + 1] = source.m_X[i];
        pose.count = count;
        // The pose starts at the second slot, so index −1 and index count both land on a guard.
        pose.m_X = storage.data() + 1;
    }
    // A memberwise copy would not aim the pose at the new vector, so the pointer is set again to
    // the copy's own storage. Assignment would need the same care and is deleted instead.
    GuardedPose(const GuardedPose& other) : storage(other.storage), pose(other.pose) { pose.m_X = storage.data() + 1; }
    GuardedPose& operator=(const GuardedPose&) = delete;
    bool Unchanged(const GuardedPose& before) const
    {
        // Compares bytes rather than floats, because NaN is unequal to itself and the guards would
        // otherwise always seem changed. The span includes both guards, so a write just past
        // either end shows as well.
        return std::memcmp(storage.data(), before.storage.data(), storage.size() * sizeof(xform)) == 0;
    }
};

TEST(HumanSkeletonTest, AHumanLackingARequiredBoneOrAPoseShortOfItsSkeletonIsLeftAlone)
{
    struct Case
    {
        const char* what;
        UInt32 bone;
        SInt32 node;
        UInt32 poseCount;
    };
    // The first three cases break the bone map and keep full poses; the last keeps a usable human
    // and shortens the poses, so each reason to refuse is tested without the other.
    const Case cases[] = {
        {"no left upper leg", kBoneLeftUpperLeg, -1, kHumanNodeCount},
        {"a left upper leg past the skeleton", kBoneLeftUpperLeg, SInt32(kHumanNodeCount), kHumanNodeCount},
        {"no right hand", kBoneRightHand, -1, kHumanNodeCount},
        {"a complete human, poses one node short", kBoneHead, SInt32(kHead), kHumanNodeCount - 1},
    };
    for (const Case& c : cases)
    {
        HumanFixture fixture;
        fixture.human->m_HumanBoneIndex[c.bone] = c.node;
        const Human& human = *fixture.human;

        SkeletonPose* reference = ReferenceGlobal(fixture);
        const GuardedPose local0(*fixture.referencePose, c.poseCount), global0(*reference, c.poseCount);
        // The scratch pose starts as a copy of the global one, which is why it is compared with
        // global0 further down.
        GuardedPose local = local0, global = global0, scratch = global0;

        HumanPose pose, work;
        // Muscles off zero, so that a conversion which went ahead would bend the joints; with zero
        // muscles the outcome could coincide with the reference pose and go unnoticed.
        for (UInt32 m = 0; m < kMuscleCount; ++m)
            pose.m_DoFArray[m] = 0.3f;
        // The same pose is passed as the second one too, so the handling of a second pose is also
        // covered by the refusal.
        HumanPoseToSkeletonPose(human, pose, &pose, xform(), work, local.pose, global.pose);
        MusclesToSkeletonPose(human, pose, local.pose);
        BoneMusclesToSkeletonPose(human, pose, local.pose, kBoneLeftUpperLeg);
        BoneMusclesToSkeletonPose(human, pose, local.pose, kBoneHead);
        DistributeTwist(human, local.pose, scratch.pose, kBoneLeftUpperLeg, kBoneLeftLowerLeg, float4(0, 0, 0, 0));
        HumanTwistSolve(human, local.pose, scratch.pose);
        EXPECT_TRUE(local.Unchanged(local0)) << c.what << ": local pose";
        EXPECT_TRUE(global.Unchanged(global0)) << c.what << ": global pose";
        EXPECT_TRUE(scratch.Unchanged(global0)) << c.what << ": scratch pose";

        // A refused human yields neutral values: the zero vector for centres and the identity for
        // the rotation. The comparisons are exact, and a NaN picked up from a guard would fail
        // them.
        EXPECT_EQ(float4(0, 0, 0, 0), HumanCenterOfMass(human, global.pose)) << c.what;
        EXPECT_EQ(float4(0, 0, 0, 1), HumanBodyRotation(human, global.pose)) << c.what;
        for (UInt32 bone = 0; bone < Human::kBoneCount; ++bone)
            EXPECT_EQ(float4(0, 0, 0, 0), BodySegmentCenter(human, global.pose, bone)) << c.what << " bone " << bone;
    }
}

// A centre is the mean of the points that bound a segment, except for the weighted spine. For the
// hips: (0.95 + 0.95 + 1.1) / 3 = 1.0. For the spine without a chest: 0.1 · 1.1 + 0.45 · 1.45 +
// 0.45 · 1.45 = 1.415.
TEST(HumanSkeletonTest, BodySegmentCentres)
{
    struct Case
    {
        const char* what;
        // The fixture maps no chest or shoulders, so these cases borrow nodes of other bones for
        // them. With the chest at 1.5 and both upper arms at 1.45 the mean is 4.4 / 3; with the
        // neck at 1.6 and shoulders at 1.45 it is (1.5 + 1.6 + 1.45 + 1.45) / 4 = 1.5. A neck
        // without shoulders doesn't enter the mean.
        std::vector<std::pair<UInt32, SInt32>> indices; // bone, node: the fixture remapped
        UInt32 bone;
        float4 expected;
    };
    // Reference stance: hips (0, 1), upper legs (±0.1, 0.95), lower legs 0.5, feet 0.05, spine 1.1, neck 1.5,
    // head 1.6, upper arms (±0.2, 1.45), lower arms ±0.5, hands ±0.75.
    const Case cases[] = {
        {"hips: the upper legs and the spine", {}, kBoneHips, float4(0, 1.0f, 0, 0)},
        {"left upper leg to its knee", {}, kBoneLeftUpperLeg, float4(-0.1f, 0.725f, 0, 0)},
        {"right lower leg to its foot", {}, kBoneRightLowerLeg, float4(0.1f, 0.275f, 0, 0)},
        {"spine without chest: 0.1 spine, 0.45 each upper arm", {}, kBoneSpine, float4(0, 1.415f, 0, 0)},
        {"neck to head", {}, kBoneNeck, float4(0, 1.55f, 0, 0)},
        {"right upper arm to its elbow", {}, kBoneRightUpperArm, float4(0.35f, 1.45f, 0, 0)},
        {"left lower arm to its hand", {}, kBoneLeftLowerArm, float4(-0.625f, 1.45f, 0, 0)},
        {"a foot is its node", {}, kBoneLeftFoot, float4(-0.1f, 0.05f, 0, 0)},
        {"the head is its node", {}, kBoneHead, float4(0, 1.6f, 0, 0)},
        {"an absent chest", {}, kBoneChest, float4(0, 0, 0, 0)},
        {"a bone past the table", {}, Human::kBoneCount, float4(0, 0, 0, 0)},
        {"spine with a chest (at the neck's node)", {{kBoneChest, kNeck}, {kBoneNeck, -1}}, kBoneSpine,
         float4(0, 1.3f, 0, 0)},
        {"chest without neck: the chest and the upper arms", {{kBoneChest, kNeck}, {kBoneNeck, -1}}, kBoneChest,
         float4(0, 4.4f / 3.0f, 0, 0)},
        {"chest without shoulders: the chest and the upper arms", {{kBoneChest, kNeck}, {kBoneNeck, kHead}},
         kBoneChest, float4(0, 4.4f / 3.0f, 0, 0)},
        {"chest with neck and shoulders: their mean",
         {{kBoneChest, kNeck},
          {kBoneNeck, kHead},
          {kBoneLeftShoulder, kLeftUpperArm},
          {kBoneRightShoulder, kRightUpperArm}},
         kBoneChest, float4(0, 1.5f, 0, 0)},
        {"a shoulder to its upper arm", {{kBoneLeftShoulder, kSpine}}, kBoneLeftShoulder, float4(-0.1f, 1.275f, 0, 0)},
    };
    for (const Case& c : cases)
    {
        HumanFixture fixture;
        for (const auto& [bone, node] : c.indices)
            fixture.human->m_HumanBoneIndex[bone] = node;
        SkeletonPose* global = ReferenceGlobal(fixture);
        ExpectNear(c.expected, BodySegmentCenter(*fixture.human, *global, c.bone), c.what, 1e-6f);
    }
}

TEST(HumanSkeletonTest, CentreOfMassWeighsThePresentBones)
{
    HumanFixture fixture;
    // The hips add 12 · 1.0, the upper legs 20 · 0.725, the lower legs 8 · 0.275, the spine 2.5 ·
    // 1.415 and so on, 51.8675 in sum. The present bones weigh 57.1, which puts the centre about
    // 0.908 high.
    SkeletonPose* global = ReferenceGlobal(fixture);
    // The Human's own masses (hips 12, upper legs 10, lower legs 4, feet 0.8, spine 2.5, neck 1, head 4,
    // upper arms 2, lower arms 1.5, hands 0.5, over 82.5): Σ mass · centre height over Σ mass; left and right
    // cancel sideways. The absent chest's 24 does not count.
    ExpectNear(float4(0, 51.8675f / 57.1f, 0, 0), HumanCenterOfMass(*fixture.human, *global), "default masses");

    // Weightless present bones: the centre stands on the hips, whatever the absent bones weigh.
    for (float& mass : fixture.human->m_HumanBoneMass)
        mass = 0.0f;
    // With no mass to divide by, a plain weighted mean would be 0 / 0; the exact comparison shows
    // that a real position comes back instead.
    EXPECT_EQ(float4(0, 1, 0, 0), HumanCenterOfMass(*fixture.human, *global)) << "all masses 0";
    fixture.human->m_HumanBoneMass[kBoneChest] = 24.0f / 82.5f;
    // The total has to be summed over present bones alone. Counting the chest's mass in the
    // divisor would drag the centre to the origin.
    EXPECT_EQ(float4(0, 1, 0, 0), HumanCenterOfMass(*fixture.human, *global)) << "only the absent chest weighs";

    // One weighing bone: its centre.
    fixture.human->m_HumanBoneMass[kBoneHead] = 0.25f;
    // The mass cancels, 0.25 · 1.6 / 0.25 = 1.6, so its size doesn't matter. The chest still has
    // its mass from the step before and still must not count.
    ExpectNear(float4(0, 1.6f, 0, 0), HumanCenterOfMass(*fixture.human, *global), "only the head weighs");
}

TEST(HumanSkeletonTest, BodyRotationFollowsTheStanceInEveryBranch)
{
    struct Case
    {
        const char* what;
        float4 stance;    // the skeleton root's rotation
        float4 humanRoot; // the Human's m_RootX rotation
        // The stance times the inverse of the Human's root rotation, in that order; with an
        // identity root it is the stance itself, provided the arms are level.
        float4 expected;
        // Raising one arm by 0.8 makes the line between the upper arms (0.4, 0.8). Added to the
        // line between the upper legs, (0.2, 0), it gives the (0.6, 0.8, 0) used in the derivation
        // further down.
        float raise = 0.0f; // how far the right upper arm stands above the left
    };
    const float4 identity(0, 0, 0, 1);
    const float4 odd = xformtest::Normalized(float4(0.2f, -0.5f, 0.3f, 0.7f));
    // Half turns tilted off their axis: every term of the matrix counts.
    const float4 tiltedX = xmath::QuatMul(float4(1, 0, 0, 0), Turn(0, 0.6f, 0.8f, 0.3f));
    // The tilt axis is a unit vector at right angles to y, so the product keeps w = 0: it is still
    // a half turn, about an axis leaning 0.15 rad away from y. The x and z variants are built the
    // same way.
    const float4 tiltedY = xmath::QuatMul(float4(0, 1, 0, 0), Turn(0.8f, 0, 0.6f, 0.3f));
    const float4 tiltedZ = xmath::QuatMul(float4(0, 0, 1, 0), Turn(0.6f, 0.8f, 0, 0.3f));
    // The right upper arm 0.8 higher: right = (0.6, 0.8, 0), up = (0, 1, 0), so
    // r′ = (0.6, 0, 0) and f = (0, 0, 0.6) (length sin = 0.6); turned by θ about
    // y the matrix is [[0.6c, 0, 0.6s], [0, 1, 0], [−0.6s, 0, 0.6c]].
    const float c1 = std::cos(1.0f), s1 = std::sin(1.0f), c2 = std::cos(2.5f), s2 = std::sin(2.5f);
    // The half turns and the uneven stances reach different ways of reading a quaternion from a
    // matrix. At 1 rad m00 is 0.6 · 0.54 = 0.32, above zero. At 2.5 rad the cosine is −0.80, so
    // m00 and m22 are −0.48 against m11 = 1: x negative, y over z. The 0.6 is not normalised away,
    // hence expected values that differ from the plain turn.
    const Case cases[] = {
        {"upright", identity, identity, identity},
        {"a quarter turn about y", Turn(0, 1, 0, 1.5707964f), identity, Turn(0, 1, 0, 1.5707964f)},
        {"a half turn about y (x negative, y over z)", float4(0, 1, 0, 0), identity, float4(0, 1, 0, 0)},
        {"a half turn about x (x positive, y and z negative)", float4(1, 0, 0, 0), identity, float4(1, 0, 0, 0)},
        {"a half turn about z (x negative, z over y)", float4(0, 0, 1, 0), identity, float4(0, 0, 1, 0)},
        {"a tilted half turn about x", tiltedX, identity, tiltedX},
        {"a tilted half turn about y", tiltedY, identity, tiltedY},
        {"a tilted half turn about z", tiltedZ, identity, tiltedZ},
        {"an odd rotation", odd, identity, odd},
        {"relative to the human's root", odd, Turn(0, 1, 0, 0.5f),
         xmath::QuatMul(odd, Turn(0, 1, 0, -0.5f))},
        // (m21 − m12, m02 − m20, m10 − m01, 1 + m00 + m11 + m22), not the 1 rad turn itself.
        {"arms not level, turned 1 rad about y", Turn(0, 1, 0, 1.0f), identity,
         xformtest::Normalized(float4(0, 0.6f * s1, 0, 1 + 0.6f * c1)), 0.8f},
        // (m01 + m10, 1 − m00 + m11 − m22, m12 + m21, m02 − m20).
        {"arms not level, turned 2.5 rad about y", Turn(0, 1, 0, 2.5f), identity,
         xformtest::Normalized(float4(0, 1 - 0.6f * c2, 0, 0.6f * s2)), 0.8f},
    };
    for (const Case& c : cases)
    {
        HumanFixture fixture;
        fixture.referencePose->m_X[kRoot].q = c.stance;
        fixture.referencePose->m_X[kRightUpperArm].t.y += c.raise;
        fixture.human->m_RootX.q = c.humanRoot;
        SkeletonPose* global = ReferenceGlobal(fixture);
        // Compared up to sign, since the branches may give either q or −q for one rotation.
        ExpectSameRotation(c.expected, HumanBodyRotation(*fixture.human, *global), c.what);
    }
}

TEST(HumanSkeletonTest, ZeroMusclesGiveEveryBoneItsRestRotation)
{
    // Run with and without the left hand, because that flag decides whether the finger nodes are
    // posed at all.
    for (const bool leftHand : {false, true})
    {
        HumanFixture fixture;
        fixture.human->m_HasLeftHand = leftHand;
        // Two joints whose frames differ from their bones' (rest rotation not the identity).
        Axes* axes = fixture.skeleton->m_AxesArray.Get();
        // The rest rotation is m_PreQ times the conjugate of m_PostQ, so putting m_PostQ on the
        // right here makes it cancel and leaves exactly the turn of 0.4 about z.
        axes[kLeftLowerArm].m_PreQ =
            xmath::QuatMul(Turn(0, 0, 1, 0.4f), axes[kLeftLowerArm].m_PostQ);
        axes[kRightUpperLeg].m_PreQ = Turn(1, 0, 0, -0.3f);
        // Every reference rotation turned, so that a bone left alone shows.
        for (UInt32 i = 0; i < kHumanNodeCount; ++i)
            fixture.referencePose->m_X[i].q = Turn(0, 1, 0, 0.1f + 0.05f * float(i));
        const SkeletonPose reference = *fixture.referencePose;

        Conversion conversion(fixture);
        conversion.Run(HumanPose());
        const SkeletonPose& local = *conversion.local;
        std::vector<bool> human(kHumanNodeCount, false);
        // Starts after the hips, which have no muscles of their own: the conversion places them
        // from the root and the centre of mass.
        for (UInt32 bone = 1; bone < Human::kBoneCount; ++bone)
        {
            const SInt32 node = fixture.Node(bone);
            if (node < 0)
                continue;
            human[node] = true;
            const Axes& a = axes[node];
            const float4 rest = xformtest::Normalized(
                xmath::QuatMul(a.m_PreQ, xmath::QuatConj(a.m_PostQ)));
            ExpectSameRotation(rest, local.m_X[node].q, HumanBoneName(bone), 1e-6f);
            // Muscles only turn a bone. Translation and scale must come over from the reference
            // pose bit for bit, hence the exact comparison.
            EXPECT_EQ(reference.m_X[node].t, local.m_X[node].t) << HumanBoneName(bone);
            EXPECT_EQ(reference.m_X[node].s, local.m_X[node].s) << HumanBoneName(bone);
        }
        // Relies on the finger nodes being numbered without a gap from kLeftThumb1 to kLeftIndex3.
        // With the hand they go to the identity at zero muscles; without it the whole reference
        // transform stays, turned rotation included.
        for (UInt32 node = kLeftThumb1; node <= kLeftIndex3; ++node)
        {
            if (leftHand)
                ExpectSameRotation(float4(0, 0, 0, 1), local.m_X[node].q, "a finger at rest", 1e-6f);
            else
                EXPECT_EQ(reference.m_X[node], local.m_X[node]) << "a finger without the hand: node " << node;
        }
        EXPECT_EQ(xform(), local.m_X[kRoot]) << "the root is the pose's root";
    }
}

// Wherever the root transform puts the body, the converted skeleton has its
// centre of mass there and its body turned by the root's rotation.
TEST(HumanSkeletonTest, TheRootTransformIsTheBodysCentreAndOrientation)
{
    struct Case
    {
        const char* what;
        xform poseRoot;
        float humanScale;
        xform root;
        xform expected; // the skeleton root
    };
    const float4 quarterY = Turn(0, 1, 0, 1.5707964f), tilt = Turn(0, 0, 1, 0.5f);
    // The human scale multiplies the pose root's translation before the outer root carries it. In
    // the third case (1, 0, 0) becomes (2, 0, 0), the quarter turn about y takes that to (0, 0,
    // −2), and adding (0, 0, 3) gives (0, 0, 1). A scaled outer root stretches the translation and
    // passes its scale on to the skeleton root.
    const Case cases[] = {
        {"at rest", xform(), 1.0f, xform(), xform()},
        {"translated by (1, 0, 0) at human scale 2", X(float4(1, 0, 0, 0), float4(0, 0, 0, 1)), 2.0f, xform(),
         X(float4(2, 0, 0, 0), float4(0, 0, 0, 1))},
        {"tilted, then carried by a turned and moved root", X(float4(1, 0, 0, 0), tilt), 2.0f,
         X(float4(0, 0, 3, 0), quarterY), X(float4(0, 0, 1, 0), xmath::QuatMul(quarterY, tilt))},
        {"a root scaled by 2", X(float4(1, 0, 0, 0), float4(0, 0, 0, 1)), 1.0f,
         X(float4(0, 0, 0, 0), float4(0, 0, 0, 1), float4(2, 2, 2, 1)),
         X(float4(2, 0, 0, 0), float4(0, 0, 0, 1), float4(2, 2, 2, 1))},
    };
    for (const Case& c : cases)
    {
        HumanFixture fixture;
        fixture.human->m_Scale = c.humanScale;
        HumanPose pose;
        pose.m_RootX = c.poseRoot;
        Conversion conversion(fixture);
        conversion.Run(pose, nullptr, c.root);
        ExpectXformNear(c.expected, conversion.local->m_X[kRoot], std::string(c.what) + ": skeleton root");

        // Measured on the finished skeleton, independently of the values the conversion worked
        // with: the hips' offset must bring the centre of mass exactly onto the root.
        SkeletonPose* global = conversion.Global();
        ExpectNear(c.expected.t, HumanCenterOfMass(*fixture.human, *global), c.what, 1e-5f);
        ExpectSameRotation(c.expected.q, HumanBodyRotation(*fixture.human, *global), c.what);
    }

    // An uneven stance (one knee bent, the spine leaning, the hips' reference
    // rotation tipped forward) keeps its centre of mass on the root.
    HumanFixture fixture;
    // Tipped so that the hips' own reference rotation can't pass for the body's orientation; the
    // offset has to be computed from the pose as it is after the muscles bend it.
    fixture.referencePose->m_X[kHips].q = Turn(1, 0, 0, 0.4f);
    HumanPose pose;
    pose.m_RootX = X(float4(0.5f, 0.9f, -0.2f, 0), Turn(0, 1, 0, 0.7f));
    pose.m_DoFArray[0] = 0.6f;  // spine front-back
    pose.m_DoFArray[18] = 0.8f; // left upper leg front-back
    pose.m_DoFArray[21] = -0.7f; // left lower leg stretch
    Conversion conversion(fixture);
    conversion.Run(pose);
    ExpectNear(pose.m_RootX.t, HumanCenterOfMass(*fixture.human, *conversion.Global()), "uneven stance", 1e-5f);
    // The hips moved off their reference place to put it there.
    EXPECT_GT(std::fabs(conversion.local->m_X[kHips].t.y - 1.0f), 1e-3f);

    // The hips keep the scale the reference root gives them in the world.
    HumanFixture scaled;
    // The converted skeleton root takes its transform from the pose and outer root, whose scale is
    // 1 here. The reference root's 2 would be lost if the hips didn't take it over.
    scaled.referencePose->m_X[kRoot].s = float4(2, 2, 2, 1);
    Conversion scaledConversion(scaled);
    scaledConversion.Run(HumanPose());
    EXPECT_EQ(float4(2, 2, 2, 1), scaledConversion.local->m_X[kHips].s);
}

TEST(HumanSkeletonTest, FootGoalsStepBackByTheFootLength)
{
    struct Case
    {
        const char* what;
        UInt32 goal;
        xform goalX;
        float humanScale;
        xform root;
        float4 expected; // the goal's translation in the work pose
    };
    // Both feet are 0.15 long; hand goals do not move.
    const float4 identity(0, 0, 0, 1), quarterY = Turn(0, 1, 0, 1.5707964f);
    // The step of 0.15 runs against the goal's own x axis and is stretched by the goal's scale,
    // 0.15 · 2 = 0.3. The human scale enlarges the goal's translation but not the step: 1 · 2 −
    // 0.15 = 1.85. With a turned root the stepped goal (0.85, 0, 0) swings round to (0, 0, −0.85).
    const Case cases[] = {
        {"left foot at the origin", 0, xform(), 1.0f, xform(), float4(-0.15f, 0, 0, 0)},
        {"right foot scaled 2 along x", 1, X(float4(0, 0, 0, 0), identity, float4(2, 1, 1, 1)), 1.0f, xform(),
         float4(-0.3f, 0, 0, 0)},
        {"left foot turned about y: back along its own x", 0, X(float4(0, 0, 0, 0), quarterY), 1.0f, xform(),
         float4(0, 0, 0.15f, 0)},
        {"human scale and a moved root", 0, X(float4(1, 0, 0, 0), identity), 2.0f,
         X(float4(0, 1, 0, 0), identity), float4(1.85f, 1, 0, 0)},
        {"a turned root", 1, X(float4(1, 0, 0, 0), identity), 1.0f, X(float4(0, 0, 0, 0), quarterY),
         float4(0, 0, -0.85f, 0)},
        {"a hand goal", 2, X(float4(1, 0, 0, 0), identity), 2.0f, X(float4(0, 1, 0, 0), identity),
         float4(2, 1, 0, 0)},
    };
    for (const Case& c : cases)
    {
        HumanFixture fixture;
        fixture.human->m_Scale = c.humanScale;
        HumanPose pose;
        pose.m_GoalArray[c.goal].m_X = c.goalX;
        Conversion conversion(fixture);
        conversion.Run(pose, nullptr, c.root);
        ExpectNear(c.expected, conversion.work.m_GoalArray[c.goal].m_X.t, c.what, 1e-6f);
        // The step only moves the goal; its rotation is the goal's turned by the outer root and
        // nothing else.
        ExpectSameRotation(xmath::QuatMul(c.root.q, c.goalX.q),
                           conversion.work.m_GoalArray[c.goal].m_X.q, c.what, 1e-6f);
    }
}

TEST(HumanSkeletonTest, AMissingChestFoldsIntoTheSpine)
{
    HumanFixture fixture;
    HumanPose split, folded;
    const float spine[3] = {0.1f, -0.2f, 0.15f}, chest[3] = {0.3f, 0.1f, -0.25f};
    // Muscles 0 to 2 belong to the spine and 3 to 5 to the chest, in matching order, so they add
    // up pair by pair: 0.1 + 0.3 = 0.4, −0.2 + 0.1 = −0.1, 0.15 − 0.25 = −0.1.
    for (UInt32 k = 0; k < 3; ++k)
    {
        split.m_DoFArray[0 + k] = spine[k];
        split.m_DoFArray[3 + k] = chest[k];
        folded.m_DoFArray[0 + k] = spine[k] + chest[k];
    }
    // The same as the first pose and as the second (whose muscles give the final bones).
    for (const bool asSecond : {false, true})
    {
        // When the muscles go into the second pose, the first stays at rest, so the bend can only
        // have come from the second and the hips are placed alike in both runs.
        const HumanPose rest;
        Conversion a(fixture), b(fixture);
        a.Run(asSecond ? rest : split, asSecond ? &split : nullptr);
        b.Run(asSecond ? rest : folded, asSecond ? &folded : nullptr);
        const std::string what = asSecond ? "second pose, node " : "node ";
        for (UInt32 node = 0; node < kHumanNodeCount; ++node)
            ExpectXformNear(b.local->m_X[node], a.local->m_X[node], what + std::to_string(node), 1e-6f);
        // Guards against both runs agreeing because neither bent anything: w below 0.99 means a
        // turn of more than about 0.28 rad.
        EXPECT_LT(a.local->m_X[kSpine].q.w, 0.99f) << "the spine bent";
    }
}

TEST(HumanSkeletonTest, TheSecondPoseGivesGoalsAndBonesTheFirstPlacesTheHips)
{
    HumanFixture fixture;
    HumanPose first, second;
    first.m_RootX = X(float4(0.2f, 1, 0, 0), Turn(0, 1, 0, 0.3f));
    first.m_DoFArray[18] = 0.9f; // a raised left leg moves the centre of mass
    // A decoy: this goal must not reach the work pose, as a second pose is given.
    first.m_GoalArray[2].m_X.t = float4(5, 5, 5, 0);
    // Also a decoy, far from the first root, so that a root or hips taken from the wrong pose
    // shows at once.
    second.m_RootX = X(float4(-3, 0, 0, 0), Turn(1, 0, 0, 0.5f));
    second.m_DoFArray[36] = 0.5f; // left arm down-up
    second.m_DoFArray[26] = -0.4f;
    second.m_GoalArray[2].m_X.t = float4(1, 2, 3, 0);

    // The two single runs supply the expected values: the root and hips are compared with the
    // first, the remaining bones with the second.
    Conversion both(fixture), firstOnly(fixture), secondOnly(fixture);
    both.Run(first, &second);
    firstOnly.Run(first);
    secondOnly.Run(second);

    // Goal 2 is a hand goal, so no foot length is taken off, and with the default outer root its
    // translation comes through unchanged.
    ExpectNear(float4(1, 2, 3, 0), both.work.m_GoalArray[2].m_X.t, "goal from the second pose");
    ExpectXformNear(firstOnly.local->m_X[kRoot], both.local->m_X[kRoot], "root from the first pose");
    ExpectXformNear(firstOnly.local->m_X[kHips], both.local->m_X[kHips], "hips placed by the first pose");
    // Starts at 1 because the hips, bone 0, follow the first pose and were compared just above.
    for (UInt32 bone = 1; bone < Human::kBoneCount; ++bone)
    {
        const SInt32 node = fixture.Node(bone);
        if (node >= 0)
            ExpectXformNear(secondOnly.local->m_X[node], both.local->m_X[node], HumanBoneName(bone));
    }
    // Without a real difference between the two placements, the hips check above would pass no
    // matter which pose placed them.
    EXPECT_GT(std::fabs(firstOnly.local->m_X[kHips].t.x - secondOnly.local->m_X[kHips].t.x) +
                  std::fabs(firstOnly.local->m_X[kHips].t.z - secondOnly.local->m_X[kHips].t.z),
              1e-3f)
        << "the two poses place the hips differently";
}

TEST(HumanSkeletonTest, BoneMusclesDriveTheirNodeOnly)
{
    HumanFixture fixture;
    HumanPose pose;
    pose.m_DoFArray[40] = 0.5f; // left forearm twist
    pose.m_DoFArray[39] = 0.3f; // left forearm stretch
    pose.m_DoFArray[0] = 0.7f;  // spine front-back, not this bone's
    SkeletonPose* local = fixture.NewPose();
    BoneMusclesToSkeletonPose(*fixture.human, pose, *local, kBoneLeftLowerArm);

    // A second untouched pose from the fixture serves as the baseline, so a write to a node other
    // than the forearm's shows up.
    SkeletonPose* expected = fixture.NewPose();
    for (UInt32 node = 0; node < kHumanNodeCount; ++node)
        EXPECT_TRUE(node == kLeftLowerArm || expected->m_X[node] == local->m_X[node]) << "node " << node;
    // Twist x, no y, stretch z.
    ExpectNear(float4(0.5f, 0, 0.3f, 0), NodeRotationToMuscles(*fixture.skeleton, *local, kLeftLowerArm),
               "the forearm's joint muscles", 1e-4f);
    // The node's translation has to be the reference pose's, even though the bone's muscles supply
    // nothing but a rotation.
    EXPECT_EQ(fixture.referencePose->m_X[kLeftLowerArm].t, local->m_X[kLeftLowerArm].t);

    // An absent bone (the chest, whose muscles are the spine's neighbours) and one past the table write nothing.
    const std::vector<xform> before(local->m_X.Get(), local->m_X.Get() + kHumanNodeCount);
    // Unlike the full conversion, a single bone's call doesn't fold an absent chest into the
    // spine. The spine muscle set to 0.7 would make such a write visible.
    BoneMusclesToSkeletonPose(*fixture.human, pose, *local, kBoneChest);
    // The bone count is the first number outside the table, so it has to be turned away before the
    // table is indexed with it.
    BoneMusclesToSkeletonPose(*fixture.human, pose, *local, Human::kBoneCount);
    EXPECT_TRUE(std::equal(before.begin(), before.end(), local->m_X.Get()));
}

} // namespace humanskeletontest
