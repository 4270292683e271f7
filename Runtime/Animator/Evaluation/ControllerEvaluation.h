#pragma once
// One frame of a controller on an avatar: every state machine steps, then the
// layers are evaluated in index order (each state's leaves sampled, mixed)
// and folded into the output; values no layer animated take their defaults
// and animated parameters are written back; a humanoid's two output poses,
// foot speeds, feet pivot and evaluated avatar frame come with them. Writes
// only into records made beforehand; reports nothing.
#include "Runtime/Animation/AnimatorRecords.h"
#include "Runtime/Animator/Evaluation/ControllerRuntime.h"
#include "Runtime/Core/Misc/BaseTypes.h"

struct EvaluationBindings;
struct AnimationSetClip;

namespace tavrin::animation
{

struct ClipMuscleConstant;
struct AnimationSetMemory;
struct MotionOutput;
struct HumanPoseMask;
struct SkeletonPose;

// One step of every state machine; nothing without a controller.
void EvaluateStateMachines(const AvatarConstant& avatar, const AvatarInput& input, AvatarOutput& output,
                           AvatarMemory& memory, AvatarWorkspace& workspace, const ControllerConstant* controller,
                           const ::AnimationSet* clips);
// The layer loop, the defaults of unanimated values and the parameter write-back.
void EvaluateController(const ::EvaluationBindings& bindings, const AvatarInput& input, AvatarOutput& output,
                        AvatarMemory& memory, AvatarWorkspace& workspace, const AnimationSetMemory& clipSet);
// The number of leaves evaluated; valuesDirect reports that the values went straight into directOutput.
UInt32 EvaluateLayer(const ::EvaluationBindings& bindings, const AvatarInput& input, UInt32 layerIndex,
                     ValueArray& layerValues, AvatarMemory& memory, AvatarWorkspace& workspace,
                     ValueArray* directOutput, const AnimationSetMemory& clipSet, bool& valuesDirect);

// ---- leaf mixing ----
// True only when the one leaf already wrote into directOutput. While leaves
// blend, directOutput stands in for leaf 0 (the pointer array is restored).
bool MixLeafValues(const ValueArray& defaults, const ValueArrayMask& layerMask, ValueArray** leafValues,
                   const float* leafWeights, UInt32 count, ValueArray& layerValues, ValueArray* blendingValues,
                   ValueArrayMask* blendingMask, ValueArray* directOutput, bool additive);
void MixLeafMotion(MotionOutput* const* leafMotions, const float* leafWeights, UInt32 count, MotionOutput& layerMotion,
                   MotionOutput* blendingMotion, bool hasRootMotion, bool isHuman, const HumanPoseMask& bodyMask);
void MixLeafHumanPoses(HumanPose* const* leafPoses, const float* leafWeights, UInt32 count, HumanPose& layerPose,
                       HumanPose* blendingPose);

// ---- state leaves ----
// Evaluates the leaves of the current (or next) state of the layer's machine
// for the layer's motion set, appending leaf outputs and records.
void EvaluateStateLeaves(const ::EvaluationBindings& bindings, const AvatarInput& input, UInt32 layerIndex,
                         bool additive, bool current, UInt32& leafCount, AvatarWorkspace& workspace,
                         ValueArray* directOutput, const AnimationSetMemory& clipSet, float* leafWeights,
                         float stateWeight);
// One clip's samples into values and mask. An index outside the samples, an
// int sample outside the clip's int table (negative, not finite, too large)
// leaves the value at its default with its flag cleared. intStride is the int
// table's bytes per sample step.
void ClipSamplesToValues(const ValueArray& defaults, const float* samples, UInt32 sampleCount,
                         const ::AnimationSetClip& indexArrays, SInt32 intStride,
                         ValueArray& values, ValueArrayMask& mask);
// Start and stop values of the masked values from the clip's value deltas.
void ClipStartStopValues(const ClipMuscleConstant& clip, const ::AnimationSetClip& indexArrays,
                         const ValueArrayMask& mask, ValueArray& startValues, ValueArray& stopValues);
// Re-roots the root-motion bone's animated transform onto motionX.
void ExtractRootMotionBone(const ::EvaluationBindings& bindings, const math::xform& motionX, ValueArray& values,
                           SkeletonPose& localPose, SkeletonPose& globalPose);
// ExtractRootMotionBone on the start and stop values (when startStop) and the leaf values.
void ApplyGenericRootMotion(const ::EvaluationBindings& bindings, const MotionOutput& motion, ValueArray& values,
                            AvatarWorkspace& workspace, bool startStop = true);

} // namespace tavrin::animation
