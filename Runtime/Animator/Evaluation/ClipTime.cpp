/*
 * Maps a normalized time into a clip's start-to-stop range and samples single curves there to
 * build translation and rotation transforms. The motion, root and goal readers share one helper
 * and differ in the first binding they hand it. They expect a clip time rather than a normalized
 * one, so ComputeClipTime comes first, as EvaluatePreviousRootAndFeet shows. Sampling works
 * through the caller's mutable ClipMemory, which has to belong to the same clip.
 */
#include "Runtime/Animator/Evaluation/ClipTime.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include "Runtime/Animator/Evaluation/MotionOutput.h"
#include "Runtime/Animator/Evaluation/MuscleBindingNames.h"
#include "Runtime/Animator/Evaluation/XformMath.h"

namespace tavrin::animation
{
namespace
{
// Without a clip the lambda answers false for each curve, so all seven bindings read as missing
// and the result is the identity.
void ReadXFromCurves(math::xform& out, const ClipMuscleConstant& constant, ClipMemory& memory, float clipTime,
                     UInt32 first)
{
    const Clip* clip = constant.m_Clip.Get();
    out = ReadBindingXform(constant, first, [&](UInt32 curve, float& value) {
        if (clip == nullptr)
            return false;
        value = EvaluateClipCurve(*clip, clipTime, memory, curve);
        return true;
    });
}
} // namespace

math::float4 NormalizeRotation(const math::float4& q)
{
    // Curves that are all zero give 0 here and so the identity; (0, 0, 0, 2) gives 4 and is scaled
    // to unit length.
    const float lengthSquared = xmath::Dot(q, q);
    // Comparisons that a NaN fails.
    if (!(lengthSquared >= FLT_MIN && lengthSquared <= FLT_MAX))
        return math::float4(0.0f, 0.0f, 0.0f, 1.0f);
    return xmath::Normalize(q);
}

// With looping, 2.25 plus offset 0.5 is 2.75: 2 cycles and fraction 0.75. A clip from 1 to 3 then
// gives 2.5, or 1.5 in reverse, where v becomes 0.25.
float ComputeClipTime(float normalizedTime, float startTime, float stopTime, float cycleOffset, bool loop, bool reverse,
                      float* outNormalized, float* outCycles)
{
    float cycles = 0.0f;
    const float fraction = std::modf(normalizedTime + cycleOffset, &cycles);
    // Without looping the cycle offset plays no part.
    float v = loop ? fraction : std::clamp(normalizedTime, 0.0f, 1.0f);
    if (reverse)
        v = 1.0f - v;
    if (outNormalized != nullptr)
        *outNormalized = v;
    // The cycle count comes from the offset sum even when the clip does not loop.
    if (outCycles != nullptr)
        *outCycles = cycles;
    return startTime + (stopTime - startTime) * v;
}

float ComputeClipTime(const ClipMuscleConstant& constant, const ClipPlaybackInput& input, float normalizedTime)
{
    return ComputeClipTime(normalizedTime, constant.m_StartTime, constant.m_StopTime,
                           constant.m_CycleOffset + input.cycleOffset, constant.m_LoopTime, input.reverse, nullptr,
                           nullptr);
}

void GetMotionXFromCurves(math::xform& out, const ClipMuscleConstant& clipConstant, ClipMemory& clipMemory,
                          float clipTime)
{
    ReadXFromCurves(out, clipConstant, clipMemory, clipTime, kMotionTBinding);
}

void GetRootXFromCurves(math::xform& out, const ClipMuscleConstant& clipConstant, ClipMemory& clipMemory,
                        float clipTime)
{
    ReadXFromCurves(out, clipConstant, clipMemory, clipTime, kRootTBinding);
}

void GetGoalXFromCurves(math::xform& out, const ClipMuscleConstant& clipConstant, ClipMemory& clipMemory,
                        float clipTime, SInt32 goal)
{
    if (goal < 0 || goal >= SInt32(kGoalCount))
    {
        out = math::xform::Identity();
        return;
    }
    // Goal 2 starts at binding 14 + 14 = 28 and ends at 34.
    ReadXFromCurves(out, clipConstant, clipMemory, clipTime, kGoalBinding + 7 * UInt32(goal));
}

void EvaluatePreviousRootAndFeet(const ClipMuscleConstant& clipConstant, const ClipPlaybackInput& clipInput,
                                 ClipMemory& clipMemory, math::xform& prevRootX, math::xform& prevLeftFootX,
                                 math::xform& prevRightFootX)
{
    // One time serves all three reads, so the root and feet belong to the same pose.
    const float time = ComputeClipTime(clipConstant, clipInput, clipInput.previousTime);
    GetRootXFromCurves(prevRootX, clipConstant, clipMemory, time);
    GetGoalXFromCurves(prevLeftFootX, clipConstant, clipMemory, time, 0);
    GetGoalXFromCurves(prevRightFootX, clipConstant, clipMemory, time, 1);
}

void EvaluatePreviousRootAndFeet(const ClipMuscleConstant& clipConstant, const ClipPlaybackInput& clipInput,
                                 MotionOutput& motionOutput, ClipMemory& clipMemory)
{
    EvaluatePreviousRootAndFeet(clipConstant, clipInput, clipMemory, motionOutput.m_PrevRootX,
                                motionOutput.m_PrevLeftFootX, motionOutput.m_PrevRightFootX);
}

} // namespace tavrin::animation
