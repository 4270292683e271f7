#pragma once
// Three-node limbs (top, mid, end): stretching toward a goal almost out of
// reach, and the two-bone solve that bends the mid and aims the top.
#include "Runtime/Animation/Constant/BlobMath.h"
#include "Runtime/Animation/Constant/Skeleton.h"
#include "Runtime/Core/Misc/BaseTypes.h"

namespace tavrin::animation
{

// The global transforms of top, mid and end are valid on entry; may scale
// the local translations of mid and end.
void StretchLimb(UInt32 top, UInt32 mid, UInt32 end, const math::float4& goal, const math::float4& stretch,
                 SkeletonPose& local, SkeletonPose& global);
// Rewrites the local rotations of mid and top; the global pose below top is left stale.
void SolveLimbIK(const Skeleton& skeleton, UInt32 top, UInt32 mid, UInt32 end, const math::float4& goal, float weight,
                 SkeletonPose& local, SkeletonPose& global);

} // namespace tavrin::animation
