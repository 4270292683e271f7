#include "Runtime/Animator/Evaluation/HandPose.h"

namespace tavrin::animation
{

const char* PhalangeName(UInt32) { return ""; }
void ResetHandBoneIndices(Hand&) {}
void ResetHandPose(HandPose&) {}
void CopyHandDoFs(const HandPose&, HandPose&) {}
void HandPoseToSkeletonPose(const Hand&, const Skeleton&, const HandPose&, SkeletonPose&) {}

} // namespace tavrin::animation
