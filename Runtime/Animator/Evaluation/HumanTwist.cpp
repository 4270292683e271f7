#include "Runtime/Animator/Evaluation/HumanTwist.h"
#include "Runtime/Animator/Evaluation/HumanSkeleton.h"
#include "Runtime/Animator/Evaluation/JointMuscles.h"
#include "Runtime/Animator/Evaluation/SkeletonPoseOps.h"
#include "Runtime/Animator/Evaluation/XformMath.h"

namespace tavrin::animation
{

using math::float4;

// File-local names stay in their own namespace: the sources are compiled in batches.
namespace
{
namespace humantwist
{

// scratch[parent] (and scratch[child] with it) relative to the parent's own
// parent, whose scratch rotation is the identity: what the chain walk from
// parent down to child gives, in one product when child hangs right under parent.
void RotationsUnderParent(const Skeleton& skeleton, const SkeletonPose& local, SkeletonPose& scratch, SInt32 parent,
                          SInt32 child, bool direct, bool withChild)
{
    if (!direct)
    {
        SkeletonPoseComputeGlobalRotationChain(skeleton, local, scratch, child, parent);
        return;
    }
    const float4& q = local.m_X[parent].q;
    scratch.m_X[parent].q = skeleton.m_Node[parent].m_ParentId < 0 ? q : xmath::Normalize(q);
    if (withChild)
        scratch.m_X[child].q = xmath::Normalize(xmath::QuatMul(scratch.m_X[parent].q, local.m_X[child].q));
}

// The human and both poses have been checked.
void Distribute(const Human& human, SkeletonPose& local, SkeletonPose& scratch, UInt32 parentBone, UInt32 childBone,
                float fraction)
{
    const SInt32 parent = HumanBoneNode(human, parentBone);
    const SInt32 child = HumanBoneNode(human, childBone);
    if (parent < 0 || child < 0)
        return;
    const Skeleton& skeleton = *human.m_Skeleton;
    const bool direct = skeleton.m_Node[child].m_ParentId == parent;

    // The child's rotation relative to the parent bone's parent.
    const SInt32 above = skeleton.m_Node[parent].m_ParentId;
    if (above >= 0)
        scratch.m_X[above].q = float4(0.0f, 0.0f, 0.0f, 1.0f);
    RotationsUnderParent(skeleton, local, scratch, parent, child, direct, true);
    const float4 childRelative = scratch.m_X[child].q;
    const float4 before = local.m_X[parent].q;

    float4 muscles = NodeRotationToMuscles(skeleton, local, UInt32(parent));
    muscles.x *= fraction;
    NodeMusclesToRotation(skeleton, local, muscles, UInt32(parent));
    // Less twist can tilt the bone (types other than swing-twist), and the
    // conversion's approximations tilt it a little for every type: point it back.
    float4 kept = local.m_X[parent].q;
    AimNodeAxis(skeleton, before, kept, UInt32(parent));
    local.m_X[parent].q = kept;

    // The child takes the rest, keeping its rotation relative to the parent's parent.
    RotationsUnderParent(skeleton, local, scratch, parent, child, direct, false);
    scratch.m_X[child].q = childRelative;
    if (direct)
        local.m_X[child].q =
            xmath::Normalize(xmath::QuatMul(xmath::QuatConj(scratch.m_X[parent].q), childRelative));
    else
        SkeletonPoseComputeLocalRotationChain(skeleton, scratch, local, child, child);
}

// One bone check for both poses.
bool TwistPosesUsable(const Human& human, const SkeletonPose& local, const SkeletonPose& scratch)
{
    return IsHumanPoseUsable(human, local) && scratch.count >= human.m_Skeleton->nodeCount && !scratch.m_X.IsNull();
}

} // namespace humantwist
} // namespace

void DistributeTwist(const Human& human, SkeletonPose& local, SkeletonPose& scratch, UInt32 parentBone,
                     UInt32 childBone, const float4& fraction)
{
    using namespace humantwist;
    if (TwistPosesUsable(human, local, scratch))
        Distribute(human, local, scratch, parentBone, childBone, fraction.x);
}

void HumanTwistSolve(const Human& human, SkeletonPose& local, SkeletonPose& scratch)
{
    using namespace humantwist;
    if (!TwistPosesUsable(human, local, scratch))
        return;
    // Lower segments first, so what an upper segment passes on stays below it.
    struct Pair
    {
        HumanBone parent, child;
        float fraction;
    };
    const Pair pairs[] = {
        {kBoneLeftLowerArm, kBoneLeftHand, human.m_ForeArmTwist},
        {kBoneLeftUpperArm, kBoneLeftLowerArm, human.m_ArmTwist},
        {kBoneRightLowerArm, kBoneRightHand, human.m_ForeArmTwist},
        {kBoneRightUpperArm, kBoneRightLowerArm, human.m_ArmTwist},
        {kBoneLeftLowerLeg, kBoneLeftFoot, human.m_LegTwist},
        {kBoneLeftUpperLeg, kBoneLeftLowerLeg, human.m_UpperLegTwist},
        {kBoneRightLowerLeg, kBoneRightFoot, human.m_LegTwist},
        {kBoneRightUpperLeg, kBoneRightLowerLeg, human.m_UpperLegTwist},
    };
    for (const Pair& pair : pairs)
        Distribute(human, local, scratch, pair.parent, pair.child, pair.fraction);
}

} // namespace tavrin::animation
