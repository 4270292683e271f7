#include "Runtime/Animator/Evaluation/ControllerEvaluation.h"

namespace tavrin::animation
{

void EvaluateStateMachines(const AvatarConstant&, const AvatarInput&, AvatarOutput&, AvatarMemory&, AvatarWorkspace&,
                           const ControllerConstant*, const ::AnimationSet*)
{
}
void EvaluateController(const ::EvaluationBindings&, const AvatarInput&, AvatarOutput&, AvatarMemory&,
                        AvatarWorkspace&, const AnimationSetMemory&)
{
}
UInt32 EvaluateLayer(const ::EvaluationBindings&, const AvatarInput&, UInt32, ValueArray&, AvatarMemory&,
                     AvatarWorkspace&, ValueArray*, const AnimationSetMemory&, bool& valuesDirect)
{
    valuesDirect = false;
    return 0;
}
bool MixLeafValues(const ValueArray&, const ValueArrayMask&, ValueArray* const*, const float*, UInt32, ValueArray&,
                   ValueArray*, ValueArrayMask*, ValueArray*, bool)
{
    return false;
}
void MixLeafMotion(MotionOutput* const*, const float*, UInt32, MotionOutput&, MotionOutput*, bool, bool,
                   const HumanPoseMask&)
{
}
void MixLeafHumanPoses(HumanPose* const*, const float*, UInt32, HumanPose&, HumanPose*) {}
void EvaluateStateLeaves(const ::EvaluationBindings&, const AvatarInput&, UInt32, bool, bool, UInt32&,
                         AvatarWorkspace&, ValueArray*, const AnimationSetMemory&, float*, float)
{
}
void ClipSamplesToValues(const ValueArray&, const ClipMuscleConstant&, const float*, UInt32, const ::AnimationSetClip&,
                         SInt32, ValueArray&, ValueArrayMask&)
{
}
void ClipStartStopValues(const ClipMuscleConstant&, const ::AnimationSetClip&, const ValueArrayMask&, ValueArray&,
                         ValueArray&)
{
}
void ExtractRootMotionBone(const ::EvaluationBindings&, const math::xform&, ValueArray&, SkeletonPose&, SkeletonPose&)
{
}
void ApplyGenericRootMotion(const ::EvaluationBindings&, const MotionOutput&, ValueArray&, AvatarWorkspace&) {}

} // namespace tavrin::animation
