#include "Runtime/Animator/Evaluation/HumanClip.h"
#include <algorithm>
#include <cmath>
#include "Runtime/Animator/Evaluation/HumanPoseOps.h"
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

const float4 kIdentityRotation(0.0f, 0.0f, 0.0f, 1.0f);

// A binding's value through m_IndexArray; read(curve) answers false for a
// curve it does not hold, and the binding then reads as missing.
template<class Read>
float BindingValue(const ClipMuscleConstant& clip, UInt32 binding, float missing, const Read& read)
{
    const SInt32 curve = clip.m_IndexArray[binding];
    float value = missing;
    if (curve < 0 || !read(UInt32(curve), value))
        return missing;
    return value;
}

// Seven bindings from first: T.x, T.y, T.z, Q.x, Q.y, Q.z, Q.w (a missing Q.w
// reads 1). A rotation with no length (or none that can be measured) is the
// identity, as the clip's curve readers make it.
template<class Read>
void ReadTranslationRotation(const ClipMuscleConstant& clip, UInt32 first, const Read& read, xform& x)
{
    float v[7];
    for (UInt32 a = 0; a < 7; ++a)
        v[a] = BindingValue(clip, first + a, a == 6 ? 1.0f : 0.0f, read);
    x.t = float4(v[0], v[1], v[2], 0.0f);
    const float4 q(v[3], v[4], v[5], v[6]);
    const float lengthSquared = xmath::Dot(q, q);
    x.q = lengthSquared > 0.0f && std::isfinite(lengthSquared) ? xmath::Normalize(q) : kIdentityRotation;
}

template<class Read>
void PoseFromBindings(const ClipMuscleConstant& clip, const Read& read, HumanPose& pose)
{
    ReadTranslationRotation(clip, kRootTBinding, read, pose.m_RootX);
    pose.m_RootX.s = float4(1.0f, 1.0f, 1.0f, 1.0f);
    for (UInt32 g = 0; g < kGoalCount; ++g)
        ReadTranslationRotation(clip, kGoalBinding + 7 * g, read, pose.m_GoalArray[g].m_X);
    for (UInt32 m = 0; m < kMuscleCount; ++m)
        pose.m_DoFArray[m] = BindingValue(clip, kMuscleBinding + m, 0.0f, read);
    for (UInt32 j = 0; j < HandPose::kDoFCount; ++j)
    {
        pose.m_LeftHandPose.m_DoFArray[j] = BindingValue(clip, kLeftFingerBinding + j, 0.0f, read);
        pose.m_RightHandPose.m_DoFArray[j] = BindingValue(clip, kRightFingerBinding + j, 0.0f, read);
    }
}

xform Mirrored(const xform& x)
{
    xform m = x;
    m.t.x = -x.t.x;
    m.q.y = -x.q.y;
    m.q.z = -x.q.z;
    return m;
}

// q followed by a half turn about the given axis, as a mirrored foot or hand
// goal needs it.
float4 WithHalfTurn(const float4& q, const float4& halfTurn) { return xmath::Normalize(xmath::QuatMul(q, halfTurn)); }

const float4 kHalfTurnY(0.0f, 1.0f, 0.0f, 0.0f);
const float4 kHalfTurnZ(0.0f, 0.0f, 1.0f, 0.0f);

// The height of a root and its feet: the lowest of the three with height from feet.
float FrameHeight(const ClipMuscleConstant& clip, const xform& root, const xform& leftFoot, const xform& rightFoot)
{
    if (!clip.m_HeightFromFeet)
        return root.t.y;
    const float left = xmath::Compose(root, leftFoot).t.y;
    const float right = xmath::Compose(root, rightFoot).t.y;
    return std::min(root.t.y, std::min(left, right));
}

// The motion frame derived from a root and its feet (feet relative to the root).
xform MotionFrame(const ClipMuscleConstant& clip, const xform& root, const xform& leftFoot, const xform& rightFoot)
{
    const xform& start = clip.m_StartX;
    const float4 position(root.t.x, FrameHeight(clip, root, leftFoot, rightFoot), root.t.z, 0.0f);
    const float4 startPosition(start.t.x, FrameHeight(clip, start, clip.m_LeftFootStartX, clip.m_RightFootStartX),
                               start.t.z, 0.0f);
    const ShapedMotion m = ShapeMotion(clip, position, TurnAboutY(root.q), startPosition, TurnAboutY(start.q));
    xform frame;
    frame.t = m.position;
    frame.q = m.turn;
    return frame;
}

// x seen from frame: frame⁻¹ ∘ x.
xform SeenFrom(const xform& frame, const xform& x) { return xmath::Compose(xmath::Inverse(frame), x); }

// x ∘ x ∘ … (count times), by squaring: a corrupt cycle count costs at most
// 64 squarings, not one step per cycle.
xform Power(xform x, UInt64 count)
{
    xform result;
    while (count > 0)
    {
        if (count & 1u)
            result = xmath::Compose(result, x);
        count >>= 1;
        if (count > 0)
            x = xmath::Compose(x, x);
    }
    return result;
}

float WholeCycles(float normalizedTime, float cycleOffset)
{
    float whole = 0.0f;
    std::modf(normalizedTime + cycleOffset, &whole);
    return whole;
}

} // namespace

bool HasMotionCurves(const ClipMuscleConstant& clipConstant)
{
    for (UInt32 b = kMotionTBinding; b < kRootTBinding; ++b)
        if (clipConstant.m_IndexArray[b] != -1)
            return true;
    return false;
}

void MulInverse(math::xform& out, const math::xform& a, const math::xform& b)
{
    out = xmath::Compose(a, xmath::Inverse(b));
}

void ComputeHumanClipMotion(const ClipMuscleConstant& clipConstant, const ClipPlaybackInput& clipInput,
                            const math::xform& root, const math::xform& leftFoot, const math::xform& rightFoot,
                            MotionOutput& motionOutput, ClipMemory& clipMemory, HumanClipMotion& result)
{
    const ClipMuscleConstant& clip = clipConstant;
    const HumanPose& delta = clip.m_DeltaPose;
    const float cycleOffset = clip.m_CycleOffset + clipInput.cycleOffset;
    const bool motionCurves = HasMotionCurves(clip);
    const bool loopBlend = clip.m_LoopTime && clip.m_LoopBlend;
    const bool mirror = clipInput.mirror != clip.m_Mirror;
    auto clipTime = [&](float normalizedTime, float& position) {
        return ComputeClipTime(normalizedTime, clip.m_StartTime, clip.m_StopTime, cycleOffset, clip.m_LoopTime,
                               clipInput.reverse, &position, nullptr);
    };
    float vNow = 0.0f, vPrev = 0.0f;
    const float timeNow = clipTime(clipInput.time, vNow);
    const float timePrev = clipTime(clipInput.previousTime, vPrev);

    // The clip's stop, from its start and the delta pose that holds the stop relative to it.
    xform stopRoot;
    MulInverse(stopRoot, clip.m_StartX, delta.m_RootX);

    // The motion frames now, before, at the start and at the stop.
    xform now, prev, start, stop;
    if (motionCurves)
    {
        GetMotionXFromCurves(prev, clip, clipMemory, timePrev);
        GetMotionXFromCurves(now, clip, clipMemory, timeNow);
        start = clip.m_MotionStartX;
        stop = clip.m_MotionStopX;
    }
    else
    {
        xform stopLeft, stopRight;
        MulInverse(stopLeft, clip.m_LeftFootStartX, delta.m_GoalArray[0].m_X);
        MulInverse(stopRight, clip.m_RightFootStartX, delta.m_GoalArray[1].m_X);
        now = MotionFrame(clip, root, leftFoot, rightFoot);
        prev = MotionFrame(clip, motionOutput.m_PrevRootX, motionOutput.m_PrevLeftFootX, motionOutput.m_PrevRightFootX);
        start = MotionFrame(clip, clip.m_StartX, clip.m_LeftFootStartX, clip.m_RightFootStartX);
        stop = MotionFrame(clip, stopRoot, stopLeft, stopRight);
    }
    motionOutput.m_MotionX = now;

    // The motion since the previous evaluation; whole cycles between the two add nothing.
    const CycleWrap wrap = FindCycleWrap(clip.m_LoopTime, vNow, vPrev);
    const bool still = clip.m_LoopTime ? vNow == vPrev : clipInput.time == clipInput.previousTime;
    motionOutput.m_DX = wrap == CycleWrap::None && still
                            ? xform()
                            : MotionBetween(wrap, prev, now, start, stop, xmath::Compose, xmath::Inverse);
    if (mirror)
        motionOutput.m_DX = Mirrored(motionOutput.m_DX);

    // How the start root, seen from the start frame, differs from the stop root seen from the stop frame.
    const xform rootDelta =
        loopBlend ? xmath::Compose(xmath::Inverse(SeenFrom(stop, stopRoot)), SeenFrom(start, clip.m_StartX))
                  : xform();

    // The previous feet in the previous motion frame (loop-blended like the pose was).
    xform prevRoot = motionOutput.m_PrevRootX;
    xform prevLeft = motionOutput.m_PrevLeftFootX;
    xform prevRight = motionOutput.m_PrevRightFootX;
    if (loopBlend)
    {
        prevRoot = xmath::Compose(prevRoot, WeightXform(rootDelta, vPrev));
        prevLeft = xmath::Compose(prevLeft, WeightXform(delta.m_GoalArray[0].m_X, vPrev));
        prevRight = xmath::Compose(prevRight, WeightXform(delta.m_GoalArray[1].m_X, vPrev));
    }
    const xform prevBase = SeenFrom(prev, prevRoot);
    const xform left = xmath::Compose(prevBase, prevLeft);
    const xform right = xmath::Compose(prevBase, prevRight);
    if (mirror)
    {
        motionOutput.m_PrevLeftFootX = Mirrored(right);
        motionOutput.m_PrevRightFootX = Mirrored(left);
        motionOutput.m_PrevLeftFootX.q = WithHalfTurn(motionOutput.m_PrevLeftFootX.q, kHalfTurnY);
        motionOutput.m_PrevRightFootX.q = WithHalfTurn(motionOutput.m_PrevRightFootX.q, kHalfTurnY);
    }
    else
    {
        motionOutput.m_PrevLeftFootX = left;
        motionOutput.m_PrevRightFootX = right;
    }

    // The target that target matching aims at: 0 the motion frame, 1 the root, 2 ... 5 a goal.
    const SInt32 target = std::clamp(clipInput.targetIndex, SInt32(0), SInt32(5));
    const float targetNormalized = clipInput.targetTime;
    const bool atStop = targetNormalized == 1.0f;
    float vTarget = 1.0f;
    float targetTime = clip.m_StopTime;
    xform targetRoot = stopRoot, targetMotion = clip.m_MotionStopX;
    if (!atStop)
    {
        targetTime = clipTime(targetNormalized, vTarget);
        GetRootXFromCurves(targetRoot, clip, clipMemory, targetTime);
        if (motionCurves)
            GetMotionXFromCurves(targetMotion, clip, clipMemory, targetTime);
    }
    SInt32 goal = target - 2;
    if (mirror && goal >= 0)
        goal ^= 1; // left and right exchanged
    xform targetGoal;
    if (goal >= 0)
        GetGoalXFromCurves(targetGoal, clip, clipMemory, targetTime, goal);
    if (!motionCurves)
    {
        // The feet count only for the height.
        xform targetLeft, targetRight;
        if (clip.m_HeightFromFeet)
        {
            GetGoalXFromCurves(targetLeft, clip, clipMemory, targetTime, 0);
            GetGoalXFromCurves(targetRight, clip, clipMemory, targetTime, 1);
        }
        targetMotion = MotionFrame(clip, targetRoot, targetLeft, targetRight);
    }
    xform carry;
    if (loopBlend)
    {
        targetRoot = xmath::Compose(targetRoot, WeightXform(rootDelta, vTarget));
        if (goal >= 0)
            targetGoal = xmath::Compose(targetGoal, WeightXform(delta.m_GoalArray[goal].m_X, vTarget));
        // A target cycles ahead of now is carried on by the motion of as many whole cycles.
        const float cycles = atStop ? 0.0f
                                    : WholeCycles(targetNormalized, cycleOffset) -
                                          WholeCycles(clipInput.time, cycleOffset);
        if (cycles >= 1.0f)
        {
            const UInt64 count = cycles < 9.2e18f ? UInt64(cycles) : UInt64(1) << 63;
            carry = xmath::Compose(xmath::Compose(targetMotion, Power(SeenFrom(start, stop), count)),
                                   xmath::Inverse(targetMotion));
        }
    }
    xform targetX = xmath::Compose(xmath::Inverse(now), carry);
    if (target == 0)
        targetX = xmath::Compose(targetX, targetMotion);
    else if (target == 1)
        targetX = xmath::Compose(targetX, targetRoot);
    else
        targetX = xmath::Compose(xmath::Compose(targetX, targetRoot), targetGoal);
    if (mirror)
    {
        targetX = Mirrored(targetX);
        if (target >= 2)
            targetX.q = WithHalfTurn(targetX.q, target <= 3 ? kHalfTurnY : kHalfTurnZ);
    }
    motionOutput.m_TargetX = targetX;

    result.now = now;
    result.rootDelta = rootDelta;
    result.normalizedNow = vNow;
    result.mirror = mirror;
    result.loopBlend = loopBlend;
}

void HumanPoseFromClipValues(const ClipMuscleConstant& clipConstant, const float* values, UInt32 valueCount,
                             HumanPose& pose)
{
    PoseFromBindings(
        clipConstant,
        [&](UInt32 curve, float& value) {
            if (values == nullptr || curve >= valueCount)
                return false;
            value = values[curve];
            return true;
        },
        pose);
}

void HumanPoseFromClipStartValues(const ClipMuscleConstant& clipConstant, HumanPose& pose)
{
    const ValueDelta* deltas = clipConstant.m_ValueArrayDelta.Get();
    const UInt32 count = clipConstant.m_ValueArrayDeltaCount;
    PoseFromBindings(
        clipConstant,
        [&](UInt32 curve, float& value) {
            if (deltas == nullptr || curve >= count)
                return false;
            value = deltas[curve].m_Start;
            return true;
        },
        pose);
}

void EvaluateHumanClip(const ClipMuscleConstant& clipConstant, const ClipPlaybackInput& clipInput,
                       const float* values, UInt32 valueCount, MotionOutput& motionOutput, HumanPose& pose,
                       ClipMemory& clipMemory)
{
    HumanPoseFromClipValues(clipConstant, values, valueCount, pose);
    HumanClipMotion motion;
    ComputeHumanClipMotion(clipConstant, clipInput, pose.m_RootX, pose.m_GoalArray[0].m_X, pose.m_GoalArray[1].m_X,
                           motionOutput, clipMemory, motion);

    // Seamless looping: the pose moves toward the clip's start by the share
    // of the cycle played, the root by the loop-blend root delta.
    if (motion.loopBlend)
    {
        HumanPose weighted = clipConstant.m_DeltaPose;
        weighted.m_RootX = motion.rootDelta;
        HumanPoseWeight(weighted, weighted, motion.normalizedNow);
        HumanPoseAdd(pose, pose, weighted);
    }

    // The pose in the clip's motion frame.
    const xform root = SeenFrom(motion.now, pose.m_RootX);
    for (HumanGoal& goal : pose.m_GoalArray)
    {
        const xform x = xmath::Compose(root, goal.m_X);
        goal.m_X.t = x.t;
        goal.m_X.q = x.q;
    }
    pose.m_RootX = root;

    if (motion.mirror)
        HumanPoseMirror(pose);
}

} // namespace tavrin::animation
