#include "Runtime/Animator/Evaluation/HumanSkeleton.h"

namespace tavrin::animation
{

SInt32 FindMissingRequiredHumanBone(const Human&) { return -1; }
void BoneMusclesToSkeletonPose(const Human&, const HumanPose&, SkeletonPose&, UInt32) {}
void MusclesToSkeletonPose(const Human&, const HumanPose&, SkeletonPose&) {}
math::float4 BodySegmentCenter(const Human&, const SkeletonPose&, UInt32) { return math::float4(0, 0, 0, 0); }
math::float4 HumanCenterOfMass(const Human&, const SkeletonPose&) { return math::float4(0, 0, 0, 0); }
math::float4 HumanBodyRotation(const Human&, const SkeletonPose&) { return math::float4(0, 0, 0, 1); }
void HumanPoseToSkeletonPose(const Human&, const HumanPose&, const HumanPose*, const math::xform&, HumanPose&,
                             SkeletonPose&, SkeletonPose&)
{
}

} // namespace tavrin::animation
