#pragma once
// A clip played on a humanoid: its root motion from the motion curves or
// from the root and feet, the target that target matching aims at, and the
// clip's human pose expressed in its motion frame.
#include "Runtime/Animation/Constant/BlobMath.h"
#include "Runtime/Animation/Constant/ClipMuscleConstant.h"
#include "Runtime/Animation/Constant/HumanPose.h"
#include "Runtime/Animator/Evaluation/ClipSampling.h"
#include "Runtime/Animator/Evaluation/ClipTime.h"
#include "Runtime/Core/Misc/BaseTypes.h"

namespace tavrin::animation
{

struct MotionOutput;

// What the root motion hands on to the clip pose.
struct HumanClipMotion
{
    math::xform now;        // the motion frame now (unmirrored)
    math::xform rootDelta;  // Dr, with loop blend
    float normalizedNow = 0.0f;
    bool mirror = false;
    bool loopBlend = false;
};

// Any of the motion bindings 0 ... 6 has a curve.
bool HasMotionCurves(const ClipMuscleConstant& clipConstant);
// out = a ∘ b⁻¹.
void MulInverse(math::xform& out, const math::xform& a, const math::xform& b);
// root, leftFoot, rightFoot as sampled now (feet relative to the root).
// motionOutput's m_PrevRootX, m_PrevLeftFootX and m_PrevRightFootX hold the
// root and feet at the previous time (EvaluatePreviousRootAndFeet); the feet
// are replaced by their form in the previous motion frame.
void ComputeHumanClipMotion(const ClipMuscleConstant& clipConstant, const ClipPlaybackInput& clipInput,
                            const math::xform& root, const math::xform& leftFoot, const math::xform& rightFoot,
                            MotionOutput& motionOutput, ClipMemory& clipMemory, HumanClipMotion& result);
// values: valueCount samples in curve order; a binding whose curve is past
// them reads as missing (0, a rotation's w 1).
void HumanPoseFromClipValues(const ClipMuscleConstant& clipConstant, const float* values, UInt32 valueCount,
                             HumanPose& pose);
// The pose at the clip's start, from the m_Start of its m_ValueArrayDelta.
void HumanPoseFromClipStartValues(const ClipMuscleConstant& clipConstant, HumanPose& pose);
// The clip's pose at the sampled values, in its motion frame; motionOutput's
// previous root and feet filled first, as ComputeHumanClipMotion takes them.
void EvaluateHumanClip(const ClipMuscleConstant& clipConstant, const ClipPlaybackInput& clipInput,
                       const float* values, UInt32 valueCount, MotionOutput& motionOutput, HumanPose& pose,
                       ClipMemory& clipMemory);

} // namespace tavrin::animation
