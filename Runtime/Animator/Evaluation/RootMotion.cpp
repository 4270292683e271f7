#include "Runtime/Animator/Evaluation/RootMotion.h"
#include "Runtime/Animator/Evaluation/MotionOutput.h"

namespace tavrin::animation
{

void ComputeGenericRootMotion(const ClipMuscleConstant&, const ClipPlaybackInput&, MotionOutput& motionOutput,
                              ClipMemory&)
{
    motionOutput.m_DX = math::xform();
    motionOutput.m_MotionX = math::xform();
}

} // namespace tavrin::animation
