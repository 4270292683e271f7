/*
 * Samples a clip's motion curves at the previous and the current clip time and turns the pair into
 * the current motion transform and the change between them. Each raw sample first goes through
 * ShapeMotion with the clip's raw start transform as reference, and the results travel as
 * scale-free Motion values until ToXform writes them out. Compose and Inverse are handed to
 * MotionBetween as its arithmetic, and FindCycleWrap tells it how the two positions lie within the
 * looping cycle.
 */
#include "Runtime/Animator/Evaluation/RootMotion.h"
#include "Runtime/Animation/Constant/ClipMuscleConstant.h"
#include "Runtime/Animator/Evaluation/ClipTime.h"
#include "Runtime/Animator/Evaluation/MotionOutput.h"
#include "Runtime/Animator/Evaluation/MotionShaping.h"
#include "Runtime/Animator/Evaluation/MuscleBindingNames.h"
#include "Runtime/Animator/Evaluation/XformMath.h"

namespace tavrin::animation
{

namespace
{

using math::float4;
using math::xform;

// Scale-free transforms: position and rotation.
struct Motion
{
    float4 p;
    float4 r{0.0f, 0.0f, 0.0f, 1.0f};
};

Motion Compose(const Motion& a, const Motion& b)
{
    return Motion{xmath::Add(a.p, xmath::Rotate(a.r, b.p)), xmath::QuatMul(a.r, b.r)};
}

// Holds for a unit rotation, whose conjugate is its inverse: Compose(Inverse(a), a) then gives the
// identity.
Motion Inverse(const Motion& a)
{
    const float4 r = xmath::QuatConj(a.r);
    return Motion{xmath::Rotate(r, xmath::Neg(a.p)), r};
}

// The import settings applied to one raw transform; start is the raw start transform.
Motion Shape(const ClipMuscleConstant& clip, const xform& raw, const xform& start)
{
    const ShapedMotion m = ShapeMotion(clip, raw.t, TurnAboutY(raw.q), start.t, TurnAboutY(start.q));
    return Motion{m.position, m.turn};
}

xform ToXform(const Motion& m)
{
    xform x;
    x.t = m.p;
    x.q = m.r;
    return x;
}

} // namespace

void ComputeGenericRootMotion(const ClipMuscleConstant& clipConstant, const ClipPlaybackInput& clipInput,
                              MotionOutput& motionOutput, ClipMemory& clipMemory)
{
    // Both results are reset before the early return, so a clip without motion curves leaves the
    // identity and not the values of an earlier evaluation.
    motionOutput.m_DX = xform();
    motionOutput.m_MotionX = xform();
    if (clipConstant.m_IndexArray[kMotionTBinding] == -1)
        return;

    const ClipMuscleConstant& clip = clipConstant;
    const float cycleOffset = clip.m_CycleOffset + clipInput.cycleOffset;
    // The positions within the cycle now and before, and their clip times.
    float now = 0.0f, prev = 0.0f;
    const float nowTime = ComputeClipTime(clipInput.time, clip.m_StartTime, clip.m_StopTime, cycleOffset,
                                          clip.m_LoopTime, clipInput.reverse, &now, nullptr);
    const float prevTime = ComputeClipTime(clipInput.previousTime, clip.m_StartTime, clip.m_StopTime, cycleOffset,
                                           clip.m_LoopTime, clipInput.reverse, &prev, nullptr);
    xform rawNow, rawPrev;
    // The earlier time first: the stream's cache then only moves forward.
    GetMotionXFromCurves(rawPrev, clip, clipMemory, prevTime);
    GetMotionXFromCurves(rawNow, clip, clipMemory, nowTime);

    const xform& rawStart = clip.m_MotionStartX;
    const Motion nowX = Shape(clip, rawNow, rawStart);
    const Motion prevX = Shape(clip, rawPrev, rawStart);
    // Start and stop are shaped against the same reference as the two samples, so all four
    // transforms passed to MotionBetween lie in one space.
    const Motion startX = Shape(clip, rawStart, rawStart);
    const Motion stopX = Shape(clip, clip.m_MotionStopX, rawStart);

    motionOutput.m_MotionX = ToXform(nowX);
    // Only the positions within the cycle matter.
    const Motion delta = MotionBetween(FindCycleWrap(clip.m_LoopTime, now, prev), prevX, nowX, startX, stopX, Compose,
                                       Inverse);
    motionOutput.m_DX = ToXform(delta);
}

} // namespace tavrin::animation
