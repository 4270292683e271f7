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

template<class Read>
void PoseFromBindings(const ClipMuscleConstant& clip, const Read& read, HumanPose& pose)
{
    pose.m_RootX = ReadBindingXform(clip, kRootTBinding, read);
    for (UInt32 g = 0; g < kGoalCount; ++g)
    {
        // The goals' scale lanes are the caller's.
        const xform goal = ReadBindingXform(clip, kGoalBinding + 7 * g, read);
        pose.m_GoalArray[g].m_X.t = goal.t;
        pose.m_GoalArray[g].m_X.q = goal.q;
    }
    for (UInt32 m = 0; m < kMuscleCount; ++m)
        pose.m_DoFArray[m] = ReadBindingValue(clip, kMuscleBinding + m, 0.0f, read);
    for (UInt32 j = 0; j < HandPose::kDoFCount; ++j)
    {
        pose.m_LeftHandPose.m_DoFArray[j] = ReadBindingValue(clip, kLeftFingerBinding + j, 0.0f, read);
        pose.m_RightHandPose.m_DoFArray[j] = ReadBindingValue(clip, kRightFingerBinding + j, 0.0f, read);
    }
}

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

// One clip played by one input: the settings every stage of the motion reads.
struct Playback
{
    const ClipMuscleConstant& clip;
    const ClipPlaybackInput& input;
    ClipMemory& memory;
    float cycleOffset;
    bool motionCurves, loopBlend, mirror;

    // The clip time of a normalized time; v receives the position within the cycle.
    float ClipTime(float normalizedTime, float& v) const
    {
        return ComputeClipTime(normalizedTime, clip.m_StartTime, clip.m_StopTime, cycleOffset, clip.m_LoopTime,
                               input.reverse, &v, nullptr);
    }
};

struct Frames
{
    xform now, prev, start, stop;
    xform stopRoot; // the clip's stop, from its start and the delta pose that holds the stop relative to it
};

// The motion frames now, before, at the start and at the stop.
Frames MotionFrames(const Playback& p, float timeNow, float timePrev, const xform& root, const xform& leftFoot,
                    const xform& rightFoot, const MotionOutput& motionOutput)
{
    const ClipMuscleConstant& clip = p.clip;
    const HumanPose& delta = clip.m_DeltaPose;
    Frames f;
    MulInverse(f.stopRoot, clip.m_StartX, delta.m_RootX);
    if (p.motionCurves)
    {
        GetMotionXFromCurves(f.prev, clip, p.memory, timePrev);
        GetMotionXFromCurves(f.now, clip, p.memory, timeNow);
        f.start = clip.m_MotionStartX;
        f.stop = clip.m_MotionStopX;
        return f;
    }
    xform stopLeft, stopRight;
    MulInverse(stopLeft, clip.m_LeftFootStartX, delta.m_GoalArray[0].m_X);
    MulInverse(stopRight, clip.m_RightFootStartX, delta.m_GoalArray[1].m_X);
    f.now = MotionFrame(clip, root, leftFoot, rightFoot);
    f.prev = MotionFrame(clip, motionOutput.m_PrevRootX, motionOutput.m_PrevLeftFootX, motionOutput.m_PrevRightFootX);
    f.start = MotionFrame(clip, clip.m_StartX, clip.m_LeftFootStartX, clip.m_RightFootStartX);
    f.stop = MotionFrame(clip, f.stopRoot, stopLeft, stopRight);
    return f;
}

// The previous feet in the previous motion frame (loop-blended like the pose was), in place of the previous feet.
void PreviousFeet(const Playback& p, const Frames& f, const xform& rootDelta, float vPrev, MotionOutput& motionOutput)
{
    const HumanPose& delta = p.clip.m_DeltaPose;
    xform prevRoot = motionOutput.m_PrevRootX;
    xform prevLeft = motionOutput.m_PrevLeftFootX;
    xform prevRight = motionOutput.m_PrevRightFootX;
    if (p.loopBlend)
    {
        prevRoot = xmath::Compose(prevRoot, WeightXform(rootDelta, vPrev));
        prevLeft = xmath::Compose(prevLeft, WeightXform(delta.m_GoalArray[0].m_X, vPrev));
        prevRight = xmath::Compose(prevRight, WeightXform(delta.m_GoalArray[1].m_X, vPrev));
    }
    const xform prevBase = SeenFrom(f.prev, prevRoot);
    const xform left = xmath::Compose(prevBase, prevLeft);
    const xform right = xmath::Compose(prevBase, prevRight);
    if (!p.mirror)
    {
        motionOutput.m_PrevLeftFootX = left;
        motionOutput.m_PrevRightFootX = right;
        return;
    }
    motionOutput.m_PrevLeftFootX = MirrorXform(right);
    motionOutput.m_PrevRightFootX = MirrorXform(left);
    motionOutput.m_PrevLeftFootX.q = MirrorGoalTurn(motionOutput.m_PrevLeftFootX.q, 0);
    motionOutput.m_PrevRightFootX.q = MirrorGoalTurn(motionOutput.m_PrevRightFootX.q, 1);
}

// The target that target matching aims at, seen from now's frame: 0 the motion frame, 1 the root, 2 ... 5 a goal.
xform TargetX(const Playback& p, const Frames& f, const xform& rootDelta)
{
    const ClipMuscleConstant& clip = p.clip;
    const SInt32 target = std::clamp(p.input.targetIndex, SInt32(0), SInt32(5));
    const float targetNormalized = p.input.targetTime;
    const bool atStop = targetNormalized == 1.0f;
    float vTarget = 1.0f;
    float targetTime = clip.m_StopTime;
    xform targetRoot = f.stopRoot, targetMotion = clip.m_MotionStopX;
    if (!atStop)
    {
        targetTime = p.ClipTime(targetNormalized, vTarget);
        GetRootXFromCurves(targetRoot, clip, p.memory, targetTime);
        if (p.motionCurves)
            GetMotionXFromCurves(targetMotion, clip, p.memory, targetTime);
    }
    SInt32 goal = target - 2;
    if (p.mirror && goal >= 0)
        goal ^= 1; // left and right exchanged
    xform targetGoal;
    if (goal >= 0)
        GetGoalXFromCurves(targetGoal, clip, p.memory, targetTime, goal);
    if (!p.motionCurves)
    {
        // The feet count only for the height.
        xform targetLeft, targetRight;
        if (clip.m_HeightFromFeet)
        {
            GetGoalXFromCurves(targetLeft, clip, p.memory, targetTime, 0);
            GetGoalXFromCurves(targetRight, clip, p.memory, targetTime, 1);
        }
        targetMotion = MotionFrame(clip, targetRoot, targetLeft, targetRight);
    }
    xform carry;
    if (p.loopBlend)
    {
        targetRoot = xmath::Compose(targetRoot, WeightXform(rootDelta, vTarget));
        if (goal >= 0)
            targetGoal = xmath::Compose(targetGoal, WeightXform(clip.m_DeltaPose.m_GoalArray[goal].m_X, vTarget));
        // A target cycles ahead of now is carried on by the motion of as many whole cycles.
        const float cycles = atStop ? 0.0f
                                    : WholeCycles(targetNormalized, p.cycleOffset) -
                                          WholeCycles(p.input.time, p.cycleOffset);
        if (cycles >= 1.0f)
        {
            const UInt64 count = cycles < 9.2e18f ? UInt64(cycles) : UInt64(1) << 63;
            carry = xmath::Compose(xmath::Compose(targetMotion, Power(SeenFrom(f.start, f.stop), count)),
                                   xmath::Inverse(targetMotion));
        }
    }
    xform targetX = xmath::Compose(xmath::Inverse(f.now), carry);
    if (target == 0)
        targetX = xmath::Compose(targetX, targetMotion);
    else if (target == 1)
        targetX = xmath::Compose(targetX, targetRoot);
    else
        targetX = xmath::Compose(xmath::Compose(targetX, targetRoot), targetGoal);
    if (p.mirror)
    {
        targetX = MirrorXform(targetX);
        if (target >= 2)
            targetX.q = MirrorGoalTurn(targetX.q, UInt32(target - 2));
    }
    return targetX;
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
    const Playback p{clip,
                     clipInput,
                     clipMemory,
                     clip.m_CycleOffset + clipInput.cycleOffset,
                     HasMotionCurves(clip),
                     clip.m_LoopTime && clip.m_LoopBlend,
                     clipInput.mirror != clip.m_Mirror};
    float vNow = 0.0f, vPrev = 0.0f;
    const float timeNow = p.ClipTime(clipInput.time, vNow);
    const float timePrev = p.ClipTime(clipInput.previousTime, vPrev);

    // The stages in this order: the curves are read at the previous time, now, then the target time, and the
    // stream's key cache restarts whenever a read goes back.
    const Frames f = MotionFrames(p, timeNow, timePrev, root, leftFoot, rightFoot, motionOutput);
    motionOutput.m_MotionX = f.now;

    // The motion since the previous evaluation; whole cycles between the two add nothing.
    const CycleWrap wrap = FindCycleWrap(clip.m_LoopTime, vNow, vPrev);
    const bool still = clip.m_LoopTime ? vNow == vPrev : clipInput.time == clipInput.previousTime;
    motionOutput.m_DX = wrap == CycleWrap::None && still
                            ? xform()
                            : MotionBetween(wrap, f.prev, f.now, f.start, f.stop, xmath::Compose, xmath::Inverse);
    if (p.mirror)
        motionOutput.m_DX = MirrorXform(motionOutput.m_DX);

    // How the start root, seen from the start frame, differs from the stop root seen from the stop frame.
    const xform rootDelta =
        p.loopBlend ? xmath::Compose(xmath::Inverse(SeenFrom(f.stop, f.stopRoot)), SeenFrom(f.start, clip.m_StartX))
                    : xform();

    PreviousFeet(p, f, rootDelta, vPrev, motionOutput);
    motionOutput.m_TargetX = TargetX(p, f, rootDelta);

    result.now = f.now;
    result.rootDelta = rootDelta;
    result.normalizedNow = vNow;
    result.mirror = p.mirror;
    result.loopBlend = p.loopBlend;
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
