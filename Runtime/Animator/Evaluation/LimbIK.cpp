#include "Runtime/Animator/Evaluation/LimbIK.h"

namespace tavrin::animation
{

void StretchLimb(UInt32, UInt32, UInt32, const math::float4&, const math::float4&, SkeletonPose&, SkeletonPose&) {}
void SolveLimbIK(const Skeleton&, UInt32, UInt32, UInt32, const math::float4&, float, SkeletonPose&, SkeletonPose&) {}

} // namespace tavrin::animation
