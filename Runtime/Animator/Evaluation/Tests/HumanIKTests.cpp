/*
 * Checks the humanoid IK pass and the helpers around it: aiming a node, reading a rotation in a
 * node's axis frame, handing an end bone's twist to the bone above, and solving look-at and limb
 * goals. A test poses the local transforms through SetJoint or BendLimbs, derives the global pose,
 * calls the solver, and compares fresh globals with values worked out here. The global pose must
 * be recomputed after a change to the local one, since the solver is handed both. HumanFixture
 * supplies a skeleton with fingers, Rig one with an optional chest and eyes.
 */
#include <gtest/gtest.h>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>
#include "Runtime/Animator/Evaluation/HumanIK.h"
#include "Runtime/Animator/Evaluation/JointMuscles.h"
#include "Runtime/Animator/Evaluation/MuscleBindingNames.h"
#include "Runtime/Animator/Evaluation/SkeletonPoseOps.h"
#include "Runtime/Animator/Evaluation/XformMath.h"
#include "Runtime/Animator/Evaluation/Tests/HumanFixture.h"
#include "Runtime/Animator/Evaluation/Tests/XformTestSupport.h"

namespace humaniktest
{
using namespace humantest;
namespace xm = tavrin::animation::xmath;
using xformtest::ExpectNear;

// Human bone numbers.
constexpr UInt32 kBoneLeftFoot = 5, kBoneSpine = 7, kBoneChest = 8, kBoneNeck = 9, kBoneHead = 10;
// These index m_HumanBoneIndex and are not node numbers: the left hand is human bone 17 but
// fixture node 13. Go through Node() to get from one to the other.
constexpr UInt32 kBoneLeftUpperArm = 13, kBoneLeftLowerArm = 15, kBoneRightLowerArm = 16, kBoneLeftHand = 17;
constexpr UInt32 kBoneRightHand = 18, kBoneLeftEye = 21, kBoneRightEye = 22;
constexpr UInt32 kBoneLeftUpperLeg = 1, kBoneLeftLowerLeg = 3, kBoneRightLowerLeg = 4, kBoneRightFoot = 6;
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

// Passed to AimRotation as the axis, whose negative is the look direction: with an identity frame
// the look runs along -y.
const float4 kUp(0, 1, 0, 0);
const float4 kIdentity(0, 0, 0, 1);

float4 Vec(float x, float y, float z) { return float4(x, y, z, 0); }

// Angle in radians, from 0 to pi, between vectors of any length. Taking atan2 of the cross
// product's length and the dot product stays accurate near 0 and pi, where an arc cosine loses
// digits.
double Angle(const float4& a, const float4& b)
{
    const double cx = double(a.y) * b.z - double(a.z) * b.y, cy = double(a.z) * b.x - double(a.x) * b.z,
                 cz = double(a.x) * b.y - double(a.y) * b.x;
    const double dot = double(a.x) * b.x + double(a.y) * b.y + double(a.z) * b.z;
    return std::atan2(std::sqrt(cx * cx + cy * cy + cz * cz), dot);
}

// The same rotation (q and -q alike).
void ExpectSameRotation(const float4& expected, const float4& actual, const std::string& what, float tolerance = 1e-5f)
{
    ExpectNear(expected, xm::Dot(expected, actual) < 0.0f ? xm::Neg(actual) : actual, what.c_str(), tolerance);
}

// A copy by value, so it outlives later changes to the pose and even the allocator behind it.
std::vector<xform> Snapshot(const SkeletonPose& pose)
{
    return std::vector<xform>(pose.m_X.Get(), pose.m_X.Get() + pose.count);
}

// Compares bytes rather than values, so even a zero that changed sign counts as a change. The
// ASSERT on the size leaves this helper only; the calling test carries on.
void ExpectUnchanged(const std::vector<xform>& before, const SkeletonPose& pose, const std::string& what)
{
    ASSERT_EQ(before.size(), pose.count) << what;
    for (UInt32 i = 0; i < pose.count; ++i)
        EXPECT_EQ(0, std::memcmp(&before[i], &pose.m_X[i], sizeof(xform))) << what << " node " << i;
}

// The local rotation of node whose joint rotation (in the node's axes) is r.
void SetJoint(const Skeleton& skeleton, SkeletonPose& local, SInt32 node, const float4& r)
{
    // The node must have axes: the root's m_AxesId is -1 and would index in front of the array.
    const Axes& axes = skeleton.m_AxesArray[skeleton.m_Node[node].m_AxesId];
    // The joint rotation is carried from the axis frame into the parent's. For a left arm bone
    // both frames are a half turn about y, so a joint turn of 0.4 about z becomes a local turn of
    // 0.4 about -z.
    local.m_X[node].q = xm::Normalize(xm::QuatMul(xm::QuatMul(axes.m_PreQ, r), xm::QuatConj(axes.m_PostQ)));
}

// The fixture's human skeleton, optionally with a chest between the spine and
// the neck and arms, and eyes under the head looking along +z. No hands.
struct Rig
{
    struct Bone
    {
        std::string name, parent;
        float4 position, axis;
        float length;
        SInt32 humanBone;
    };

    tavrin::memory::ChainedAllocator allocator{1 << 16};
    std::vector<Bone> bones;
    Skeleton* skeleton = nullptr;
    SkeletonPose* reference = nullptr;
    Human human;

    // Copies the fixture's rows without the six finger nodes and slips the optional bones in
    // straight after their parents. That shifts the node numbers (the right hand is node 16 here
    // without extras, 22 in the fixture), so parents are kept by name until the list is complete,
    // and tests must look nodes up through Node().
    Rig(bool chest, bool leftEye, bool rightEye)
    {
        const std::vector<FixtureBone>& fixture = FixtureBones();
        for (UInt32 i = 0; i < kHumanNodeCount; ++i)
        {
            const FixtureBone& b = fixture[i];
            if (i >= kLeftThumb1 && i <= kLeftIndex3)
                continue;
            bones.push_back({b.name, b.parent >= 0 ? fixture[b.parent].name : "", b.position, b.axis, b.length,
                             b.humanBone});
            // Matching on the name puts each extra bone behind its parent in the list, so parents
            // still come before children.
            const std::string name = b.name;
            if (name == "Spine" && chest)
                bones.push_back({"Chest", "Spine", Vec(0, 0.2f, 0), fixture[kSpine].axis, 0.2f, SInt32(kBoneChest)});
            // An eye's axes take X to +z, so the eye looks along its own X, while the head looks
            // along -y of its axis frame.
            if (name == "Head" && leftEye)
                bones.push_back({"LeftEye", "Head", Vec(-0.03f, 0.08f, 0.08f), Turn(0, 1, 0, -1.5707964f), 0.02f,
                                 SInt32(kBoneLeftEye)});
            if (name == "Head" && rightEye)
                bones.push_back({"RightEye", "Head", Vec(0.03f, 0.08f, 0.08f), Turn(0, 1, 0, -1.5707964f), 0.02f,
                                 SInt32(kBoneRightEye)});
        }
        // The chest sits 0.2 above the spine, so what moves onto it drops by the same amount and
        // keeps its place in the world: the neck's 0.4 becomes 0.2 + 0.2, the arms' 0.35 becomes
        // 0.2 + 0.15.
        if (chest)
            for (Bone& b : bones)
                if (b.name == "Neck" || b.name == "LeftUpperArm" || b.name == "RightUpperArm")
                {
                    b.parent = "Chest";
                    b.position.y -= 0.2f;
                }
        std::vector<SInt32> parents;
        std::vector<UInt32> ids;
        for (const Bone& b : bones)
        {
            parents.push_back(b.parent.empty() ? -1 : IndexOf(b.parent));
            // The size is read before the push, so the ids run 100, 101, 102 and are distinct;
            // they are not path hashes as in the fixture.
            ids.push_back(UInt32(ids.size()) + 100);
        }
        skeleton = blobtest::MakeSkeleton(allocator, parents, ids, true);
        reference = blobtest::MakePose(allocator, bones.size());
        for (UInt32 i = 0; i < bones.size(); ++i)
        {
            Axes& axes = skeleton->m_AxesArray[i];
            axes.m_PreQ = axes.m_PostQ = bones[i].axis;
            axes.m_Limit.m_Min = float4(-1.0f, -1.0f, -1.2f, 0);
            axes.m_Limit.m_Max = float4(1.0f, 1.0f, 1.2f, 0);
            axes.m_Length = bones[i].length;
            axes.m_Type = 1;
            reference->m_X[i] = xform();
            reference->m_X[i].t = bones[i].position;
            if (bones[i].humanBone >= 0)
                human.m_HumanBoneIndex[bones[i].humanBone] = SInt32(i);
        }
        // The root has no axes, as in the fixture.
        skeleton->m_Node[0].m_AxesId = -1;
        human.m_Skeleton = skeleton;
        human.m_SkeletonPose = reference;
        // Set here because the expected length factor in PositionWeightTwoStretchesLikeWeightOne
        // depends on the arm stretch.
        human.m_ArmStretch = human.m_LegStretch = 0.05f;
    }

    // Returns the first bone with that name, or -1.
    SInt32 IndexOf(const std::string& name) const
    {
        for (size_t i = 0; i < bones.size(); ++i)
            if (bones[i].name == name)
                return SInt32(i);
        return -1;
    }
    SInt32 Node(UInt32 bone) const { return human.m_HumanBoneIndex[bone]; }
};

// Local, global and scratch poses of a skeleton, the local one from reference.
struct Poses
{
    SkeletonPose* local;
    SkeletonPose* global;
    SkeletonPose* scratch;

    // The global pose matches the local one only until a joint is changed; a test that does so
    // must compute it again before calling the solver. The scratch pose gets no transforms here.
    Poses(tavrin::memory::Allocator& allocator, const Skeleton& skeleton, const SkeletonPose& reference)
        : local(blobtest::MakePose(allocator, skeleton.nodeCount)),
          global(blobtest::MakePose(allocator, skeleton.nodeCount)),
          scratch(blobtest::MakePose(allocator, skeleton.nodeCount))
    {
        CopySkeletonPose(reference, *local);
        SkeletonPoseComputeGlobal(skeleton, *local, *global);
    }
    // Node's global transform from the local pose (worked out in the scratch pose).
    xform Global(const Skeleton& skeleton, SInt32 node) const
    {
        // Overwrites the scratch pose, so a check that the solver left scratch alone has to come
        // before a call to this. The global pose is not touched and can still serve as the state
        // before the solve.
        SkeletonPoseComputeGlobal(skeleton, *local, *scratch);
        return scratch->m_X[node];
    }
};

// Bends every limb a little, turns the spine and head, so no chain is straight.
void BendLimbs(const Skeleton& skeleton, const Human& human, SkeletonPose& local)
{
    // Bones the rig does not have are skipped, so the same bends work for each skeleton used here.
    auto joint = [&](UInt32 bone, const float4& r) {
        if (human.m_HumanBoneIndex[bone] >= 0)
            SetJoint(skeleton, local, human.m_HumanBoneIndex[bone], r);
    };
    joint(kBoneSpine, Turn(0, 0, 1, 0.1f));
    joint(kBoneHead, Turn(0, 1, 0, -0.2f));
    for (UInt32 mid : {kBoneLeftLowerLeg, kBoneRightLowerLeg})
        joint(mid, Turn(0, 0, 1, 0.3f));
    // The twist about the bone (x) is applied first and the bend (z) second, so the forearm
    // already carries a twist of 0.2 before a solve.
    for (UInt32 mid : {kBoneLeftLowerArm, kBoneRightLowerArm})
        joint(mid, xm::QuatMul(Turn(0, 0, 1, 0.4f), Turn(1, 0, 0, 0.2f)));
    // A turn across the bone, without twist.
    joint(kBoneLeftHand, Turn(0, 1, 0, 0.3f));
}

// ---- aim and axis frames ----

TEST(HumanIKAim, AimRotationTable)
{
    // Turns -y onto +x. As the frame it makes the look start along +x, so a target on +y still
    // needs a quarter turn about z.
    const float4 rz90 = Turn(0, 0, 1, 1.5707964f);
    struct Case
    {
        const char* what;
        // The turn goes about pivot, from the look point to the target. With the origin at (0, 1,
        // 0) and the target at (2, 1, 0) the look point is 2 below the origin, at (0, -1, 0); from
        // there to the target is 116.57 degrees about z, and the sine and cosine of half of that
        // are 0.8507 and 0.5257. Weights scale x, y and z before normalising: 0.7071 at 0.5 is
        // 0.3536, which with w 0.7071 becomes 0.4472 and 0.8944. Where no turn is defined,
        // identity is expected.
        float4 pivot, origin, frame, axis, target, weights, expected;
    } cases[] = {
        {"look -y onto +x", Vec(0, 0, 0), Vec(0, 0, 0), kIdentity, kUp, Vec(2, 0, 0), float4(1, 1, 1, 1),
         float4(0, 0, 0.70710677f, 0.70710677f)},
        {"weight 0.5 halves the vector part", Vec(0, 0, 0), Vec(0, 0, 0), kIdentity, kUp, Vec(2, 0, 0),
         float4(1, 1, 0.5f, 1), float4(0, 0, 0.4472136f, 0.8944272f)},
        {"only lane z weighs", Vec(0, 0, 0), Vec(0, 0, 0), kIdentity, kUp, Vec(2, 0, 0), float4(7, 0, 0.5f, 7),
         float4(0, 0, 0.4472136f, 0.8944272f)},
        {"weight 0", Vec(0, 0, 0), Vec(0, 0, 0), kIdentity, kUp, Vec(2, 0, 0), float4(1, 1, 0, 1), kIdentity},
        {"the frame turns the look direction", Vec(0, 0, 0), Vec(0, 0, 0), rz90, kUp, Vec(0, 3, 0),
         float4(1, 1, 1, 1), float4(0, 0, 0.70710677f, 0.70710677f)},
        {"the look starts at the origin, turns about the pivot", Vec(0, 0, 0), Vec(0, 1, 0), kIdentity, kUp,
         Vec(2, 1, 0), float4(1, 1, 1, 1), float4(0, 0, 0.8506508f, 0.5257311f)},
        {"target opposite the look", Vec(0, 0, 0), Vec(0, 0, 0), kIdentity, kUp, Vec(0, 3, 0), float4(1, 1, 1, 1),
         kIdentity},
        {"target at the pivot", Vec(1, 1, 1), Vec(1, 1, 1), kIdentity, kUp, Vec(1, 1, 1), float4(1, 1, 1, 1),
         kIdentity},
        {"look point at the pivot", Vec(0, 0, 0), Vec(0, 1, 0), kIdentity, kUp, Vec(0, 2, 0), float4(1, 1, 1, 1),
         kIdentity},
    };
    for (const Case& c : cases)
        ExpectNear(c.expected, AimRotation(c.pivot, c.origin, c.frame, c.axis, c.target, c.weights), c.what);
}

// The axis frame of a rotation q is q times the node's m_PostQ, and the inverse multiplies by its
// conjugate. The head's m_PostQ is a quarter turn about z, so identity has to come out as just
// that turn.
TEST(HumanIKAim, NodeAxisRotationGoesThroughThePostFrame)
{
    HumanFixture f;
    const float4 q = Turn(0.6f, 0, 0.8f, 0.7f);
    ExpectNear(Turn(0, 0, 1, 1.5707964f), NodeAxisRotation(*f.human, kHead, kIdentity), "head frame of identity");
    ExpectNear(q, NodeAxisRotationInverse(*f.human, kHead, NodeAxisRotation(*f.human, kHead, q)), "round trip");
    ExpectNear(xm::QuatMul(q, Turn(0, 0, 1, -1.5707964f)), NodeAxisRotationInverse(*f.human, kHead, q), "inverse");
    // Not a unit quaternion on purpose of the check: exact equality shows that a node without axes
    // gets its input back, not even normalised. The root has no axes, and 23 and 1000 lie past the
    // last node.
    const float4 twice(0, 0, 0, 2);
    for (UInt32 node : {UInt32(kRoot), UInt32(kHumanNodeCount), 1000u})
    {
        EXPECT_EQ(twice, NodeAxisRotation(*f.human, node, twice)) << "node " << node << " has no axes";
        EXPECT_EQ(twice, NodeAxisRotationInverse(*f.human, node, twice)) << "node " << node << " has no axes";
    }
}

// ---- twist hand-off and goal end rotation ----

TEST(HumanIKTwist, HandOffKeepsEveryChildsWorldTransform)
{
    struct Case
    {
        UInt32 mid, end;
    } cases[] = {{kBoneLeftLowerArm, kBoneLeftHand}, {kBoneRightLowerArm, kBoneRightHand},
                 {kBoneLeftLowerLeg, kBoneLeftFoot}, {kBoneRightLowerLeg, kBoneRightFoot}};
    for (const Case& c : cases)
    {
        HumanFixture f;
        Poses p(f.allocator, *f.skeleton, *f.referencePose);
        const SInt32 mid = f.Node(c.mid), end = f.Node(c.end);
        SetJoint(*f.skeleton, *p.local, mid, xm::QuatMul(Turn(0, 0, 1, 0.5f), Turn(1, 0, 0, 0.3f)));
        // A swing across the bone together with a twist of 0.7 about it, so that there is twist to
        // hand over and a remainder that must stay.
        SetJoint(*f.skeleton, *p.local, end, xm::QuatMul(Turn(0, 0.6f, 0.8f, 0.4f), Turn(1, 0, 0, 0.7f)));
        // Gives the subtree below the left hand a bend of its own, so a lost or doubled turn would
        // show in the fingers.
        SetJoint(*f.skeleton, *p.local, kLeftIndex1, Turn(0, 0, 1, 0.3f));
        SkeletonPoseComputeGlobal(*f.skeleton, *p.local, *p.global);
        const std::vector<xform> localBefore = Snapshot(*p.local), globalBefore = Snapshot(*p.global);

        // This changes the local pose, so the globals are computed again before comparing.
        TransferEndTwistToMid(*f.human, *p.local, *p.scratch, c.mid, c.end);

        SkeletonPoseComputeGlobal(*f.skeleton, *p.local, *p.global);
        const std::string what = std::string(HumanBoneName(c.end)) + " ";
        for (UInt32 i = 0; i < kHumanNodeCount; ++i)
        {
            // Climbs the parents to find out whether node i is the end bone or hangs below it.
            bool underEnd = false;
            for (SInt32 n = SInt32(i); n >= 0; n = f.skeleton->m_Node[n].m_ParentId)
                underEnd = underEnd || n == end;
            if (underEnd)
            {
                ExpectSameRotation(globalBefore[i].q, p.global->m_X[i].q, what + "world rotation of " + FixturePath(i));
                ExpectNear(globalBefore[i].t, p.global->m_X[i].t, (what + "position of " + FixturePath(i)).c_str());
            }
            // Only the mid and the end may change locally, and the others are compared exactly.
            if (SInt32(i) != mid && SInt32(i) != end)
            {
                EXPECT_EQ(localBefore[i], p.local->m_X[i]) << what << "touched " << FixturePath(i);
            }
        }
    }
}

// Checks the amounts moved, where the test above checks that nothing below the end shifts in the
// world.
TEST(HumanIKTwist, EndTwistMovesIntoTheMid)
{
    // Lower arm and hand share their bone axis: the hand's twist lands whole in the lower arm.
    for (UInt32 side : {0u, 1u})
    {
        HumanFixture f;
        Poses p(f.allocator, *f.skeleton, *f.referencePose);
        const UInt32 midBone = side == 0 ? kBoneLeftLowerArm : kBoneRightLowerArm;
        const UInt32 endBone = side == 0 ? kBoneLeftHand : kBoneRightHand;
        SetJoint(*f.skeleton, *p.local, f.Node(midBone), xm::QuatMul(Turn(0, 0, 1, 0.4f), Turn(1, 0, 0, 0.2f)));
        SetJoint(*f.skeleton, *p.local, f.Node(endBone), Turn(1, 0, 0, 0.6f));

        TransferEndTwistToMid(*f.human, *p.local, *p.scratch, midBone, endBone);

        const std::string what = HumanBoneName(endBone);
        // Muscles are joint angles divided by their limits. The twist becomes 0.2 + 0.6 = 0.8
        // against a limit of 1, and the bend stays 0.4 against 1.2, which is 0.3333.
        ExpectNear(float4(0.8f, 0, 0.4f / 1.2f, 0), NodeRotationToMuscles(*f.skeleton, *p.local, f.Node(midBone)),
                   (what + ": mid muscles").c_str(), 1e-4f);
        ExpectSameRotation(kIdentity, p.local->m_X[f.Node(endBone)].q, what + ": end at rest", 1e-4f);
    }
}

TEST(HumanIKTwist, BonesItCannotFindChangeNothing)
{
    HumanFixture f;
    // One set of poses serves all cases, since none of them may change it.
    Poses p(f.allocator, *f.skeleton, *f.referencePose);
    BendLimbs(*f.skeleton, *f.human, *p.local);
    Human noMid = *f.human;
    noMid.m_HumanBoneIndex[kBoneLeftLowerArm] = -1;
    Human endPastSkeleton = *f.human;
    // Node 26 in a skeleton whose last node is 22.
    endPastSkeleton.m_HumanBoneIndex[kBoneLeftHand] = SInt32(kHumanNodeCount + 3);
    struct Case
    {
        const char* what;
        const Human* human;
        UInt32 mid, end;
    } cases[] = {{"mid bone absent", &noMid, kBoneLeftLowerArm, kBoneLeftHand},
                 {"end node past the skeleton", &endPastSkeleton, kBoneLeftLowerArm, kBoneLeftHand},
                 {"bone number past the table", f.human, kBoneLeftLowerArm, 24},
                 {"mid bone number past the table", f.human, 99, kBoneLeftHand}};
    for (const Case& c : cases)
    {
        // Scratch is compared as well, so the call has to give up before it writes any working
        // data.
        const std::vector<xform> local = Snapshot(*p.local), scratch = Snapshot(*p.scratch);
        TransferEndTwistToMid(*c.human, *p.local, *p.scratch, c.mid, c.end);
        ExpectUnchanged(local, *p.local, c.what);
        ExpectUnchanged(scratch, *p.scratch, c.what);
    }
}

TEST(HumanIKTwist, SetGoalEndRotationTurnsTheEndInTheWorld)
{
    HumanFixture f;
    Poses p(f.allocator, *f.skeleton, *f.referencePose);
    BendLimbs(*f.skeleton, *f.human, *p.local);
    // The bends above changed the local pose, and the call takes the global pose as input.
    SkeletonPoseComputeGlobal(*f.skeleton, *p.local, *p.global);
    const float4 handPosition = p.global->m_X[kLeftHand].t;
    // The axis has length 1: 0.1296 + 0.2304 + 0.64.
    const float4 r = Turn(0.36f, 0.48f, 0.8f, 1.1f);

    // Goal 2 is the left hand. The rotation given here is the hand's plain world rotation, whereas
    // the goals inside a HumanPose are given in the end bone's axis frame.
    SetGoalEndRotation(*f.human, r, 2, *p.local, *p.global, *p.scratch);

    // Worked out from the local pose, so what is checked is the result that the call left there.
    const xform hand = p.Global(*f.skeleton, kLeftHand);
    ExpectSameRotation(r, hand.q, "hand rotation");
    ExpectNear(handPosition, hand.t, "hand position");

    const std::vector<xform> local = Snapshot(*p.local);
    SetGoalEndRotation(*f.human, r, 4, *p.local, *p.global, *p.scratch);
    ExpectUnchanged(local, *p.local, "goal past the table");
}

// ---- the pass: what it leaves alone ----

TEST(HumanIKPass, NothingToSolveLeavesThePoses)
{
    // A weight has to be above zero to count. Not-a-number fails such a comparison, so it must
    // behave like zero and not spread into the pose.
    struct Case
    {
        const char* what;
        float4 lookAt;
        float goal;
    } cases[] = {{"all weights 0", float4(0, 0, 0, 0), 0.0f},
                 {"negative weights", float4(-1, -1, -1, -1), -1.0f},
                 {"weights not a number", float4(kNaN, kNaN, kNaN, kNaN), kNaN},
                 {"the clamp alone only moves the target", float4(1, 0, 0, 0), 0.0f}};
    for (const Case& c : cases)
    {
        HumanFixture f;
        Poses p(f.allocator, *f.skeleton, *f.referencePose);
        BendLimbs(*f.skeleton, *f.human, *p.local);
        SkeletonPoseComputeGlobal(*f.skeleton, *p.local, *p.global);
        // The target and the goals all differ from the bent pose, so a solve that ran in spite of
        // its weight would show.
        HumanPose pose;
        pose.m_LookAtPosition = Vec(1, 2, 3);
        pose.m_LookAtWeight = c.lookAt;
        for (HumanGoal& goal : pose.m_GoalArray)
        {
            goal.m_X.t = Vec(0.3f, 0.5f, 0.2f);
            goal.m_X.q = Turn(0, 1, 0, 0.5f);
            goal.m_WeightT = goal.m_WeightR = c.goal;
        }
        const std::vector<xform> local = Snapshot(*p.local), global = Snapshot(*p.global),
                                 scratch = Snapshot(*p.scratch);
        HumanIK(*f.human, pose, *p.local, *p.global, *p.scratch);
        ExpectUnchanged(local, *p.local, c.what);
        ExpectUnchanged(global, *p.global, c.what);
        ExpectUnchanged(scratch, *p.scratch, c.what);
    }
}

// The pose asks for everything at full weight, so an unchanged skeleton can only come from the
// refusal. Each case spoils one input and expects all three poses back byte for byte, with no
// half-finished solve.
TEST(HumanIKPass, RefusesWhatItCannotSolve)
{
    HumanFixture f;
    HumanPose pose;
    pose.m_LookAtPosition = Vec(1, 2, 3);
    pose.m_LookAtWeight = float4(1, 1, 1, 1);
    for (HumanGoal& goal : pose.m_GoalArray)
    {
        goal.m_X.t = Vec(0.3f, 0.5f, 0.2f);
        goal.m_WeightT = goal.m_WeightR = 1.0f;
    }
    // Changed copies, so the fixture's own human stays whole for the cases that use it.
    Human noLeftUpperLeg = *f.human;
    noLeftUpperLeg.m_HumanBoneIndex[kBoneLeftUpperLeg] = -1;
    Human headPastSkeleton = *f.human;
    headPastSkeleton.m_HumanBoneIndex[kBoneHead] = 200;
    Human noSkeleton = *f.human;
    noSkeleton.m_Skeleton = nullptr;
    // Too few transforms for the 23 nodes: none at all, and three.
    SkeletonPose* empty = blobtest::MakePose(f.allocator, 0);
    SkeletonPose* short3 = blobtest::MakePose(f.allocator, 3);
    struct Case
    {
        const char* what;
        const Human* human;
        bool emptyLocal, shortScratch;
    } cases[] = {{"a required bone absent", &noLeftUpperLeg, false, false},
                 {"a required node past the skeleton", &headPastSkeleton, false, false},
                 {"no skeleton", &noSkeleton, false, false},
                 {"a local pose without transforms", f.human, true, false},
                 {"a scratch pose shorter than the skeleton", f.human, false, true}};
    for (const Case& c : cases)
    {
        // New poses for each case, so one that did change something would not carry over into the
        // next.
        Poses p(f.allocator, *f.skeleton, *f.referencePose);
        SkeletonPose& local = c.emptyLocal ? *empty : *p.local;
        SkeletonPose& scratch = c.shortScratch ? *short3 : *p.scratch;
        const std::vector<xform> localBefore = Snapshot(local), global = Snapshot(*p.global),
                                 scratchBefore = Snapshot(scratch);
        HumanIK(*c.human, pose, local, *p.global, scratch);
        ExpectUnchanged(localBefore, local, c.what);
        ExpectUnchanged(global, *p.global, c.what);
        ExpectUnchanged(scratchBefore, scratch, c.what);
    }
}

// ---- look-at ----

HumanPose LookAtPose(const float4& target, const float4& weights)
{
    // The weight's lanes are x for the clamp, y for the body, z for the head and w for the eyes.
    // The goals keep their defaults, so the look-at works alone.
    HumanPose pose;
    pose.m_LookAtPosition = target;
    pose.m_LookAtWeight = weights;
    return pose;
}

// The look direction is -y of this frame. At rest the head's axes make the frame a quarter turn
// about z, and -y comes out along +x.
float4 HeadFrame(const Human& human, const xform& head)
{
    return NodeAxisRotation(human, UInt32(human.m_HumanBoneIndex[kBoneHead]), head.q);
}

// node's expected global rotation after one aim of the head's look from origin.
float4 Aimed(const Human& human, const xform& node, const xform& head, const float4& origin, const float4& target,
             float weight)
{
    // The turn is about the node's own position, but the direction comes from the head, since it
    // is the head's look that has to meet the target. Passing the weight in all four lanes weakens
    // the turn about any axis alike.
    const float4 f = AimRotation(node.t, origin, HeadFrame(human, head), kUp, target,
                                 float4(weight, weight, weight, weight));
    // The aim is a world rotation, so it goes in front of the node's.
    return xm::Normalize(xm::QuatMul(f, node.q));
}

TEST(HumanIKLookAt, BodyTurnsTheSpineAndTheChest)
{
    // Off to the side of the head as well as above and in front, so the expected turn is not about
    // a single main axis.
    const float4 target = Vec(0.5f, 1.8f, 1.2f);
    for (bool withChest : {false, true})
    {
        Rig rig(withChest, false, false);
        Poses p(rig.allocator, *rig.skeleton, *rig.reference);
        BendLimbs(*rig.skeleton, rig.human, *p.local);
        SkeletonPoseComputeGlobal(*rig.skeleton, *p.local, *p.global);
        // The globals are the solver's input state and the source of the expected aims; the locals
        // show which joints were turned.
        const std::vector<xform> before = Snapshot(*p.global), localBefore = Snapshot(*p.local);
        const SInt32 spine = rig.Node(kBoneSpine), head = rig.Node(kBoneHead), chest = rig.Node(kBoneChest);
        const char* what = withChest ? "with chest" : "without chest";

        HumanIK(rig.human, LookAtPose(target, float4(0, 1, 0, 0)), *p.local, *p.global, *p.scratch);

        // With a chest the spine makes half the turn and the chest then aims at full weight from
        // where that left it; without one the spine makes the whole turn.
        const float spineWeight = withChest ? 0.5f : 1.0f;
        ExpectSameRotation(Aimed(rig.human, before[spine], before[head], before[head].t, target, spineWeight),
                           p.Global(*rig.skeleton, spine).q, std::string(what) + ": spine");
        if (withChest)
        {
            // The chest aims from the pose the spine's turn left.
            SkeletonPose* afterSpine = blobtest::MakePose(rig.allocator, rig.skeleton->nodeCount);
            // The chest's old local rotation is put back for a moment, which gives the pose after
            // the spine's turn and before the chest's own. The solved value has to return before
            // p.Global reads the local pose below.
            const float4 chestNow = p.local->m_X[chest].q;
            p.local->m_X[chest].q = localBefore[chest].q;
            SkeletonPoseComputeGlobal(*rig.skeleton, *p.local, *afterSpine);
            p.local->m_X[chest].q = chestNow;
            ExpectSameRotation(Aimed(rig.human, afterSpine->m_X[chest], afterSpine->m_X[head],
                                     afterSpine->m_X[head].t, target, 1.0f),
                               p.Global(*rig.skeleton, chest).q, "chest");
        }
        // Without a chest its node is -1, which no i matches. Rotations are compared exactly, so
        // neck, head and limbs may follow their parents but not turn by themselves.
        for (UInt32 i = 0; i < rig.skeleton->nodeCount; ++i)
            if (SInt32(i) != spine && SInt32(i) != chest)
            {
                EXPECT_EQ(localBefore[i].q, p.local->m_X[i].q) << what << ": turned " << rig.bones[i].name;
            }
    }
}

TEST(HumanIKLookAt, HeadWeightTurnsTheNeckOnceAndTheHeadThrice)
{
    // Head weight 0.5: the neck at 0.25, then three head steps at 0.25, from
    // the eyes' midpoint (the head position unless both eyes are there).
    const float4 target = Vec(0.6f, 1.9f, 1.0f);
    struct Case
    {
        const char* what;
        bool leftEye, rightEye;
    } cases[] = {{"no eyes", false, false}, {"left eye only", true, false}, {"both eyes", true, true}};
    for (const Case& c : cases)
    {
        Rig rig(false, c.leftEye, c.rightEye);
        Poses p(rig.allocator, *rig.skeleton, *rig.reference);
        BendLimbs(*rig.skeleton, rig.human, *p.local);
        SkeletonPoseComputeGlobal(*rig.skeleton, *p.local, *p.global);
        const std::vector<xform> before = Snapshot(*p.global);
        const SInt32 neck = rig.Node(kBoneNeck), head = rig.Node(kBoneHead);
        // Midpoint between the eyes in the head's frame, here (0, 0.08, 0.08). It stays zero with
        // one eye or none, which makes the origin the head's position.
        float4 eyes(0, 0, 0, 0);
        if (c.leftEye && c.rightEye)
            eyes = xm::Scale(xm::Add(rig.reference->m_X[rig.Node(kBoneLeftEye)].t,
                                     rig.reference->m_X[rig.Node(kBoneRightEye)].t), 0.5f);
        // Carries that point into the world by the head's scale, rotation and position, so it
        // moves along as the head turns.
        auto origin = [&](const xform& h) { return xm::Add(h.t, xm::Rotate(h.q, xm::Mul(h.s, eyes))); };

        HumanIK(rig.human, LookAtPose(target, float4(0, 0, 0.5f, 0)), *p.local, *p.global, *p.scratch);

        const xform headAfter = p.Global(*rig.skeleton, head);
        // 0.25 is half the head weight of 0.5. The aim is taken from the pose before the solve, as
        // the neck is the first to turn.
        ExpectSameRotation(Aimed(rig.human, before[neck], before[head], origin(before[head]), target, 0.25f),
                           p.Global(*rig.skeleton, neck).q, std::string(c.what) + ": neck");
        // The first step still sees the head where it was before the neck turned.
        xform h = before[head];
        for (int step = 0; step < 3; ++step)
        {
            // The head is both the node being turned and the source of the look, so each step aims
            // from the rotation the last one left and closes part of the remaining angle.
            h.q = Aimed(rig.human, h, h, origin(h), target, 0.25f);
            // From the second step on the head is where the turned neck carried it. Turning the
            // head about its own position does not move it, so the final position holds for these
            // steps too.
            h.t = headAfter.t;
        }
        ExpectSameRotation(h.q, headAfter.q, std::string(c.what) + ": head");
    }
}

TEST(HumanIKLookAt, ClampKeepsTheTargetInsideTheCone)
{
    // Head frame at identity (looking along -y), no neck: with head weight 1
    // the head ends looking at the clamped target. A target right behind is
    // neither clamped nor aimed at: the head does not turn.
    struct Case
    {
        // A clamp of c lets the target lie up to (1 - c) times 180 degrees from the look
        // direction: 0.5 allows 90, so 30, 60 and 90 come out unchanged. Beyond that the shortened
        // turn need not end on the edge of the cone: 150 degrees comes out as 46.7359, as worked
        // out at ClampedTarget.
        float clamp, degrees, expected;
    } cases[] = {{0.5f, 30, 30},       {0.5f, 60, 60},   {0.5f, 90, 90}, {0.5f, 150, 46.7359f},
                 {1.0f, 60, 40.8934f}, {0.0f, 150, 150}, {0.5f, 180, 0}};
    for (const Case& c : cases)
    {
        HumanFixture f;
        Human human = *f.human;
        // Without a neck nothing moves the head, so the target's angle from it stays as set up.
        human.m_HumanBoneIndex[kBoneNeck] = -1;
        Poses p(f.allocator, *f.skeleton, *f.referencePose);
        // Cancels the quarter turn in the head's axes, which leaves the head frame at identity.
        p.local->m_X[kHead].q = Turn(0, 0, 1, -1.5707964f);
        SkeletonPoseComputeGlobal(*f.skeleton, *p.local, *p.global);
        const float4 head = p.global->m_X[kHead].t;
        const float radians = c.degrees * 0.017453292f;
        // Lies 2 away in the xy plane, with degrees counted from -y towards +x.
        const float4 target = xm::Add(head, Vec(2.0f * std::sin(radians), -2.0f * std::cos(radians), 0));

        HumanIK(human, LookAtPose(target, float4(c.clamp, 0, 1, 0)), *p.local, *p.global, *p.scratch);

        const float4 look = xm::Rotate(HeadFrame(human, p.Global(*f.skeleton, kHead)), Vec(0, -1, 0));
        EXPECT_NEAR(c.expected, Angle(Vec(0, -1, 0), look) * 57.29578, 0.01)
            << "clamp " << c.clamp << ", target at " << c.degrees;
        // Look and target share the xy plane, so the head has to stay in it; the next check makes
        // sure it turned towards +x and not the other way.
        EXPECT_NEAR(0.0f, look.z, 1e-5f) << "clamp " << c.clamp << ", target at " << c.degrees;
        EXPECT_LE(-1e-5f, look.x) << "clamp " << c.clamp << ", target at " << c.degrees;
    }
}

// The clamped target worked out in double precision: the arc from the look
// vector a to v = T − O shortened to the cone, applied unnormalised (the full
// matrix form), so the target is both turned and rescaled.
float4 ClampedTarget(const float4& origin, const float4& lookDirection, const float4& target, float clamp)
{
    // The look direction must have length 1. The result carries the target's offset from the
    // origin, so both its direction and its distance matter to a caller.
    const double vx = double(target.x) - origin.x, vy = double(target.y) - origin.y, vz = double(target.z) - origin.z;
    // The look vector is stretched to the target's distance, so that a and v have equal length and
    // the quaternion below is the plain arc between them.
    const double s = std::sqrt(vx * vx + vy * vy + vz * vz);
    const double ax = s * lookDirection.x, ay = s * lookDirection.y, az = s * lookDirection.z;
    double x = ay * vz - az * vy, y = az * vx - ax * vz, z = ax * vy - ay * vx;
    // The cross product with a·v + s² as w is an unnormalised quaternion from a to v. After
    // normalising, w is the cosine of half the angle: 150 degrees gives 0.2588.
    double w = ax * vx + ay * vy + az * vz + s * s;
    const double n = std::sqrt(x * x + y * y + z * z + w * w);
    x /= n, y /= n, z /= n, w /= n;
    // Cosine of half the widest angle allowed. Clamp 0.5 gives cos 45 degrees = 0.7071, clamp 1
    // gives 1.
    const double limit = std::cos((1.0 - clamp) * 3.14159265358979 * 0.5);
    // A larger w means a smaller angle, so a target inside the cone comes back as it is. The
    // negated test also takes this way out when w is not a number, as when the target lies exactly
    // opposite and the quaternion is all zeros.
    if (!(limit > w))
        return target;
    // How far past the limit the target is, as a share. For clamp 0.5 at 150 degrees: (0.7071 -
    // 0.2588) / 0.7071 = 0.6340.
    const double k = (limit - w) / limit;
    // The vector part shrinks from 0.9659 to 0.3536 and w becomes 0.7071 + 0.2929 * 0.6340 =
    // 0.8928. The two no longer make a unit quaternion, and they must not be normalised: the
    // matrix below then turns by 46.7359 degrees and scales by 0.867, while a unit quaternion
    // would turn by 43.2 and keep the length.
    x *= 1 - k, y *= 1 - k, z *= 1 - k, w = limit + (1 - limit) * k;
    const double m[3][3] = {{2 * (w * w + x * x) - 1, 2 * (x * y - w * z), 2 * (x * z + w * y)},
                            {2 * (x * y + w * z), 2 * (w * w + y * y) - 1, 2 * (y * z - w * x)},
                            {2 * (x * z - w * y), 2 * (y * z + w * x), 2 * (w * w + z * z) - 1}};
    const double a[3] = {ax, ay, az};
    double r[3];
    for (int i = 0; i < 3; ++i)
        r[i] = m[i][0] * a[0] + m[i][1] * a[1] + m[i][2] * a[2];
    return float4(float(origin.x + r[0]), float(origin.y + r[1]), float(origin.z + r[2]), 0.0f);
}

TEST(HumanIKLookAt, BodyAimsAtTheClampedTargetWhereTheClampPutIt)
{
    // The body aim reads the target's distance as well as its direction, so a
    // clamp that turned the target right but placed it wrongly shows here.
    struct Case
    {
        float clamp, degrees, distance; // the target from the head, at degrees from the look direction -y
    } cases[] = {{0.5f, 150, 2.0f}, {1.0f, 60, 2.0f}, {0.3f, 120, 0.8f}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.degrees);
        // The set-up is that of the cone test above: no neck, and a head frame of identity that
        // looks along -y.
        HumanFixture f;
        Human human = *f.human;
        human.m_HumanBoneIndex[kBoneNeck] = -1;
        Poses p(f.allocator, *f.skeleton, *f.referencePose);
        p.local->m_X[kHead].q = Turn(0, 0, 1, -1.5707964f);
        SkeletonPoseComputeGlobal(*f.skeleton, *p.local, *p.global);
        const std::vector<xform> before = Snapshot(*p.global);
        const float4 head = before[kHead].t;
        const float radians = c.degrees * 0.017453292f;
        const float4 target =
            xm::Add(head, Vec(c.distance * std::sin(radians), -c.distance * std::cos(radians), 0));
        const float4 look = xm::Rotate(HeadFrame(human, before[kHead]), Vec(0, -1, 0));
        const float4 clamped = ClampedTarget(head, look, target, c.clamp);
        // At a distance of 2 the scale of 0.867 leaves 1.734, which checks the reference
        // calculation itself before it is used to judge the solver.
        if (c.degrees == 150)
            EXPECT_NEAR(1.734f, std::sqrt(xm::Dot(xm::Sub(clamped, head), xm::Sub(clamped, head))), 1e-3f);

        // Body weight alone. The spine turns about its own position, well below the head, so the
        // target's distance changes the angle it needs.
        HumanIK(human, LookAtPose(target, float4(c.clamp, 1, 0, 0)), *p.local, *p.global, *p.scratch);

        // No chest in the fixture: the spine takes the whole body weight.
        ExpectSameRotation(Aimed(human, before[kSpine], before[kHead], head, clamped, 1.0f),
                           p.Global(*f.skeleton, kSpine).q, "spine", 1e-4f);
    }
}

// Each eye aims by itself from its own position, so with both present their rotations differ
// slightly and each still meets the target.
TEST(HumanIKLookAt, EyesTurnOnlyThePresentEyes)
{
    const float4 target = Vec(0.4f, 1.5f, 1.5f);
    struct Case
    {
        const char* what;
        bool leftEye, rightEye;
    } cases[] = {{"left eye only", true, false}, {"right eye only", false, true}, {"both eyes", true, true}};
    for (const Case& c : cases)
    {
        Rig rig(false, c.leftEye, c.rightEye);
        Poses p(rig.allocator, *rig.skeleton, *rig.reference);
        BendLimbs(*rig.skeleton, rig.human, *p.local);
        SkeletonPoseComputeGlobal(*rig.skeleton, *p.local, *p.global);
        const std::vector<xform> localBefore = Snapshot(*p.local);

        // Full eye weight with no clamp and no body or head share.
        HumanIK(rig.human, LookAtPose(target, float4(0, 0, 0, 1)), *p.local, *p.global, *p.scratch);

        for (UInt32 bone : {kBoneLeftEye, kBoneRightEye})
        {
            const SInt32 eye = rig.Node(bone);
            if (eye < 0)
                continue;
            const xform x = p.Global(*rig.skeleton, eye);
            // X of the eye's axis frame is its look direction, unlike the head's -y.
            const float4 look = xm::Rotate(NodeAxisRotation(rig.human, UInt32(eye), x.q), Vec(1, 0, 0));
            EXPECT_NEAR(0.0, Angle(look, xm::Sub(target, x.t)), 1e-4) << c.what << ": " << HumanBoneName(bone);
        }
        // An absent eye has node -1 and excludes nothing; the remaining nodes must keep their
        // whole local transform.
        for (UInt32 i = 0; i < rig.skeleton->nodeCount; ++i)
            if (SInt32(i) != rig.Node(kBoneLeftEye) && SInt32(i) != rig.Node(kBoneRightEye))
            {
                EXPECT_EQ(localBefore[i], p.local->m_X[i]) << c.what << ": turned " << rig.bones[i].name;
            }
    }
}

// ---- goals ----

struct GoalCase
{
    // Has to stay declared before p, whose initialiser reads the rig; members are initialised in
    // the order of declaration.
    Rig rig{false, false, false};
    Poses p{rig.allocator, *rig.skeleton, *rig.reference};
    HumanPose pose;

    GoalCase() { BendLimbs(*rig.skeleton, rig.human, *p.local); }
    // A row of kGoalBoneTable holds the top, mid and end bones in columns 1 to 3. Goals 0 and 1
    // are the feet, 2 and 3 the hands.
    UInt32 End(UInt32 goal) const { return UInt32(rig.Node(UInt32(kGoalBoneTable[goal][3]))); }
    void Solve()
    {
        // The pose was bent through local rotations, so the solver needs fresh globals. They are
        // computed again after the solve, so tests can read the result from p.global.
        SkeletonPoseComputeGlobal(*rig.skeleton, *p.local, *p.global);
        HumanIK(rig.human, pose, *p.local, *p.global, *p.scratch);
        SkeletonPoseComputeGlobal(*rig.skeleton, *p.local, *p.global);
    }
};

TEST(HumanIKGoals, EveryLimbReachesAndTurnsToItsGoal)
{
    // Goals taken from another stance of the same rig are within reach; the
    // positions are solved first, so the rotations still hold at the end.
    GoalCase c;
    // Starts from the reference pose while the case itself starts bent, so each limb has to move
    // to reach its goal.
    Poses stance(c.rig.allocator, *c.rig.skeleton, *c.rig.reference);
    for (UInt32 g = 0; g < kGoalCount; ++g)
    {
        const SInt32 top = c.rig.Node(UInt32(kGoalBoneTable[g][1])), mid = c.rig.Node(UInt32(kGoalBoneTable[g][2]));
        SetJoint(*c.rig.skeleton, *stance.local, top, xm::QuatMul(Turn(0, 0, 1, 0.4f), Turn(0, 1, 0, 0.3f)));
        // Knees and elbows bend with opposite signs about z.
        SetJoint(*c.rig.skeleton, *stance.local, mid, Turn(0, 0, 1, g < 2 ? -0.8f : 0.9f));
        SetJoint(*c.rig.skeleton, *stance.local, SInt32(c.End(g)), Turn(0.6f, 0.8f, 0, 0.5f));
    }
    SkeletonPoseComputeGlobal(*c.rig.skeleton, *stance.local, *stance.global);
    for (UInt32 g = 0; g < kGoalCount; ++g)
    {
        const xform& end = stance.global->m_X[c.End(g)];
        c.pose.m_GoalArray[g].m_X.t = end.t;
        // The goal rotation is stated in the end bone's axis frame, so the end's world rotation is
        // converted first.
        c.pose.m_GoalArray[g].m_X.q = NodeAxisRotation(c.rig.human, c.End(g), end.q);
        c.pose.m_GoalArray[g].m_WeightT = c.pose.m_GoalArray[g].m_WeightR = 1.0f;
    }

    c.Solve();

    for (UInt32 g = 0; g < kGoalCount; ++g)
    {
        const std::string what = HumanBoneName(UInt32(kGoalBoneTable[g][3]));
        const xform& end = c.p.global->m_X[c.End(g)];
        ExpectNear(c.pose.m_GoalArray[g].m_X.t, end.t, (what + " position").c_str(), 1e-4f);
        ExpectSameRotation(c.pose.m_GoalArray[g].m_X.q, NodeAxisRotation(c.rig.human, c.End(g), end.q),
                           what + " rotation", 1e-4f);
        // A foot points along +z and its lower leg down, so they share no axis and the twist check
        // holds for the hands alone.
        if (g >= 2) // the hand shares the forearm's axis: its twist went to the forearm
        {
            EXPECT_NEAR(0.0f, NodeRotationToMuscles(*c.rig.skeleton, *c.p.local, c.End(g)).x, 1e-4f) << what;
        }
    }
}

TEST(HumanIKGoals, PositionWeightTwoStretchesLikeWeightOne)
{
    // A hand goal just past reach: the stretch sees the weight clamped to 1,
    // the limb solve the weight itself.
    auto run = [](float weight) {
        // A new case for each weight, so the runs start from the same bent pose. The returned
        // snapshot is a copy and outlives it.
        GoalCase c;
        SkeletonPoseComputeGlobal(*c.rig.skeleton, *c.p.local, *c.p.global);
        const float4 shoulder = c.p.global->m_X[c.rig.Node(kBoneLeftUpperArm)].t;
        // The arm's rest reach is 0.3 + 0.25 = 0.55, so the goal lies 3 percent beyond it at
        // 0.5665 and within the 5 percent of arm stretch.
        c.pose.m_GoalArray[2].m_X.t = xm::Add(shoulder, Vec(-0.55f * 1.03f, 0, 0));
        c.pose.m_GoalArray[2].m_WeightT = weight;
        c.Solve();
        return Snapshot(*c.p.local);
    };
    const std::vector<xform> half = run(0.5f), one = run(1.0f), two = run(2.0f);
    // Built with the same options as the cases, so its node numbers fit the snapshots; its
    // reference pose gives the rest offsets.
    const Rig rest(false, false, false);
    auto length = [](const float4& t) { return std::sqrt(xm::Dot(t, t)); };
    const SInt32 mid = rest.Node(kBoneLeftLowerArm);
    // A limb's lengths are the offsets of the nodes below its joints: the lower arm's offset is
    // the upper arm's length, and the hand's offset the forearm's.
    for (SInt32 node : {mid, rest.Node(kBoneLeftHand)})
    {
        // A tolerance of zero, since a weight clamped to 1 leads to the very same arithmetic.
        ExpectNear(one[node].t, two[node].t, "stretch at weight 2", 0.0f);
        // Both segments grow by the same factor, to 0.3096 and 0.258. Together that is 0.5676, a
        // little more than the 0.5665 needed.
        EXPECT_NEAR(1.032f, length(one[node].t) / length(rest.reference->m_X[node].t), 1e-4f) << "factor";
        EXPECT_GT(std::fabs(length(half[node].t) - length(one[node].t)), 1e-4f) << "weight 0.5 stretches less";
    }
    // The dot product of two unit quaternions is 1 or -1 for the same rotation, so a gap means
    // that the elbow ended up differently.
    EXPECT_GT(1.0f - std::fabs(xm::Dot(one[mid].q, two[mid].q)), 1e-4f) << "the solve got weight 2";
}

TEST(HumanIKGoals, RotationWeightBlendsTheAxisFrames)
{
    // Weight 0.5 between the hand's frame and the goal, q and -q alike.
    const float4 r = Turn(0.36f, 0.48f, 0.8f, 1.4f);
    // Both signs stand for one rotation, so both runs must meet the same expectation.
    for (const float4& goal : {r, xm::Neg(r)})
    {
        GoalCase c;
        SkeletonPoseComputeGlobal(*c.rig.skeleton, *c.p.local, *c.p.global);
        const float4 current = NodeAxisRotation(c.rig.human, c.End(2), c.p.global->m_X[c.End(2)].q);
        // Flips the goal onto the current rotation's side; otherwise the blend would go the long
        // way round.
        const float4 aligned = xm::Dot(r, current) < 0.0f ? xm::Neg(r) : r;
        // A straight blend of the four components, normalised afterwards.
        const float4 expected = xm::Normalize(xm::Lerp(current, aligned, 0.5f));
        const float4 handPosition = c.p.global->m_X[c.End(2)].t;
        c.pose.m_GoalArray[2].m_X.q = goal;
        // The position weight is left alone, so the hand may turn but has to stay where it is.
        c.pose.m_GoalArray[2].m_WeightR = 0.5f;

        c.Solve();

        const xform& hand = c.p.global->m_X[c.End(2)];
        ExpectSameRotation(expected, NodeAxisRotation(c.rig.human, c.End(2), hand.q), "hand frame");
        ExpectNear(handPosition, hand.t, "hand position");
    }
}

} // namespace humaniktest
