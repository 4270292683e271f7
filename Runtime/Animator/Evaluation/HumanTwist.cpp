#include "Runtime/Animator/Evaluation/HumanTwist.h"

namespace tavrin::animation
{

void DistributeTwist(const Human&, SkeletonPose&, SkeletonPose&, UInt32, UInt32, const math::float4&) {}
void HumanTwistSolve(const Human&, SkeletonPose&, SkeletonPose&) {}

} // namespace tavrin::animation
