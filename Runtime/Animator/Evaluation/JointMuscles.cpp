#include "Runtime/Animator/Evaluation/JointMuscles.h"

namespace tavrin::animation
{

math::float4 NodeRotationToMuscles(const Skeleton&, const SkeletonPose&, UInt32) { return math::float4(0, 0, 0, 0); }
void NodeMusclesToRotation(const Skeleton&, SkeletonPose&, const math::float4&, UInt32) {}
math::float4 NodeRestRotation(const Skeleton&, UInt32) { return math::float4(0, 0, 0, 1); }
void AimNodeAxis(const Skeleton&, const math::float4&, math::float4&, UInt32) {}

} // namespace tavrin::animation
