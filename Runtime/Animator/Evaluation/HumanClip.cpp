#include "Runtime/Animator/Evaluation/HumanClip.h"

namespace tavrin::animation
{

bool HasMotionCurves(const ClipMuscleConstant&) { return false; }
void MulInverse(math::xform& out, const math::xform& a, const math::xform&) { out = a; }
void ComputeHumanClipMotion(const ClipMuscleConstant&, const ClipPlaybackInput&, const math::xform&, const math::xform&,
                            const math::xform&, MotionOutput&, ClipMemory&, HumanClipMotion&)
{
}
void HumanPoseFromClipValues(const ClipMuscleConstant&, const float*, UInt32, HumanPose&) {}
void HumanPoseFromClipStartValues(const ClipMuscleConstant&, HumanPose&) {}
void EvaluateHumanClip(const ClipMuscleConstant&, const ClipPlaybackInput&, const float*, UInt32, MotionOutput&,
                       HumanPose&, ClipMemory&)
{
}

} // namespace tavrin::animation
