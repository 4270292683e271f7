#pragma once
// Spreading each limb segment's twist down to its child without moving the
// child in the world.
#include "Runtime/Animation/Constant/AvatarConstant.h"
#include "Runtime/Animation/Constant/BlobMath.h"
#include "Runtime/Animation/Constant/Skeleton.h"
#include "Runtime/Core/Misc/BaseTypes.h"

namespace tavrin::animation
{

// The parent bone keeps fraction (its first lane) of its twist; the child takes
// the rest. Both do nothing for a human lacking a required bone, or for poses
// shorter than its skeleton.
void DistributeTwist(const Human& human, SkeletonPose& local, SkeletonPose& scratch, UInt32 parentBone,
                     UInt32 childBone, const math::float4& fraction);
// The eight limb pairs, lower segments first.
void HumanTwistSolve(const Human& human, SkeletonPose& local, SkeletonPose& scratch);

} // namespace tavrin::animation
