#pragma once
// The humanoid IK pass on the human skeleton's local and global poses:
// look-at (spine, chest, neck, head, eyes), then the four limb goals'
// positions, then their rotations.
#include "Runtime/Animation/Constant/AvatarConstant.h"
#include "Runtime/Animation/Constant/BlobMath.h"
#include "Runtime/Animation/Constant/HumanPose.h"
#include "Runtime/Animation/Constant/Skeleton.h"
#include "Runtime/Core/Misc/BaseTypes.h"

namespace tavrin::animation
{

// normalize(q · m_PostQ) of the node's axes (q unchanged without axes).
math::float4 NodeAxisRotation(const Human& human, UInt32 node, const math::float4& q);
// normalize(q · conj(m_PostQ)).
math::float4 NodeAxisRotationInverse(const Human& human, UInt32 node, const math::float4& q);
// The rotation turning the look direction -a of frame q (from origin B, about
// pivot P) toward target T, its vector part scaled by lane z of weights.
math::float4 AimRotation(const math::float4& pivot, const math::float4& origin, const math::float4& frame,
                         const math::float4& axis, const math::float4& target, const math::float4& weights);
// Bones are human bone numbers.
void TransferEndTwistToMid(const Human& human, SkeletonPose& local, SkeletonPose& scratch, UInt32 midBone,
                           UInt32 endBone);
void SetGoalEndRotation(const Human& human, const math::float4& rotation, UInt32 goal, SkeletonPose& local,
                        SkeletonPose& global, SkeletonPose& scratch);
void HumanIK(const Human& human, const HumanPose& pose, SkeletonPose& local, SkeletonPose& global,
             SkeletonPose& scratch);

} // namespace tavrin::animation
