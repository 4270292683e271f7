#include "Runtime/Animator/Evaluation/AvatarStages.h"

namespace tavrin::animation
{

void AdvanceAvatarX(const AvatarConstant&, const AvatarInput&, const AvatarOutput&, AvatarMemory&) {}
void ValuesToSkeletonPose(UInt32, const SkeletonPose&, const ValueArray&, const NodeBinding*, SkeletonPose&,
                          const SInt32*, UInt32)
{
}
void SkeletonPoseToValues(UInt32, const SkeletonPose&, const NodeBinding*, ValueArray&) {}

} // namespace tavrin::animation
