#include "Runtime/Animator/Evaluation/ClipTime.h"

#include <algorithm>
#include <cmath>
#include "Runtime/Animator/Evaluation/MotionOutput.h"
#include "Runtime/Animator/Evaluation/MuscleBindingNames.h"

namespace tavrin::animation
{
namespace
{
// Seven bindings from first: T.x, T.y, T.z, Q.x, Q.y, Q.z, Q.w. An absent
// binding gives 0, Q.w 1; the rotation is normalised (a zero one is the identity).
void ReadXFromCurves(math::xform& out, const ClipMuscleConstant& constant, ClipMemory& memory, float clipTime,
                     UInt32 first)
{
    const Clip* clip = constant.m_Clip.Get();
    float v[7];
    for (UInt32 a = 0; a < 7; ++a)
    {
        const SInt32 index = constant.m_IndexArray[first + a];
        if (index >= 0 && clip != nullptr)
            v[a] = EvaluateClipCurve(*clip, clipTime, memory, UInt32(index));
        else
            v[a] = a == 6 ? 1.0f : 0.0f;
    }
    out = math::xform::Identity();
    out.t = math::float4(v[0], v[1], v[2], 0.0f);
    const float lengthSquared = v[3] * v[3] + v[4] * v[4] + v[5] * v[5] + v[6] * v[6];
    if (lengthSquared > 0.0f && std::isfinite(lengthSquared))
    {
        const float r = 1.0f / std::sqrt(lengthSquared);
        out.q = math::float4(v[3] * r, v[4] * r, v[5] * r, v[6] * r);
    }
}
} // namespace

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
    ReadXFromCurves(out, clipConstant, clipMemory, clipTime, kGoalBinding + 7 * UInt32(goal));
}

void EvaluatePreviousRootAndFeet(const ClipMuscleConstant& clipConstant, const ClipPlaybackInput& clipInput,
                                 ClipMemory& clipMemory, math::xform& prevRootX, math::xform& prevLeftFootX,
                                 math::xform& prevRightFootX)
{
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
