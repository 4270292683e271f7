#include "Runtime/Animator/Evaluation/HumanPoseOps.h"

namespace tavrin::animation
{

void ResetHumanPose(HumanPose& pose) { pose = HumanPose(); }
void ClearHumanPose(HumanPose&) {}
void CopyHumanPose(HumanPose&, const HumanPose&, bool) {}
void CopyHumanPoseMasked(HumanPose&, const HumanPose&, const HumanPoseMask&) {}
void FoldMissingBoneMuscles(const Human&, HumanPose&) {}
math::float4 HumanGoalAxisOffset(UInt32) { return math::float4(0.0f, 0.0f, 0.0f, 1.0f); }
math::xform WeightXform(const math::xform& x, float) { return x; }
void HumanPoseAdd(HumanPose&, const HumanPose&, const HumanPose&) {}
void HumanPoseSub(HumanPose&, const HumanPose&, const HumanPose&) {}
void HumanPoseWeight(HumanPose&, const HumanPose&, float) {}
void HumanPoseMirror(HumanPose&) {}
void HumanPoseBlend(HumanPose&, const HumanPose* const*, const float*, UInt32) {}
void HumanPoseOverrideBlend(HumanPose&, const HumanPose&, float, const HumanPoseMask&) {}
void HumanPoseAdditiveBlend(HumanPose&, const HumanPose&, float, const HumanPoseMask&) {}

} // namespace tavrin::animation
