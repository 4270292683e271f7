/*
 * Turns muscle values into local joint rotations and measures the stance they produce: segment
 * centres, centre of mass and body orientation. The public functions check the human and pose
 * first and then call unchecked helpers in the humanskeleton namespace, which index nodes
 * directly. HumanPoseToSkeletonPose joins both halves: it poses the skeleton, computes global
 * transforms, measures the body frame from them and rewrites the hips relative to that frame, so
 * that node 0 can carry the root. Its order is fixed, because each step reads what the previous
 * one wrote.
 */
#include "Runtime/Animator/Evaluation/HumanSkeleton.h"
#include "Runtime/Animator/Evaluation/HandPose.h"
#include "Runtime/Animator/Evaluation/HumanPoseOps.h"
#include "Runtime/Animator/Evaluation/JointMuscles.h"
#include "Runtime/Animator/Evaluation/SkeletonPoseOps.h"
#include "Runtime/Animator/Evaluation/XformMath.h"

namespace tavrin::animation
{

using math::float4;
using math::xform;

// Columns are x, y, z, so muscle numbers fall along a row: the left upper leg has z = 18, y = 19,
// x = 20. Each of the muscles 0 to 51 appears once. Right legs lie 8 above left ones and right
// arms 9 above, which HumanPoseMirror relies on for its swaps.
const SInt8 MuscleBoneTable[Human::kBoneCount][3] = {
    {-1, -1, -1}, // Hips
    {20, 19, 18}, // LeftUpperLeg
    {28, 27, 26}, // RightUpperLeg
    {22, -1, 21}, // LeftLowerLeg
    {30, -1, 29}, // RightLowerLeg
    {-1, 24, 23}, // LeftFoot
    {-1, 32, 31}, // RightFoot
    {2, 1, 0},    // Spine
    {5, 4, 3},    // Chest
    {8, 7, 6},    // Neck
    {11, 10, 9},  // Head
    {-1, 35, 34}, // LeftShoulder
    {-1, 44, 43}, // RightShoulder
    {38, 37, 36}, // LeftUpperArm
    {47, 46, 45}, // RightUpperArm
    {40, -1, 39}, // LeftLowerArm
    {49, -1, 48}, // RightLowerArm
    {-1, 42, 41}, // LeftHand
    {-1, 51, 50}, // RightHand
    {-1, -1, 25}, // LeftToes
    {-1, -1, 33}, // RightToes
    {-1, 13, 12}, // LeftEye
    {-1, 15, 14}, // RightEye
    {-1, 17, 16}, // Jaw
};

// File-local names stay in their own namespace: the sources are compiled in batches.
namespace
{
namespace humanskeleton
{

// Every humanoid has these; the rest (chest, neck, shoulders, toes, eyes, jaw) may be absent.
constexpr UInt32 kRequiredBones[] = {kBoneHips,         kBoneLeftUpperLeg,  kBoneRightUpperLeg, kBoneLeftLowerLeg,
                                     kBoneRightLowerLeg, kBoneLeftFoot,      kBoneRightFoot,     kBoneSpine,
                                     kBoneHead,          kBoneLeftUpperArm,  kBoneRightUpperArm, kBoneLeftLowerArm,
                                     kBoneRightLowerArm, kBoneLeftHand,      kBoneRightHand};

bool HasSkeletonAndReferencePose(const Human& human)
{
    // Null tests come before the dereferences below. The reference pose may be longer than the
    // skeleton but not shorter, since it supplies the starting transform of each node.
    if (human.m_Skeleton.IsNull() || human.m_SkeletonPose.IsNull())
        return false;
    const Skeleton& skeleton = *human.m_Skeleton;
    const SkeletonPose& reference = *human.m_SkeletonPose;
    return skeleton.nodeCount > 0 && !skeleton.m_Node.IsNull() && reference.count >= skeleton.nodeCount &&
           !reference.m_X.IsNull();
}

// The caller has checked the human: its skeleton is there.
bool PoseFits(const Human& human, const SkeletonPose& pose)
{
    return pose.count >= human.m_Skeleton->nodeCount && !pose.m_X.IsNull();
}

// The following work on a human that has passed FindMissingRequiredHumanBone
// and a pose that fits its skeleton.

void BoneMuscles(const Human& human, const HumanPose& pose, SkeletonPose& local, UInt32 bone)
{
    // An absent bone leaves local untouched; its muscles count only if FoldMissingBoneMuscles has
    // moved them to a neighbour beforehand.
    const SInt32 node = HumanBoneNode(human, bone);
    if (node < 0)
        return;
    float m[3];
    for (UInt32 axis = 0; axis < 3; ++axis)
    {
        const SInt32 muscle = MuscleBoneTable[bone][axis];
        // An axis without a muscle is held at 0: the left lower leg gets (muscle 22, 0, muscle
        // 21).
        m[axis] = muscle < 0 ? 0.0f : pose.m_DoFArray[muscle];
    }
    NodeMusclesToRotation(*human.m_Skeleton, local, float4(m[0], m[1], m[2], 0.0f), UInt32(node));
}

void Muscles(const Human& human, const HumanPose& pose, SkeletonPose& local)
{
    // Starts after the hips: their row has no muscles, so including them would replace their
    // rotation with one made from three zeros. HumanPoseToSkeletonPose depends on this when it
    // runs the muscles a second time.
    for (UInt32 bone = 1; bone < Human::kBoneCount; ++bone)
        BoneMuscles(human, pose, local, bone);
    if (human.m_HasLeftHand && !human.m_LeftHand.IsNull())
        HandPoseToSkeletonPose(*human.m_LeftHand, *human.m_Skeleton, pose.m_LeftHandPose, local);
    if (human.m_HasRightHand && !human.m_RightHand.IsNull())
        HandPoseToSkeletonPose(*human.m_RightHand, *human.m_Skeleton, pose.m_RightHandPose, local);
}

// Every human bone's node (-1 when absent), looked up once for the many reads of a stance.
struct BoneNodes
{
    SInt32 node[Human::kBoneCount];

    // Going through HumanBoneNode turns indices outside the skeleton into -1, so a non-negative
    // entry can index a fitting pose directly.
    explicit BoneNodes(const Human& human)
    {
        for (UInt32 bone = 0; bone < Human::kBoneCount; ++bone)
            node[bone] = HumanBoneNode(human, bone);
    }
};

float4 SegmentCenter(const BoneNodes& nodes, const SkeletonPose& global, UInt32 bone)
{
    // P does not test for absence, so an optional bone needs has() first; the 15 required bones
    // may be read straight away.
    auto P = [&](UInt32 b) { return global.m_X[nodes.node[b]].t; };
    auto has = [&](UInt32 b) { return nodes.node[b] >= 0; };
    using namespace xmath;
    if (bone >= Human::kBoneCount || !has(bone))
        return float4(0.0f, 0.0f, 0.0f, 0.0f);
    switch (bone)
    {
    case kBoneHips:
        // The middle of the triangle formed by both hip joints and the spine.
        return Scale(Add(Add(P(kBoneLeftUpperLeg), P(kBoneRightUpperLeg)), P(kBoneSpine)), 0.33333334f);
    case kBoneLeftUpperLeg:
    case kBoneRightUpperLeg:
        // Adding 2 steps to the next joint on the same side, because left and right alternate in
        // the enum: 1 (left upper leg) to 3 (left lower leg).
        return Scale(Add(P(bone), P(bone + 2)), 0.5f);
    case kBoneLeftLowerLeg:
    case kBoneRightLowerLeg:
        return Scale(Add(P(bone), P(bone + 2)), 0.5f);
    case kBoneSpine:
        if (has(kBoneChest))
            return Scale(Add(P(kBoneSpine), P(kBoneChest)), 0.5f);
        // Without a chest the trunk reaches up to the arms. The weights 0.1 + 2 · 0.45 add up to
        // 1: a spine at height 1.0 and arms at 1.4 give 1.36.
        return Add(Scale(P(kBoneSpine), 0.1f), Scale(Add(P(kBoneLeftUpperArm), P(kBoneRightUpperArm)), 0.45f));
    case kBoneChest:
        // All three optional bones are needed for the four-point average; if one is absent, the
        // upper arms, which are required, stand in.
        if (has(kBoneNeck) && has(kBoneLeftShoulder) && has(kBoneRightShoulder))
            return Scale(Add(Add(Add(P(kBoneNeck), P(kBoneChest)), P(kBoneLeftShoulder)), P(kBoneRightShoulder)), 0.25f);
        return Scale(Add(Add(P(kBoneChest), P(kBoneLeftUpperArm)), P(kBoneRightUpperArm)), 0.33333334f);
    case kBoneNeck:
        return Scale(Add(P(kBoneNeck), P(kBoneHead)), 0.5f);
    case kBoneLeftShoulder:
    case kBoneRightShoulder:
    case kBoneLeftUpperArm:
    case kBoneRightUpperArm:
    case kBoneLeftLowerArm:
    case kBoneRightLowerArm:
        // Shoulder → upper arm → lower arm → hand of the same side.
        return Scale(Add(P(bone), P(bone + 2)), 0.5f);
    default:
        // Feet, head, hands, toes, eyes and jaw are represented by their own joint, with no
        // further joint averaged in.
        return P(bone);
    }
}

float4 CenterOfMass(const Human& human, const BoneNodes& nodes, const SkeletonPose& global)
{
    float4 sum(0.0f, 0.0f, 0.0f, 0.0f);
    float mass = 0.0f;
    for (UInt32 bone = 0; bone < Human::kBoneCount; ++bone)
    {
        if (nodes.node[bone] < 0)
            continue;
        // Only present bones count in both sums, so the masses need not add up to 1: masses 3 and
        // 1 at heights 1 and 2 give 5 / 4 = 1.25.
        const float m = human.m_HumanBoneMass[bone];
        sum = xmath::Add(sum, xmath::Scale(SegmentCenter(nodes, global, bone), m));
        mass += m;
    }
    // Weightless bones have no centre: stand it on the hips.
    if (mass == 0.0f)
        return global.m_X[nodes.node[kBoneHips]].t;
    return xmath::Scale(sum, xmath::Rcp(mass));
}

float4 BodyRotation(const Human& human, const BoneNodes& nodes, const SkeletonPose& global)
{
    using namespace xmath;
    auto P = [&](UInt32 b) { return global.m_X[nodes.node[b]].t; };
    // Hip line plus shoulder line, so a twist between pelvis and chest is averaged rather than
    // following either one. Positions alone decide the result; the joints' own rotations are not
    // read.
    const float4 right =
        Normalize(Add(Sub(P(kBoneRightUpperLeg), P(kBoneLeftUpperLeg)), Sub(P(kBoneRightUpperArm), P(kBoneLeftUpperArm))));
    const float4 up = Normalize(Sub(Scale(Add(P(kBoneLeftUpperArm), P(kBoneRightUpperArm)), 0.5f),
                                    Scale(Add(P(kBoneLeftUpperLeg), P(kBoneRightUpperLeg)), 0.5f)));
    const float4 f = Cross(right, up);
    // right and up are seldom exactly perpendicular. This second cross product yields right
    // without its part along up, so up keeps its direction and right gives way.
    const float4 r = Cross(up, f);
    // Columns r, up, f.
    const float m00 = r.x, m10 = r.y, m20 = r.z;
    const float m01 = up.x, m11 = up.y, m21 = up.z;
    const float m02 = f.x, m12 = f.y, m22 = f.z;
    // Matrix to quaternion: the signs of the diagonal terms choose which component is built from 1
    // plus or minus the diagonal, so that it stays well away from zero. The identity matrix gives
    // (0, 0, 0, 4), and a half turn about y gives (0, 4, 0, 0); normalizing removes the common
    // factor.
    float4 q;
    if (m00 >= 0.0f)
    {
        if (m11 + m22 >= 0.0f)
            q = float4(m21 - m12, m02 - m20, m10 - m01, 1.0f + m00 + m11 + m22);
        else
            q = float4(1.0f + m00 - m11 - m22, m01 + m10, m20 + m02, m21 - m12);
    }
    else
    {
        if (m11 - m22 >= 0.0f)
            q = float4(m01 + m10, 1.0f - m00 + m11 - m22, m12 + m21, m02 - m20);
        else
            q = float4(m20 + m02, m12 + m21, 1.0f - m00 - m11 + m22, m10 - m01);
    }
    q = Normalize(q);
    // Measured against the human's stored root rotation: a stance whose raw rotation equals
    // m_RootX.q yields the identity.
    return Normalize(QuatMul(q, QuatConj(human.m_RootX.q)));
}

float FootLength(const Human& human, UInt32 bone)
{
    const Skeleton& skeleton = *human.m_Skeleton;
    // The node is used as an index without a test, which holds because both feet are required
    // bones. A foot without axes has length 0, and its goal then stays where it is.
    const SInt32 axes = skeleton.m_Node[HumanBoneNode(human, bone)].m_AxesId;
    if (axes < 0 || UInt32(axes) >= skeleton.axesCount || skeleton.m_AxesArray.IsNull())
        return 0.0f;
    return skeleton.m_AxesArray[axes].m_Length;
}

} // namespace humanskeleton
} // namespace

SInt32 HumanBoneNode(const Human& human, UInt32 bone)
{
    if (bone >= Human::kBoneCount || human.m_Skeleton.IsNull())
        return -1;
    const SInt32 node = human.m_HumanBoneIndex[bone];
    // The sign is tested before the cast, so -1 cannot pass as a huge index. With 30 nodes, index
    // 29 is accepted and 30 gives -1.
    return node >= 0 && UInt32(node) < human.m_Skeleton->nodeCount ? node : -1;
}

// Success is a negative result, not zero, because 0 names the hips. When several bones are
// missing, the first in kRequiredBones order is reported.
SInt32 FindMissingRequiredHumanBone(const Human& human)
{
    using namespace humanskeleton;
    if (!HasSkeletonAndReferencePose(human))
        return kBoneHips;
    // Asked several times a frame: one unsigned comparison a bone (-1 wraps
    // past any node count).
    const UInt32 count = human.m_Skeleton->nodeCount;
    for (UInt32 bone : kRequiredBones)
        if (UInt32(human.m_HumanBoneIndex[bone]) >= count)
            return SInt32(bone);
    return -1;
}

bool IsHumanPoseUsable(const Human& human, const SkeletonPose& pose)
{
    using namespace humanskeleton;
    // The order matters: PoseFits dereferences the skeleton, which the first test has shown to be
    // there.
    return FindMissingRequiredHumanBone(human) < 0 && PoseFits(human, pose);
}

void BoneMusclesToSkeletonPose(const Human& human, const HumanPose& pose, SkeletonPose& local, UInt32 bone)
{
    using namespace humanskeleton;
    if (IsHumanPoseUsable(human, local))
        BoneMuscles(human, pose, local, bone);
}

void MusclesToSkeletonPose(const Human& human, const HumanPose& pose, SkeletonPose& local)
{
    using namespace humanskeleton;
    // Muscles of absent bones are not folded here; a caller who wants their motion kept calls
    // FoldMissingBoneMuscles on the pose first.
    if (IsHumanPoseUsable(human, local))
        Muscles(human, pose, local);
}

float4 BodySegmentCenter(const Human& human, const SkeletonPose& global, UInt32 bone)
{
    using namespace humanskeleton;
    if (!IsHumanPoseUsable(human, global))
        return float4(0.0f, 0.0f, 0.0f, 0.0f);
    return SegmentCenter(BoneNodes(human), global, bone);
}

float4 HumanCenterOfMass(const Human& human, const SkeletonPose& global)
{
    using namespace humanskeleton;
    if (!IsHumanPoseUsable(human, global))
        return float4(0.0f, 0.0f, 0.0f, 0.0f);
    // global must hold global transforms, as SkeletonPoseComputeGlobal produces; local ones would
    // mix positions from different frames.
    return CenterOfMass(human, BoneNodes(human), global);
}

float4 HumanBodyRotation(const Human& human, const SkeletonPose& global)
{
    using namespace humanskeleton;
    // The neutral answer for a rotation is the identity, so callers can still multiply with it.
    if (!IsHumanPoseUsable(human, global))
        return float4(0.0f, 0.0f, 0.0f, 1.0f);
    return BodyRotation(human, BoneNodes(human), global);
}

void HumanPoseToSkeletonPose(const Human& human, const HumanPose& pose, const HumanPose* second, const xform& root,
                             HumanPose& work, SkeletonPose& local, SkeletonPose& global)
{
    using namespace humanskeleton;
    using namespace xmath;
    // Leaves work, local and global unchanged when it returns early.
    if (!IsHumanPoseUsable(human, local) || !PoseFits(human, global))
        return;
    const Skeleton& skeleton = *human.m_Skeleton;

    CopyHumanPose(work, pose, false);
    // The pose's translation is scaled before composing, so root's own translation is not scaled:
    // with m_Scale 0.9, a height of 1.0 becomes 0.9 above root.
    work.m_RootX.t = Scale(work.m_RootX.t, human.m_Scale);
    work.m_RootX = Compose(root, work.m_RootX);

    const HumanPose& goals = second != nullptr ? *second : pose;
    for (UInt32 g = 0; g < HumanPose::kGoalCount; ++g)
    {
        xform x = goals.m_GoalArray[g].m_X;
        x.t = Scale(x.t, human.m_Scale);
        x = Compose(root, x);
        if (g < 2)
        {
            // The goal is the foot's tip: step back along its own x by the foot's length.
            const float length = FootLength(human, g == 0 ? kBoneLeftFoot : kBoneRightFoot);
            // The step is turned and scaled with the goal: length 0.2 with no rotation and scale 1
            // moves it by (-0.2, 0, 0).
            x.t = Add(x.t, Rotate(x.q, Mul(x.s, float4(-length, 0.0f, 0.0f, 0.0f))));
        }
        work.m_GoalArray[g].m_X = x;
    }

    CopySkeletonPose(*human.m_SkeletonPose, local);
    // Folding changes muscles, so it runs on the copy in work, and before Muscles, which skips
    // absent bones.
    FoldMissingBoneMuscles(human, work);
    Muscles(human, work, local);
    SkeletonPoseComputeGlobal(skeleton, local, global);

    // The hips relative to the body frame (centre of mass, body rotation).
    const BoneNodes nodes(human);
    const float4 center = CenterOfMass(human, nodes, global);
    const float4 body = BodyRotation(human, nodes, global);
    const float4 unbody = QuatConj(body);
    const SInt32 hips = nodes.node[kBoneHips];
    const xform& hipsGlobal = global.m_X[hips];
    xform& hipsLocal = local.m_X[hips];
    // With no body rotation, hips at height 0.95 and a centre at 1.0 give (0, -0.05, 0). Reading
    // from global and writing to local keeps the inputs intact throughout these three lines.
    hipsLocal.t = Rotate(unbody, Sub(hipsGlobal.t, center));
    hipsLocal.q = Normalize(QuatMul(unbody, hipsGlobal.q));
    hipsLocal.s = hipsGlobal.s;

    if (second != nullptr)
    {
        // Muscles only, so the root and goals prepared in work survive. The hips keep the
        // placement measured from pose, while the other bones take their rotations from second.
        CopyHumanPose(work, *second, true);
        FoldMissingBoneMuscles(human, work);
        Muscles(human, work, local);
    }
    // Written last, so node 0 ends up with the root whatever the steps above stored there.
    local.m_X[0] = work.m_RootX;
}

} // namespace tavrin::animation
