/*
 * Turns per-finger muscle values of a hand into rotations of its finger bones in a skeleton pose.
 * A Hand maps finger and phalange to a node index, and a HandPose holds the muscle values. The two
 * are paired only in HandPoseToSkeletonPose, so both must use the same finger order.
 */
#include "Runtime/Animator/Evaluation/HandPose.h"

#include <algorithm>
#include "Runtime/Animator/Evaluation/JointMuscles.h"
#include "Runtime/Animator/Evaluation/MuscleBindingNames.h"

namespace tavrin::animation
{
namespace
{
constexpr UInt32 kPhalangeCount = 3;
const char* const kPhalangeNames[kPhalangeCount] = {"Proximal", "Intermediate", "Distal"};
} // namespace

const char* PhalangeName(UInt32 phalange)
{
    return phalange < kPhalangeCount ? kPhalangeNames[phalange] : "";
}

void ResetHandBoneIndices(Hand& hand)
{
    // -1 marks a bone as unmapped, and HandPoseToSkeletonPose skips it.
    std::fill(std::begin(hand.m_HandBoneIndex), std::end(hand.m_HandBoneIndex), -1);
}

void ResetHandPose(HandPose& pose)
{
    pose.m_GrabX = math::xform();
    std::fill(std::begin(pose.m_DoFArray), std::end(pose.m_DoFArray), 0.0f);
    pose.m_Override = 0.0f;
    pose.m_CloseOpen = 0.0f;
    pose.m_InOut = 0.0f;
    pose.m_Grab = 0.0f;
}

void CopyHandDoFs(const HandPose& source, HandPose& destination)
{
    // Only the muscle values move; the destination keeps its own grab transform, override and
    // other weights.
    std::copy(std::begin(source.m_DoFArray), std::end(source.m_DoFArray), destination.m_DoFArray);
}

void HandPoseToSkeletonPose(const Hand& hand, const Skeleton& skeleton, const HandPose& handPose,
                            SkeletonPose& skeletonPose)
{
    // The smaller count keeps a bone index valid in both the skeleton and the pose.
    const UInt32 nodes = std::min(skeleton.nodeCount, skeletonPose.count);
    for (UInt32 f = 0; f < kFingerCount; ++f)
    {
        const float* dof = handPose.m_DoFArray + kFingerDoFCount * f;
        for (UInt32 p = 0; p < kPhalangeCount; ++p)
        {
            // Three slots per finger: finger 1, distal (p = 2) reads slot 5 and, below, dof[3].
            const SInt32 bone = hand.m_HandBoneIndex[kPhalangeCount * f + p];
            if (bone < 0 || UInt32(bone) >= nodes)
                continue;
            // The proximal phalange bends (1 Stretched) and spreads; the others only bend (2, 3 Stretched).
            const math::float4 muscles =
                p == 0 ? math::float4(0.0f, dof[1], dof[0], 0.0f) : math::float4(0.0f, 0.0f, dof[p + 1], 0.0f);
            NodeMusclesToRotation(skeleton, skeletonPose, muscles, UInt32(bone));
        }
    }
}

} // namespace tavrin::animation
