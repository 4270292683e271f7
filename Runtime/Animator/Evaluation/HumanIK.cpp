#include "Runtime/Animator/Evaluation/HumanIK.h"

namespace tavrin::animation
{

math::float4 NodeAxisRotation(const Human&, UInt32, const math::float4& q) { return q; }
math::float4 NodeAxisRotationInverse(const Human&, UInt32, const math::float4& q) { return q; }
math::float4 AimRotation(const math::float4&, const math::float4&, const math::float4&, const math::float4&,
                         const math::float4&, const math::float4&)
{
    return math::float4(0, 0, 0, 1);
}
void TransferEndTwistToMid(const Human&, SkeletonPose&, SkeletonPose&, UInt32, UInt32) {}
void SetGoalEndRotation(const Human&, const math::float4&, UInt32, SkeletonPose&, SkeletonPose&, SkeletonPose&) {}
void HumanIK(const Human&, const HumanPose&, SkeletonPose&, SkeletonPose&, SkeletonPose&) {}

} // namespace tavrin::animation
