#include "Runtime/Animator/Evaluation/HumanTwist.h"
#include "Runtime/Animator/Evaluation/HumanSkeleton.h"
#include "Runtime/Animator/Evaluation/JointMuscles.h"
#include "Runtime/Animator/Evaluation/SkeletonPoseOps.h"

namespace tavrin::animation
{

using math::float4;

// File-local names stay in their own namespace: the sources are compiled in batches.
namespace
{
namespace humantwist
{

// The human and both poses have been checked.
void Distribute(const Human& human, SkeletonPose& local, SkeletonPose& scratch, UInt32 parentBone, UInt32 childBone,
                float fraction)
{
    const SInt32 parent = HumanBoneNode(human, parentBone);
    const SInt32 child = HumanBoneNode(human, childBone);
    if (parent < 0 || child < 0)
        return;
    const Skeleton& skeleton = *human.m_Skeleton;

    // The child's rotation relative to the parent bone's parent.
    const SInt32 above = skeleton.m_Node[parent].m_ParentId;
    if (above >= 0)
        scratch.m_X[above].q = float4(0.0f, 0.0f, 0.0f, 1.0f);
    SkeletonPoseComputeGlobalRotationChain(skeleton, local, scratch, child, parent);
    const float4 childRelative = scratch.m_X[child].q;
    const float4 before = local.m_X[parent].q;

    float4 muscles = NodeRotationToMuscles(skeleton, local, UInt32(parent));
    muscles.x *= fraction;
    NodeMusclesToRotation(skeleton, local, muscles, UInt32(parent));
    // Less twist can tilt the bone (types other than swing-twist): point it back.
    float4 kept = local.m_X[parent].q;
    AimNodeAxis(skeleton, before, kept, UInt32(parent));
    local.m_X[parent].q = kept;

    // The child takes the rest, keeping its rotation relative to the parent's parent.
    SkeletonPoseComputeGlobalRotationChain(skeleton, local, scratch, child, parent);
    scratch.m_X[child].q = childRelative;
    SkeletonPoseComputeLocalRotationChain(skeleton, scratch, local, child, child);
}

bool TwistPosesUsable(const Human& human, const SkeletonPose& local, const SkeletonPose& scratch)
{
    return IsHumanPoseUsable(human, local) && IsHumanPoseUsable(human, scratch);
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
        UInt32 parent, child;
        float fraction;
    };
    const Pair pairs[] = {
        {15, 17, human.m_ForeArmTwist}, {13, 15, human.m_ArmTwist},     {16, 18, human.m_ForeArmTwist},
        {14, 16, human.m_ArmTwist},     {3, 5, human.m_LegTwist},        {1, 3, human.m_UpperLegTwist},
        {4, 6, human.m_LegTwist},       {2, 4, human.m_UpperLegTwist},
    };
    for (const Pair& pair : pairs)
        Distribute(human, local, scratch, pair.parent, pair.child, pair.fraction);
}

} // namespace tavrin::animation
