#include "Runtime/Animator/Evaluation/MotionOutput.h"

namespace tavrin::animation
{

void InitMotionOutput(MotionOutput& out)
{
    out = MotionOutput();
}

void CopyMotionOutput(MotionOutput&, const MotionOutput&, bool, bool, const HumanPoseMask&) {}

void BlendMotionOutputs(MotionOutput& dst, const MotionOutput* const*, const float*, int, bool, bool,
                        const HumanPoseMask&)
{
    InitMotionOutput(dst);
}

void BlendMotionOutputOverride(MotionOutput&, const MotionOutput&, float, bool, bool, const HumanPoseMask&) {}

void BlendMotionOutputAdditive(MotionOutput&, const MotionOutput&, float, bool, bool, const HumanPoseMask&) {}

} // namespace tavrin::animation
