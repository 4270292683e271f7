#include "Runtime/Animator/Evaluation/RootMotion.h"
#include <cmath>
#include "Runtime/Animation/Constant/ClipMuscleConstant.h"
#include "Runtime/Animator/Evaluation/ClipTime.h"
#include "Runtime/Animator/Evaluation/MotionOutput.h"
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

Motion Inverse(const Motion& a)
{
    const float4 r = xmath::QuatConj(a.r);
    return Motion{xmath::Rotate(r, xmath::Neg(a.p)), r};
}

// The turn about the vertical axis. A half turn about a horizontal axis has
// none: it gives the identity rather than a normalised zero.
float4 Turn(const float4& q)
{
    if (q.y == 0.0f && q.w == 0.0f)
        return float4(0.0f, 0.0f, 0.0f, 1.0f);
    return xmath::Normalize(float4(0.0f, q.y, 0.0f, q.w));
}

// The import settings applied to one raw transform; start is the raw start transform.
Motion Shape(const ClipMuscleConstant& clip, const xform& raw, const xform& start)
{
    Motion m{raw.t, Turn(raw.q)};
    const float4 startTurn = Turn(start.q);
    if (clip.m_KeepOriginalOrientation)
        m.r = xmath::QuatMul(xmath::QuatConj(startTurn), m.r);
    if (clip.m_LoopBlendOrientation)
        m.r = clip.m_KeepOriginalOrientation ? float4(0.0f, 0.0f, 0.0f, 1.0f) : startTurn;
    if (clip.m_KeepOriginalPositionY)
        m.p.y -= start.t.y;
    if (clip.m_LoopBlendPositionY)
        m.p.y = clip.m_KeepOriginalPositionY ? 0.0f : start.t.y;
    if (clip.m_KeepOriginalPositionXZ)
    {
        m.p.x -= start.t.x;
        m.p.z -= start.t.z;
    }
    if (clip.m_LoopBlendPositionXZ)
    {
        m.p.x = clip.m_KeepOriginalPositionXZ ? 0.0f : start.t.x;
        m.p.z = clip.m_KeepOriginalPositionXZ ? 0.0f : start.t.z;
    }
    m.p.y += clip.m_Level;
    // Offsets beyond ±180 degrees act as ±180.
    const float half = std::fmin(std::fmax(clip.m_OrientationOffsetY * xmath::kPi / 360.0f, -1.5707954f), 1.5707954f);
    m.r = xmath::QuatMul(xmath::Normalize(float4(0.0f, std::tan(half), 0.0f, 1.0f)), m.r);
    return m;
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
    const Motion startX = Shape(clip, rawStart, rawStart);
    const Motion stopX = Shape(clip, clip.m_MotionStopX, rawStart);

    motionOutput.m_MotionX = ToXform(nowX);
    // Only the positions within the cycle matter; a jump of more than half a
    // cycle is a wrap, counted across the clip's end or start.
    const float d = now - prev;
    Motion delta;
    if (clip.m_LoopTime && d < -0.5f)
        delta = Compose(Compose(Inverse(prevX), stopX), Compose(Inverse(startX), nowX));
    else if (clip.m_LoopTime && d > 0.5f)
        delta = Compose(Compose(Inverse(prevX), startX), Compose(Inverse(stopX), nowX));
    else
        delta = Compose(Inverse(prevX), nowX);
    motionOutput.m_DX = ToXform(delta);
}

} // namespace tavrin::animation
