#pragma once
// A state's normalized time as a time inside a clip's curves (loop, cycle
// offsets, backward playback), and the transforms read straight from a
// clip's muscle-binding curves: the generic motion, the humanoid root and
// the four IK goals.
#include "Runtime/Animation/Constant/BlobMath.h"
#include "Runtime/Animation/Constant/ClipMuscleConstant.h"
#include "Runtime/Animator/Evaluation/ClipSampling.h"
#include "Runtime/Core/Misc/BaseTypes.h"

namespace tavrin::animation
{

struct MotionOutput;

// What the state evaluation hands to the clip evaluation for one clip.
struct ClipPlaybackInput
{
    float time = 0.0f;          // normalized time now
    float previousTime = 0.0f;  // normalized time at the previous evaluation
    SInt32 targetIndex = 0;     // humanoid target 0 ... 5
    float targetTime = 1.0f;    // normalized time of that target
    bool reverse = false;
    bool mirror = false;
    float cycleOffset = 0.0f;   // added to the clip's m_CycleOffset
};

// The clip time of normalizedTime; outNormalized (may be null) receives the
// normalized time used, outCycles (may be null) the whole cycles of
// normalizedTime + cycleOffset.
float ComputeClipTime(float normalizedTime, float startTime, float stopTime, float cycleOffset, bool loop, bool reverse,
                      float* outNormalized, float* outCycles);
// The same mapping for a clip constant and a playback input at normalizedTime.
float ComputeClipTime(const ClipMuscleConstant& constant, const ClipPlaybackInput& input, float normalizedTime);

// q normalised; a rotation too short to normalise (its squared length below
// the smallest normal float, where the estimate breaks down) or not finite is
// the identity.
math::float4 NormalizeRotation(const math::float4& q);

// A binding's value through m_IndexArray: read(curve, value) answers false for
// a curve it cannot give, and the binding then reads as missing.
template<class Read>
float ReadBindingValue(const ClipMuscleConstant& clipConstant, UInt32 binding, float missing, const Read& read)
{
    const SInt32 curve = clipConstant.m_IndexArray[binding];
    float value = missing;
    if (curve < 0 || !read(UInt32(curve), value))
        return missing;
    return value;
}

// Seven bindings from first (T.x, T.y, T.z, Q.x, Q.y, Q.z, Q.w) as a
// transform: a missing binding reads 0, Q.w 1; the rotation normalised; scale 1.
template<class Read>
math::xform ReadBindingXform(const ClipMuscleConstant& clipConstant, UInt32 first, const Read& read)
{
    float v[7];
    for (UInt32 a = 0; a < 7; ++a)
        v[a] = ReadBindingValue(clipConstant, first + a, a == 6 ? 1.0f : 0.0f, read);
    math::xform x = math::xform::Identity();
    x.t = math::float4(v[0], v[1], v[2], 0.0f);
    x.q = NormalizeRotation(math::float4(v[3], v[4], v[5], v[6]));
    return x;
}

// Bindings 0 ... 6 (MotionT, MotionQ).
void GetMotionXFromCurves(math::xform& out, const ClipMuscleConstant& clipConstant, ClipMemory& clipMemory,
                          float clipTime);
// Bindings 7 ... 13 (RootT, RootQ).
void GetRootXFromCurves(math::xform& out, const ClipMuscleConstant& clipConstant, ClipMemory& clipMemory,
                        float clipTime);
// Bindings 14 + 7 goal ... 20 + 7 goal; goal 0 ... 3 (left foot, right foot,
// left hand, right hand). Another goal gives the identity.
void GetGoalXFromCurves(math::xform& out, const ClipMuscleConstant& clipConstant, ClipMemory& clipMemory,
                        float clipTime, SInt32 goal);

// The root and the two foot goals at the input's previous time.
void EvaluatePreviousRootAndFeet(const ClipMuscleConstant& clipConstant, const ClipPlaybackInput& clipInput,
                                 ClipMemory& clipMemory, math::xform& prevRootX, math::xform& prevLeftFootX,
                                 math::xform& prevRightFootX);
// Fills m_PrevRootX, m_PrevLeftFootX and m_PrevRightFootX of motionOutput.
void EvaluatePreviousRootAndFeet(const ClipMuscleConstant& clipConstant, const ClipPlaybackInput& clipInput,
                                 MotionOutput& motionOutput, ClipMemory& clipMemory);

} // namespace tavrin::animation
