/*
 * Turns a controller's state into one frame of animation. EvaluateStateMachines runs first and
 * leaves each machine's current and next state in the workspace; EvaluateController then goes
 * through the layers in order. For a layer, the clips of both states are sampled into numbered
 * leaf slots, the slots are mixed into one layer result, and that result is folded into the
 * avatar's values, root motion and human poses. The leaf slots, masks and layer buffers are shared
 * by the layers, so one layer must be folded before the next is evaluated.
 */
#include "Runtime/Animator/Evaluation/ControllerEvaluation.h"
#include <algorithm>
#include <cmath>
#include "Runtime/Animation/AnimatorValueBindings.h"
#include "Runtime/Animator/Evaluation/AnimationSetMemory.h"
#include "Runtime/Animator/Evaluation/AvatarStages.h"
#include "Runtime/Animator/Evaluation/ClipSampling.h"
#include "Runtime/Animator/Evaluation/ClipTime.h"
#include "Runtime/Animator/Evaluation/HumanClip.h"
#include "Runtime/Animator/Evaluation/HumanPoseOps.h"
#include "Runtime/Animator/Evaluation/MotionOutput.h"
#include "Runtime/Animator/Evaluation/RootMotion.h"
#include "Runtime/Animator/Evaluation/SkeletonPoseOps.h"
#include "Runtime/Animator/Evaluation/StateMachine.h"
#include "Runtime/Animator/Evaluation/ValueArrayOps.h"
#include "Runtime/Animator/Evaluation/XformMath.h"

namespace tavrin::animation
{

namespace
{
using math::float4;
using math::xform;

// A lone leaf whose weight is this close to 1 is copied instead of blended: 0.9999995 counts as
// full weight, 0.99 goes through the blend.
constexpr float kSingleLeafTolerance = 1e-06f;

// The records one layer's evaluation reads; valid only when every one of them is there.
struct LayerContext
{
    const LayerConstant* layer = nullptr;
    // Picks this layer's leaves out of the machine's output; layers that share one machine differ
    // in this index.
    UInt32 motionSet = 0;
    StateMachineOutput* machineOutput = nullptr;
    StateMachineMemory* machineMemory = nullptr;
    // Belongs to the layer, not to the machine: it is indexed by layer, so layers synced to one
    // machine keep separate stored poses.
    BlendingState* blending = nullptr;
    ControllerWorkspace* workspace = nullptr;

    // EvaluateLayerIn dereferences the leaf outputs and both masks without testing them, so a
    // context that fails here must not reach it.
    bool Valid() const
    {
        return layer != nullptr && machineOutput != nullptr && machineMemory != nullptr && blending != nullptr &&
               workspace != nullptr && workspace->m_LeafOutputs != nullptr && workspace->m_LeafMask != nullptr &&
               workspace->m_LayerMask != nullptr;
    }
};

// The context stays empty until the last check has passed, so a failed lookup gives one whose
// Valid() is false, never a half-filled one.
LayerContext GetLayerContext(const EvaluationBindings& bindings, const AvatarMemory& memory,
                             const AvatarWorkspace& workspace, UInt32 layerIndex)
{
    LayerContext context;
    const ControllerMemory* controllerMemory = memory.m_ControllerMemory.Get();
    ControllerWorkspace* controllerWorkspace = workspace.m_ControllerWorkspace;
    if (bindings.controller == nullptr || controllerMemory == nullptr || controllerWorkspace == nullptr)
        return context;
    const LayerConstant* layer = GetControllerLayer(*bindings.controller, layerIndex);
    // The layer index is also used on the memory's own per-layer array below, so the memory's
    // count has to cover it, not just the controller's.
    if (layer == nullptr || layerIndex >= controllerMemory->m_LayerCount)
        return context;
    const UInt32 machine = layer->m_StateMachineIndex;
    // The memory and the workspace are sized separately and both are indexed by machine below. A
    // layer with an index past either count is treated as having no state machine.
    if (machine >= controllerMemory->m_StateMachineCount || machine >= controllerWorkspace->m_StateMachineCount)
        return context;
    context.layer = layer;
    context.motionSet = layer->m_StateMachineMotionSetIndex;
    context.machineOutput = controllerWorkspace->m_StateMachineOutput[machine];
    context.machineMemory = controllerMemory->m_StateMachineMemory[machine].Get();
    context.blending = &controllerMemory->m_InteruptedTransitionsBlendingStateArray[layerIndex];
    context.workspace = controllerWorkspace;
    return context;
}

// Gives null when the motion set is out of range or the state has no motion sets, so callers must
// test the result.
const MotionSetLeaves* LeavesOf(const StateMachineOutput& output, const StateBlending& state, UInt32 motionSet)
{
    return motionSet < output.motionSetCount && state.motionSets != nullptr ? &state.motionSets[motionSet] : nullptr;
}

// EvaluateLayerIn uses this to decide whether a state takes a share of the crossfade; a state with
// zero leaves counts the same as one with no motion sets.
bool HasLeaves(const StateMachineOutput& output, const StateBlending& state, UInt32 motionSet)
{
    const MotionSetLeaves* leaves = LeavesOf(output, state, motionSet);
    return leaves != nullptr && leaves->count > 0;
}

bool IsHuman(const EvaluationBindings& bindings) { return bindings.avatar != nullptr && IsHumanAvatar(*bindings.avatar); }
bool HasRootMotion(const EvaluationBindings& bindings)
{
    return bindings.avatar != nullptr && HasRootMotionBone(*bindings.avatar);
}

// The public entries look these up themselves; the layer loop hands them down.
UInt32 EvaluateLayerIn(const LayerContext& context, bool human, bool root, const ::EvaluationBindings& bindings,
                       const AvatarInput& input, UInt32 layerIndex, ValueArray& layerValues,
                       AvatarWorkspace& workspace, ValueArray* directOutput, const AnimationSetMemory& clipSet,
                       bool& valuesDirect);
void EvaluateStateLeavesIn(const StateMachineOutput& machineOutput, UInt32 motionSet, bool human, bool root,
                           const ::EvaluationBindings& bindings, const AvatarInput& input, UInt32 layerIndex,
                           bool additive, bool current, UInt32& leafCount, AvatarWorkspace& workspace,
                           ValueArray* directOutput, const AnimationSetMemory& clipSet, float* leafWeights,
                           float stateWeight);

// A value window [j, j + width) inside a buffer of count floats.
bool Inside(SInt32 j, UInt32 width, UInt32 count) { return j >= 0 && UInt64(j) + width <= count; }

// A missing table reads as -1, which Inside refuses, so every value of that kind then counts as
// not animated by the clip.
SInt32 BindingAt(const SInt16* indices, UInt32 i) { return indices != nullptr ? SInt32(indices[i]) : -1; }

// The int an object-reference sample names: the sample is a position in the
// clip's int table, the stride the table's bytes per position. Anything that
// is not such a position (negative, not finite, past the table) is refused.
bool IntFromSample(float sample, const AnimationSetClip& entry, SInt32 stride, SInt32& value)
{
    // The comparisons are negated so that a NaN, for which every comparison is false, is refused
    // too. The upper bound, 2 to the power 32, keeps the cast to UInt32 defined.
    if (!(sample >= 0.0f) || !(sample < 4294967296.0f) || stride <= 0 || entry.intTable == nullptr)
        return false;
    // The product is taken in 64 bits so it cannot wrap. With a stride of 8, sample 3.0 gives byte
    // 24 and so element 6; with a stride of 2 it gives byte 6, which is not a multiple of 4 and is
    // refused.
    const UInt64 byteOffset = UInt64(UInt32(sample)) * UInt64(stride);
    if (byteOffset % sizeof(SInt32) != 0 || byteOffset / sizeof(SInt32) >= entry.intTableCount)
        return false;
    // Written only on success; on refusal the caller's value stays as it was.
    value = entry.intTable[byteOffset / sizeof(SInt32)];
    return true;
}

// The float at a bound value's entry (its storage index), -1 when it is not a float.
SInt32 FloatSlotOf(const EvaluationBindings& bindings, SInt32 entry)
{
    // The sign is tested before the cast, since a negative entry would turn into a huge unsigned
    // index.
    if (entry < 0 || bindings.values == nullptr || UInt32(entry) >= bindings.values->m_Count)
        return -1;
    const ValueConstant& value = bindings.values->m_ValueArray[entry];
    // The entry counts through values of all types, while m_Index is the position among values of
    // its own type, which is what floatValues is indexed by.
    return value.m_Type == kAnimatorValueFloat ? SInt32(value.m_Index) : -1;
}

float GravityWeightOf(const EvaluationBindings& bindings, const ClipMuscleConstant& clip, const ValueArray& values,
                      const ValueArrayMask& leafMask)
{
    // An animated gravity weight wins over the clip's own flag. The mask has to be tested as well
    // as the slot, because ClipSamplesToValues fills entries the clip does not animate with
    // defaults, and such a default must not pass for a curve.
    const SInt32 slot =
        bindings.animationSet != nullptr ? FloatSlotOf(bindings, bindings.animationSet->gravityWeightIndex) : -1;
    if (slot >= 0 && UInt32(slot) < values.floatCount && UInt32(slot) < leafMask.floatCount &&
        leafMask.floatValues[slot])
        return values.floatValues[slot];
    // Without a curve the weight is all or nothing: 1 when the clip blends its vertical position,
    // 0 otherwise.
    return clip.m_LoopBlendPositionY ? 1.0f : 0.0f;
}

// An additive humanoid leaf: its pose relative to the clip's start pose (the
// root back in the clip's own frame, as the start pose's is), no goals and
// no root motion. mirror is the flag the clip pose was mirrored by; the pose
// was then expressed in the mirrored motion frame.
void MakeAdditiveHumanLeaf(const ClipMuscleConstant& clip, bool mirror, HumanPose* startPose, MotionOutput& motion,
                           HumanPose& pose)
{
    // startPose is scratch space owned by the caller and is overwritten here. When it is null the
    // subtraction is skipped, but goals and motion are still reset.
    if (startPose != nullptr)
    {
        HumanPoseFromClipStartValues(clip, *startPose);
        // Both poses must be mirrored alike before they are subtracted, otherwise left and right
        // limbs would be compared with each other.
        if (mirror)
            HumanPoseMirror(*startPose);
        // Reads m_MotionX, so it has to come before the motion is reset at the end of the
        // function.
        pose.m_RootX = xmath::Compose(mirror ? MirrorXform(motion.m_MotionX) : motion.m_MotionX, pose.m_RootX);
        // The result replaces the pose in place: pose is both the first operand and the
        // destination.
        HumanPoseSub(pose, pose, *startPose);
    }
    for (HumanGoal& goal : pose.m_GoalArray)
        goal.m_X = xform();
    InitMotionOutput(motion);
}

// Layer i's human pose into the two output poses.
void FoldLayerHumanPose(const Human& human, const LayerConstant& layer, UInt32 i, UInt32 n, float weight,
                        const HumanPose& layerPose, HumanPose& first, HumanPose& second)
{
    if (i == 0 && n == 0)
    {
        // An empty base layer clears both poses, so nothing from the previous frame remains under
        // the layers that follow.
        ClearHumanPose(first);
        ClearHumanPose(second);
    }
    else if (i == 0)
    {
        // The base layer starts both poses by a masked copy and not by a blend; its weight is
        // fixed at 1 by the caller and is not looked at here.
        CopyHumanPoseMasked(first, layerPose, layer.m_BodyMask);
        CopyHumanPoseMasked(second, layerPose, layer.m_BodyMask);
    }
    // A later layer that played nothing left the layer before's pose in the buffer: not folded again.
    else if (weight > 0.0f && n > 0)
    {
        const HumanPoseMask mask = HumanLayerMask(layer.m_BodyMask, human);
        const bool additive = layer.m_LayerBlendingMode == 1;
        // Both blend functions take the same arguments, so the mode is chosen once and serves both
        // output poses.
        auto blend = additive ? HumanPoseAdditiveBlend : HumanPoseOverrideBlend;
        blend(second, layerPose, weight, mask);
        // The first pose takes only the layers that move the root.
        if ((mask.word0 & 1u) != 0)
            blend(first, layerPose, weight, mask);
    }
}

// The foot speeds of the workspace raised to a leaf's: its foot goals carried
// by its delta against its previous feet, per second.
void RaiseFootSpeeds(const MotionOutput& motion, const HumanPose& pose, float deltaTime, AvatarWorkspace& workspace)
{
    // The speeds are references into the workspace, so writing through feet[g] updates the
    // workspace directly.
    struct Foot
    {
        const xform& previous;
        float& speedT;
        float& speedQ;
    };
    const Foot feet[2] = {{motion.m_PrevLeftFootX, workspace.m_LeftFootSpeedT, workspace.m_LeftFootSpeedQ},
                          {motion.m_PrevRightFootX, workspace.m_RightFootSpeedT, workspace.m_RightFootSpeedQ}};
    // The caller skips this function when the delta time is 0, so the reciprocal is not taken of
    // zero.
    const float invDt = xmath::Rcp(deltaTime);
    for (UInt32 g = 0; g < 2; ++g)
    {
        // Goal 0 is the left foot and goal 1 the right, the same order as feet.
        const xform carried = xmath::Compose(motion.m_DX, pose.m_GoalArray[g].m_X);
        // A foot carried 0.03 units in 0.02 seconds gives a speed of 1.5 units per second.
        const float speedT = xmath::Length(xmath::Sub(carried.t, feet[g].previous.t)) * invDt;
        const float speedQ = RotationAngleBetween(carried.q, feet[g].previous.q) * invDt;
        // Keeping the maximum makes the order of leaves and layers irrelevant. It relies on
        // EvaluateController zeroing the speeds at the start of each frame.
        feet[g].speedT = std::max(feet[g].speedT, speedT);
        feet[g].speedQ = std::max(feet[g].speedQ, speedQ);
    }
}

// After the layers: the delta corrected toward last frame's feet pivot, the
// new pivot on the foot that moves less, and the evaluated avatar frame.
void UpdateFeetPivot(const AvatarConstant& avatar, const AvatarInput& input, AvatarMemory& memory,
                     AvatarWorkspace& workspace, MotionOutput& motion, const HumanPose& pose)
{
    xform& dx = motion.m_DX;
    // On the first evaluation there is no pivot from an earlier frame to correct toward, so the
    // delta is left as it is.
    if (!memory.m_FirstEval)
    {
        // Uses the weight stored last frame together with the previous feet, so it must run before
        // m_PivotWeight is replaced below.
        const float4 expected = xmath::Lerp(motion.m_PrevLeftFootX.t, motion.m_PrevRightFootX.t, memory.m_PivotWeight);
        float4 d = xmath::Sub(memory.m_Pivot, expected);
        // Only the horizontal slip is corrected; the height of the delta stays as the clips gave
        // it.
        d.y = 0.0f;
        // A weight of 0 turns the correction off, and 1 applies all of it.
        d = xmath::Scale(d, input.m_FeetPivotWeight);
        // The difference is measured in the frame the delta maps from, so it is scaled and rotated
        // by the delta before it is added to the translation.
        dx.t = xmath::Add(dx.t, xmath::Rotate(dx.q, xmath::Mul(dx.s, d)));
    }
    const float left = workspace.m_LeftFootSpeedT, right = workspace.m_RightFootSpeedT;
    // 0 puts the pivot on the left foot and 1 on the right. Two still feet give 0.25 / 0.5 = 0.5,
    // the middle; left 0 and right 1 give 0.25 / 1.5, about 0.17, close to the resting left foot.
    // The constants also keep the divisor above zero.
    memory.m_PivotWeight = std::clamp((left + 0.25f) * xmath::Rcp(left + right + 0.5f), 0.0f, 1.0f);
    // Stored from this frame's pose for the next frame to compare with.
    memory.m_Pivot = xmath::Lerp(pose.m_GoalArray[0].m_X.t, pose.m_GoalArray[1].m_X.t, memory.m_PivotWeight);
    // Has to follow the pivot correction, since it composes the corrected delta. The new frame
    // goes to the workspace; memory.m_AvatarX is not changed here.
    workspace.m_AvatarX = ComposeAvatarDelta(avatar, memory.m_AvatarX, dx);
}

} // namespace

// ---- the state machines ----

void EvaluateStateMachines(const AvatarConstant& avatar, const AvatarInput& input, AvatarOutput& output,
                           AvatarMemory& memory, AvatarWorkspace& workspace, const ControllerConstant* controller,
                           const ::AnimationSet* clips)
{
    ControllerMemory* controllerMemory = memory.m_ControllerMemory.Get();
    ControllerWorkspace* controllerWorkspace = workspace.m_ControllerWorkspace;
    if (controller == nullptr || controllerMemory == nullptr || controllerWorkspace == nullptr)
        return;
    // Cleared once before the loop; any machine with a current or next state that asks for it sets
    // it again.
    workspace.m_IKOnFeet = 0;
    // One array serves all the machines in turn, so it holds the weights of the machine being
    // evaluated and is refilled for each.
    float* weights = controllerWorkspace->m_MotionSetTimingWeightArray;
    // Records are read at index k from all three places, so the smallest count is the limit.
    const UInt32 machines = std::min(
        {controller->m_StateMachineCount, controllerMemory->m_StateMachineCount, controllerWorkspace->m_StateMachineCount});
    for (UInt32 k = 0; k < machines; ++k)
    {
        const StateMachineConstant* machine = GetControllerStateMachine(*controller, k);
        StateMachineMemory* machineMemory = controllerMemory->m_StateMachineMemory[k].Get();
        StateMachineOutput* machineOutput = controllerWorkspace->m_StateMachineOutput[k];
        StateMachineWorkspace* machineWorkspace = controllerWorkspace->m_StateMachineWorkspace[k];
        // The motion set count is checked because the shared weights array has room for the
        // workspace's count and no more.
        if (machine == nullptr || machineMemory == nullptr || machineOutput == nullptr || machineWorkspace == nullptr ||
            machine->m_MotionSetCount > controllerWorkspace->m_MotionSetCount)
            continue;
        std::fill_n(weights, machine->m_MotionSetCount, 0.0f);

        // The machine's own layer drives it and hands it its request; a synced
        // layer adds its weight to the timing only when it asks to.
        GotoStateRequest noRequest;
        // A machine whose own layer is absent, or an input with no requests, gets this empty
        // request, so the pointer handed on is not null.
        GotoStateRequest* request = &noRequest;
        for (UInt32 j = 0; j < controller->m_LayerCount && j < controllerMemory->m_LayerCount; ++j)
        {
            const LayerConstant* layer = GetControllerLayer(*controller, j);
            if (layer == nullptr || layer->m_StateMachineIndex != k ||
                layer->m_StateMachineMotionSetIndex >= machine->m_MotionSetCount)
                continue;
            // Motion set 0 marks the machine's own layer, other numbers its synced layers. With
            // one synced layer at weight 0.5 the weights become {1, 0.5} if it affects timing and
            // {1, 0} if it does not.
            const UInt32 m = layer->m_StateMachineMotionSetIndex;
            if (m == 0)
            {
                weights[0] = 1.0f;
                // Requests are stored by layer, so the index is j and not the machine's k.
                if (input.m_GotoStateInfos != nullptr)
                    request = &input.m_GotoStateInfos[j];
            }
            else
                weights[m] = layer->m_SyncedLayerAffectsTiming ? controllerMemory->m_LayerWeights[j] : 0.0f;
        }

        StateMachineInput machineInput;
        machineInput.deltaTime = input.m_DeltaTime;
        // The parameters that transitions read. EvaluateController may have written clip-driven
        // ones here at the end of the previous frame.
        machineInput.values = controllerMemory->m_Values.Get();
        machineInput.motionSetWeights = weights;
        machineInput.gotoRequest = request;
        EvaluateStateMachine(*machine, machineInput, *machineOutput, *machineMemory, *machineWorkspace, clips);
        // During a transition the incoming state counts as well as the outgoing one.
        if (machineOutput->current.ikOnFeet || machineOutput->next.ikOnFeet)
            workspace.m_IKOnFeet = 1;
    }
}

// ---- the layers ----

void EvaluateController(const ::EvaluationBindings& bindings, const AvatarInput& input, AvatarOutput& output,
                        AvatarMemory& memory, AvatarWorkspace& workspace, const AnimationSetMemory& clipSet)
{
    ControllerWorkspace* controllerWorkspace = workspace.m_ControllerWorkspace;
    if (controllerWorkspace == nullptr || controllerWorkspace->m_PendingDefaults == nullptr)
        return;
    // Both answers depend on the avatar alone, so they are worked out once and handed to every
    // layer.
    const bool human = IsHuman(bindings);
    const bool root = HasRootMotion(bindings);
    ValueArray* outputValues = output.m_DynamicValuesOutput;
    const ValueArray* defaults = bindings.defaultValues;
    // Marks the output values no layer has supplied yet. Everything starts marked, and what is
    // still marked after the layers is filled from the defaults.
    ValueArrayMask& pending = *controllerWorkspace->m_PendingDefaults;

    SetValueArrayMask(pending, true);
    // Leaf records are appended by each layer, so the count restarts here once per frame and not
    // once per layer.
    controllerWorkspace->m_LeafRecordCount = 0;
    // Done before the loop so that the output is defined even when no layer can play.
    if ((root || human) && output.m_MotionOutput != nullptr)
        InitMotionOutput(*output.m_MotionOutput);
    // RaiseFootSpeeds only ever raises these, so without the reset a fast step would persist into
    // later frames.
    if (human)
        workspace.m_LeftFootSpeedT = workspace.m_LeftFootSpeedQ = workspace.m_RightFootSpeedT =
            workspace.m_RightFootSpeedQ = 0.0f;

    const ControllerConstant* controller = bindings.controller;
    ControllerMemory* controllerMemory = memory.m_ControllerMemory.Get();
    const AnimationSet* set = bindings.animationSet;
    if (controller != nullptr && controllerMemory != nullptr && controllerMemory->m_StateMachineCount > 0 &&
        !controllerWorkspace->m_ValueArray.IsNull())
    {
        ValueArray& layerValues = *controllerWorkspace->m_ValueArray;
        for (UInt32 i = 0; i < controller->m_LayerCount; ++i)
        {
            const LayerContext context = GetLayerContext(bindings, memory, workspace, i);
            if (!context.Valid())
                continue; // plays nothing (no state machine), not even into the masks
            const LayerConstant& layer = *context.layer;
            // The auto weight is kept by the machine for each motion set; a missing array or index
            // counts as 0, which silences every layer but the first.
            const float* autoWeights = context.machineMemory->m_MotionSetAutoWeightArray.Get();
            const float autoWeight = autoWeights != nullptr && context.motionSet < context.machineMemory->m_MotionSetCount
                                         ? autoWeights[context.motionSet] : 0.0f;
            // The base layer is at full strength whatever its stored weight. Above it the two
            // factors multiply: a layer weight of 0.5 with an auto weight of 0.8 gives 0.4.
            const float weight = i == 0 ? 1.0f : controllerMemory->m_LayerWeights[i] * autoWeight;
            const bool additive = layer.m_LayerBlendingMode == 1;

            bool valuesDirect = false;
            // n is the number of leaves that played, and the folding below uses it to tell fresh
            // buffers from stale ones. Layer 0 alone may sample straight into the output, as any
            // later layer would overwrite what has already been folded there.
            const UInt32 n = bindings.defaultValues != nullptr
                                 ? EvaluateLayerIn(context, human, root, bindings, input, i, layerValues, workspace,
                                                   i == 0 ? outputValues : nullptr, clipSet, valuesDirect)
                                 : 0;
            // EvaluateLayerIn has filled this with everything the layer's leaves animate; the
            // layer's own mask, if it has one, can only narrow it.
            ValueArrayMask& layerMask = *controllerWorkspace->m_LayerMask;
            if (set != nullptr && i < set->layerCount && set->layerMasks != nullptr && set->layerMasks[i] != nullptr)
                AndValueArrayMask(layerMask, *set->layerMasks[i]);

            if (outputValues != nullptr && defaults != nullptr)
            {
                // The values are already in the output, so there is nothing to blend and only the
                // bookkeeping remains. A layer mask of {1, 1, 0} makes pending {0, 0, 1}, so an
                // entry sampled directly but excluded by the mask is open to the defaults again.
                if (valuesDirect)
                {
                    // Replacing pending outright is right because only layer 0 can be direct, and
                    // before it nothing has been supplied.
                    CopyValueArrayMask(pending, layerMask);
                    InvertValueArrayMask(pending);
                }
                else
                    BlendLayerValues(*defaults, layerValues, layerMask, weight, additive, *outputValues, pending);
            }

            MotionOutput* layerMotion = controllerWorkspace->m_MotionOutput.Get();
            if ((root || human) && output.m_MotionOutput != nullptr && layerMotion != nullptr)
            {
                MotionOutput& outMotion = *output.m_MotionOutput;
                // With no leaves the layer buffer was not written this frame, so the base motion
                // is reset and not copied.
                if (i == 0 && n == 0)
                    InitMotionOutput(outMotion);
                else if (i == 0)
                    CopyMotionOutput(outMotion, *layerMotion, root, human, layer.m_BodyMask);
                else if (weight > 0.0f && n > 0)
                {
                    // Reached only when n is above 0, since MixLeafMotion leaves the buffer
                    // untouched for an empty layer and it would still hold another layer's motion.
                    if (additive)
                        BlendMotionOutputAdditive(outMotion, *layerMotion, weight, root, human, layer.m_BodyMask);
                    else
                        BlendMotionOutputOverride(outMotion, *layerMotion, weight, root, human, layer.m_BodyMask);
                }
            }
            HumanPose* layerPose = controllerWorkspace->m_HumanPose.Get();
            // Both poses are required together, because FoldLayerHumanPose writes to each of them.
            if (human && layerPose != nullptr && output.m_HumanPoseBaseOutput != nullptr &&
                output.m_HumanPoseOutput != nullptr)
                FoldLayerHumanPose(*bindings.avatar->m_Human, layer, i, n, weight, *layerPose,
                                   *output.m_HumanPoseBaseOutput, *output.m_HumanPoseOutput);
        }
    }
    // Must come after the loop: it needs the final delta, the final pose and the foot speeds
    // gathered from all the layers.
    if (human && output.m_MotionOutput != nullptr && output.m_HumanPoseOutput != nullptr)
        UpdateFeetPivot(*bindings.avatar, input, memory, workspace, *output.m_MotionOutput, *output.m_HumanPoseOutput);

    if (outputValues == nullptr || defaults == nullptr)
        return;
    // Must precede the parameter copy below, which reads the output values and would otherwise
    // pick up entries nobody had written.
    CopyValuesMasked(*defaults, *outputValues, pending);
    // Clips that animate a parameter's id drive that parameter for the next frame.
    if (controller != nullptr && controllerMemory != nullptr && set != nullptr && bindings.values != nullptr &&
        !controller->m_Values.IsNull() && !controllerMemory->m_Values.IsNull() &&
        set->parameterCount == controller->m_Values->m_Count)
        CopyValuesByDestinationMap(*bindings.values, *outputValues, *controller->m_Values, *controllerMemory->m_Values,
                                   set->parameterCurveIndices);
}

// Evaluates a single layer outside the loop, building the context the loop would have built. It
// does not restart the foot speeds or the leaf record count, so repeated calls add to what is
// there.
UInt32 EvaluateLayer(const ::EvaluationBindings& bindings, const AvatarInput& input, UInt32 layerIndex,
                     ValueArray& layerValues, AvatarMemory& memory, AvatarWorkspace& workspace,
                     ValueArray* directOutput, const AnimationSetMemory& clipSet, bool& valuesDirect)
{
    // Set before the early return so the caller gets a defined answer even when the layer cannot
    // play.
    valuesDirect = false;
    const LayerContext context = GetLayerContext(bindings, memory, workspace, layerIndex);
    if (!context.Valid() || bindings.defaultValues == nullptr)
        return 0;
    return EvaluateLayerIn(context, IsHuman(bindings), HasRootMotion(bindings), bindings, input, layerIndex,
                           layerValues, workspace, directOutput, clipSet, valuesDirect);
}

namespace
{
UInt32 EvaluateLayerIn(const LayerContext& context, bool human, bool root, const ::EvaluationBindings& bindings,
                       const AvatarInput& input, UInt32 layerIndex, ValueArray& layerValues,
                       AvatarWorkspace& workspace, ValueArray* directOutput, const AnimationSetMemory& clipSet,
                       bool& valuesDirect)
{
    valuesDirect = false;
    const LayerConstant& layer = *context.layer;
    const bool additive = layer.m_LayerBlendingMode == 1;
    const StateMachineOutput& machineOutput = *context.machineOutput;
    const StateMachineMemory& machineMemory = *context.machineMemory;
    BlendingState& blending = *context.blending;
    ControllerWorkspace& controllerWorkspace = *context.workspace;
    LeafOutputs& leaves = *controllerWorkspace.m_LeafOutputs;
    ValueArrayMask& layerMask = *controllerWorkspace.m_LayerMask;

    // Starts empty, and each leaf adds what it animates, so at the end it is the union over all
    // the leaves.
    SetValueArrayMask(layerMask, false);
    const float b = machineOutput.blendFactor;
    // A state without leaves must not take a share of the crossfade. At a blend factor of 0.3, two
    // playing states weigh 0.7 and 0.3; if only the next one has leaves it weighs 1, so the layer
    // does not fade toward nothing.
    const bool currentHasLeaves = HasLeaves(machineOutput, machineOutput.current, context.motionSet);
    const bool nextHasLeaves = HasLeaves(machineOutput, machineOutput.next, context.motionSet);

    UInt32 count = 0;
    // The stored pose takes the place of the current state, whose clips are then not sampled at
    // all.
    if (machineMemory.m_InInterruptedTransition && leaves.m_Size > 0)
    {
        // Leaf 0 is the pose the interrupted transition had reached.
        leaves.m_Weights[0] = 1.0f - b;
        // Copied into the leaf slot so that the mixing further down can treat the stored pose like
        // any sampled leaf.
        if (!blending.m_DynamicValuesBlending.IsNull())
            CopyValueArray(*blending.m_DynamicValuesBlending, *leaves.m_ValuesArray[0]);
        if (!blending.m_DynamicValuesBlendingMask.IsNull())
        {
            // The leaf mask serves as scratch here. Adding it to the layer mask makes the stored
            // values count as animated; otherwise the mix would pass over them.
            CopyValueArrayMask(*controllerWorkspace.m_LeafMask, *blending.m_DynamicValuesBlendingMask);
            OrValueArrayMask(layerMask, *controllerWorkspace.m_LeafMask);
        }
        if ((root || human) && leaves.m_MotionArray != nullptr && !blending.m_MotionBlending.IsNull())
            CopyMotionOutput(*leaves.m_MotionArray[0], *blending.m_MotionBlending, root, human, layer.m_BodyMask);
        if (human && leaves.m_HumanPoseArray != nullptr && !blending.m_HumanPoseBlending.IsNull())
            CopyHumanPose(*leaves.m_HumanPoseArray[0], *blending.m_HumanPoseBlending, false);
        // The next state's leaves are appended from slot 1. As slot 0 is taken, none of them goes
        // to the direct output.
        count = 1;
    }
    else
        EvaluateStateLeavesIn(machineOutput, context.motionSet, human, root, bindings, input, layerIndex, additive,
                              true, count, workspace, directOutput, clipSet, leaves.m_Weights,
                              nextHasLeaves ? 1.0f - b : 1.0f);
    // Continues at count, so the leaves of both states lie one after another in the same arrays.
    // The stored pose counts as a playing current state, hence the weight b.
    EvaluateStateLeavesIn(machineOutput, context.motionSet, human, root, bindings, input, layerIndex, additive, false,
                          count, workspace, directOutput, clipSet, leaves.m_Weights,
                          currentHasLeaves || machineMemory.m_InInterruptedTransition ? b : 1.0f);
    // The first leaf sampled (of either state) went into the direct output; the frozen pose did not.
    const bool directUsed = directOutput != nullptr && count > 0 && !machineMemory.m_InInterruptedTransition;

    // During a transition the mixed result is also saved in the blending state, where an
    // interrupted transition later finds it as its leaf 0. Outside one, null pointers turn the
    // saving off.
    const bool inTransition = machineMemory.m_InTransition;
    valuesDirect = MixLeafValues(*bindings.defaultValues, layerMask, leaves.m_ValuesArray, leaves.m_Weights, count,
                                 layerValues, inTransition ? blending.m_DynamicValuesBlending.Get() : nullptr,
                                 inTransition ? blending.m_DynamicValuesBlendingMask.Get() : nullptr,
                                 directUsed ? directOutput : nullptr, additive);
    if ((root || human) && leaves.m_MotionArray != nullptr && !controllerWorkspace.m_MotionOutput.IsNull())
        MixLeafMotion(leaves.m_MotionArray, leaves.m_Weights, count, *controllerWorkspace.m_MotionOutput,
                      inTransition ? blending.m_MotionBlending.Get() : nullptr, root, human, layer.m_BodyMask);
    // Runs after the motion mix and uses the same weights and count, so pose, motion and values
    // agree on how much each leaf contributes.
    if (human && leaves.m_HumanPoseArray != nullptr && !controllerWorkspace.m_HumanPose.IsNull())
    {
        MixLeafHumanPoses(leaves.m_HumanPoseArray, leaves.m_Weights, count, *controllerWorkspace.m_HumanPose,
                          inTransition ? blending.m_HumanPoseBlending.Get() : nullptr);
        // Speeds come from each leaf separately, not from the mixed pose. A zero delta time is
        // skipped because the speed is a division by it.
        if (input.m_DeltaTime != 0.0f && leaves.m_MotionArray != nullptr)
            for (UInt32 k = 0; k < count; ++k)
                RaiseFootSpeeds(*leaves.m_MotionArray[k], *leaves.m_HumanPoseArray[k], input.m_DeltaTime, workspace);
    }
    return count;
}
} // namespace

// ---- leaf mixing ----

bool MixLeafValues(const ValueArray& defaults, const ValueArrayMask& layerMask, ValueArray** leafValues,
                   const float* leafWeights, UInt32 count, ValueArray& layerValues, ValueArray* blendingValues,
                   ValueArrayMask* blendingMask, ValueArray* directOutput, bool additive)
{
    bool direct = false;
    // Follows whichever array ends up holding the mix, so the copy kept for transitions is taken
    // from the right one.
    const ValueArray* result = &layerValues;
    // With no leaves the layer takes the defaults wherever its mask is set.
    if (count == 0 || leafValues == nullptr || leafWeights == nullptr)
        CopyValuesMasked(defaults, layerValues, layerMask);
    else if (count == 1 && std::fabs(leafWeights[0] - 1.0f) < kSingleLeafTolerance)
    {
        // The leaf already wrote into the direct output.
        if (directOutput != nullptr)
        {
            // Nothing is copied and layerValues stays untouched; the return value tells the caller
            // to look in the direct output instead.
            direct = true;
            result = directOutput;
        }
        else
            CopyValuesMasked(*leafValues[0], layerValues, layerMask);
    }
    else
    {
        // The first leaf was sampled into the direct output, so its slot is pointed there for the
        // blend and put back afterwards. Without the restore, the next layer would sample its
        // first leaf over the finished output.
        ValueArray* first = leafValues[0];
        if (directOutput != nullptr)
            leafValues[0] = directOutput;
        // An additive layer adds only what its leaves weigh: no defaults fill the rest.
        BlendValueArrays(additive ? nullptr : &defaults, layerValues, leafValues, leafWeights, count, layerMask);
        leafValues[0] = first;
    }
    if (blendingValues != nullptr && blendingMask != nullptr)
    {
        // Only masked entries are copied, so the mask has to be saved with them to tell which
        // stored values mean something.
        CopyValuesMasked(*result, *blendingValues, layerMask);
        CopyValueArrayMask(*blendingMask, layerMask);
    }
    return direct;
}

void MixLeafMotion(MotionOutput* const* leafMotions, const float* leafWeights, UInt32 count, MotionOutput& layerMotion,
                   MotionOutput* blendingMotion, bool hasRootMotion, bool isHuman, const HumanPoseMask& bodyMask)
{
    // The layer motion keeps its old contents when there are no leaves, so callers must check the
    // leaf count before they use it.
    if (count == 0 || leafMotions == nullptr || leafWeights == nullptr)
        return;
    if (count == 1 && std::fabs(leafWeights[0] - 1.0f) < kSingleLeafTolerance)
        CopyMotionOutput(layerMotion, *leafMotions[0], hasRootMotion, isHuman, bodyMask);
    else
        BlendMotionOutputs(layerMotion, leafMotions, leafWeights, int(count), hasRootMotion, isHuman, bodyMask);
    // Taken from the finished layer motion, so it has to follow the copy or blend above.
    if (blendingMotion != nullptr)
        CopyMotionOutput(*blendingMotion, layerMotion, hasRootMotion, isHuman, bodyMask);
}

void MixLeafHumanPoses(HumanPose* const* leafPoses, const float* leafWeights, UInt32 count, HumanPose& layerPose,
                       HumanPose* blendingPose)
{
    // As with the motion, an empty layer leaves layerPose as it was, which is why
    // FoldLayerHumanPose asks for n above 0.
    if (count == 0 || leafPoses == nullptr || leafWeights == nullptr)
        return;
    if (count == 1 && std::fabs(leafWeights[0] - 1.0f) < kSingleLeafTolerance)
        CopyHumanPose(layerPose, *leafPoses[0], false);
    else
        HumanPoseBlend(layerPose, leafPoses, leafWeights, count);
    // Keeps the mixed pose for a transition that may be interrupted; null when nothing is to be
    // saved.
    if (blendingPose != nullptr)
        CopyHumanPose(*blendingPose, layerPose, false);
}

// ---- state leaves ----

void EvaluateStateLeaves(const ::EvaluationBindings& bindings, const AvatarInput& input, UInt32 layerIndex,
                         bool additive, bool current, UInt32& leafCount, AvatarWorkspace& workspace,
                         ValueArray* directOutput, const AnimationSetMemory& clipSet, float* leafWeights,
                         float stateWeight)
{
    // leafCount is both input and output: new leaves go in from that slot on, and a failed lookup
    // leaves it unchanged. The layer mask is added to and not cleared, so the caller has to clear
    // it before the first state.
    ControllerWorkspace* controllerWorkspace = workspace.m_ControllerWorkspace;
    if (controllerWorkspace == nullptr || bindings.controller == nullptr)
        return;
    const LayerConstant* layer = GetControllerLayer(*bindings.controller, layerIndex);
    if (layer == nullptr || layer->m_StateMachineIndex >= controllerWorkspace->m_StateMachineCount)
        return;
    // Holds what EvaluateStateMachines last wrote, so that must have run before the leaves of this
    // frame are sampled.
    const StateMachineOutput* machineOutput = controllerWorkspace->m_StateMachineOutput[layer->m_StateMachineIndex];
    if (machineOutput == nullptr)
        return;
    EvaluateStateLeavesIn(*machineOutput, layer->m_StateMachineMotionSetIndex, IsHuman(bindings),
                          HasRootMotion(bindings), bindings, input, layerIndex, additive, current, leafCount,
                          workspace, directOutput, clipSet, leafWeights, stateWeight);
}

namespace
{
// Takes each leaf through the same steps: root motion from the clip, sampling, spreading the
// samples over the bound values, the human or generic pose work, the additive and loop
// corrections, and lastly its weight. The later steps change the values in place, so their order
// matters.
void EvaluateStateLeavesIn(const StateMachineOutput& machineOutput, UInt32 motionSet, bool human, bool root,
                           const ::EvaluationBindings& bindings, const AvatarInput& input, UInt32 layerIndex,
                           bool additive, bool current, UInt32& leafCount, AvatarWorkspace& workspace,
                           ValueArray* directOutput, const AnimationSetMemory& clipSet, float* leafWeights,
                           float stateWeight)
{
    ControllerWorkspace* controllerWorkspace = workspace.m_ControllerWorkspace;
    const AnimationSet* set = bindings.animationSet;
    if (controllerWorkspace == nullptr || controllerWorkspace->m_LeafOutputs == nullptr || set == nullptr ||
        bindings.defaultValues == nullptr || clipSet.m_ClipOutput == nullptr || leafWeights == nullptr)
        return;
    const StateBlending& state = current ? machineOutput.current : machineOutput.next;
    const MotionSetLeaves* stateLeaves = LeavesOf(machineOutput, state, motionSet);
    if (stateLeaves == nullptr)
        return;

    LeafOutputs& leaves = *controllerWorkspace->m_LeafOutputs;
    ValueArrayMask& leafMask = *controllerWorkspace->m_LeafMask;
    ClipOutput& samples = *clipSet.m_ClipOutput;
    // Stops when the leaf slots run out; leaves beyond that are dropped and do not appear in the
    // count.
    for (UInt32 u = 0; u < stateLeaves->count && leafCount < leaves.m_Size; ++u)
    {
        // One index serves both the set's clips and the per-clip memory, so it is checked against
        // both counts.
        const UInt32 e = stateLeaves->leafIndices[u];
        if (e >= set->clipCount || e >= clipSet.m_ClipCount)
            continue;
        const AnimationSetClip& entry = set->clips[e];
        const ClipMuscleConstant* clip = entry.muscleConstant;
        ClipMemory* clipMemory = clipSet.m_ClipMemory != nullptr ? clipSet.m_ClipMemory[e] : nullptr;
        // An entry without a clip constant (or whose clip was refused) plays nothing.
        if (clip == nullptr || clip->m_Clip.IsNull() || clipMemory == nullptr)
            continue;
        // The slot, not the position in the state: a skipped leaf uses no slot, so k can lag
        // behind u and the filled slots have no gaps.
        const UInt32 k = leafCount;
        const bool reverse = stateLeaves->reverseFlags[u];
        const float leafCycleOffset = stateLeaves->cycleOffsets[u];

        ClipPlaybackInput clipInput;
        clipInput.time = state.time;
        clipInput.previousTime = state.previousTime;
        // Keeps the index within 0 to 5: -1 becomes 0 and 7 becomes 5.
        clipInput.targetIndex = std::clamp<SInt32>(input.m_TargetIndex, 0, 5);
        clipInput.targetTime = input.m_TargetTime;
        clipInput.reverse = reverse;
        clipInput.mirror = stateLeaves->mirrorFlags[u];
        clipInput.cycleOffset = leafCycleOffset;
        MotionOutput* motion = leaves.m_MotionArray != nullptr ? leaves.m_MotionArray[k] : nullptr;
        if (motion != nullptr && human)
            EvaluatePreviousRootAndFeet(*clip, clipInput, *motion, *clipMemory);
        else if (motion != nullptr && root)
            ComputeGenericRootMotion(*clip, clipInput, *motion, *clipMemory);

        // The very first leaf goes straight to the output when that is allowed, which saves a copy
        // if it turns out to be the only one.
        ValueArray& target = k == 0 && directOutput != nullptr ? *directOutput : *leaves.m_ValuesArray[k];
        float cyclePosition = 0.0f;
        // Besides the clip time this yields the position in the cycle, which the loop blend at the
        // end scales its correction by.
        const float clipTime = ComputeClipTime(state.time, clip->m_StartTime, clip->m_StopTime,
                                               clip->m_CycleOffset + leafCycleOffset, clip->m_LoopTime, reverse,
                                               &cyclePosition, nullptr);
        // The sample buffer is shared by all leaves, so it has to be used up before the next clip
        // is evaluated.
        EvaluateClip(*clip->m_Clip, clipTime, *clipMemory, samples);
        // Rewrites the leaf mask for this clip; everything below that takes leafMask depends on
        // it.
        ClipSamplesToValues(*bindings.defaultValues, samples.values, samples.count, entry, set->intTableStride,
                            target, leafMask);
        OrValueArrayMask(*controllerWorkspace->m_LayerMask, leafMask);

        // Loop blending needs both flags; a clip that does not loop has no seam to close.
        const bool loopBlend = clip->m_LoopTime && clip->m_LoopBlend;
        ValueArray* start = controllerWorkspace->m_StartValues;
        ValueArray* stop = controllerWorkspace->m_StopValues;
        // Additive leaves need the start values as their reference, and loop blending needs start
        // and stop. Both arrays are scratch shared between leaves, so they are refilled for each
        // one.
        const bool startStop = (additive || loopBlend) && start != nullptr && stop != nullptr;
        if (startStop)
            ClipStartStopValues(*clip, entry, leafMask, *start, *stop);

        HumanPose* pose = human && leaves.m_HumanPoseArray != nullptr ? leaves.m_HumanPoseArray[k] : nullptr;
        if (motion != nullptr && pose != nullptr)
        {
            EvaluateHumanClip(*clip, clipInput, samples.values, samples.count, *motion, *pose, *clipMemory);
            // The two mirror flags cancel out: a mirrored leaf of a clip that is itself mirrored
            // plays unmirrored.
            if (additive)
                MakeAdditiveHumanLeaf(*clip, clipInput.mirror != clip->m_Mirror, workspace.m_HumanPose, *motion,
                                      *pose);
        }
        else if (motion != nullptr && !human)
        {
            // Additive layers carry no root motion.
            if (additive)
                InitMotionOutput(*motion);
            else if (root)
                ApplyGenericRootMotion(bindings, *motion, target, workspace, startStop);
        }
        // Placed after the additive reset, which would wipe the weight, and before the subtraction
        // below, which would turn an animated weight into a difference from the start value.
        if (motion != nullptr)
            motion->m_GravityWeight = GravityWeightOf(bindings, *clip, target, leafMask);
        // The start values have been through the same root motion removal as the target, so the
        // difference holds the bone's own movement. The mask limits it to entries filled for this
        // clip.
        if (additive && start != nullptr)
            SubtractReferenceValues(*start, target, leafMask);
        if (loopBlend && start != nullptr && stop != nullptr)
            AddScaledValueDelta(*start, *stop, target, cyclePosition, leafMask);

        // A leaf at 0.5 inside a state at 0.7 contributes 0.35 to the layer.
        const float weight = stateLeaves->weights[u] * stateWeight;
        leafWeights[k] = weight;
        // Recording is optional: with no array, or with a full one, the leaf still plays and is
        // just not listed.
        if (controllerWorkspace->m_LeafRecords != nullptr &&
            controllerWorkspace->m_LeafRecordCount < controllerWorkspace->m_LeafRecordCapacity)
        {
            LeafRecord& record = controllerWorkspace->m_LeafRecords[controllerWorkspace->m_LeafRecordCount++];
            // An entry without a clip index of its own is recorded under its position in the set.
            record.m_ClipID = entry.clipIndex >= 0 ? UInt32(entry.clipIndex) : e;
            record.m_LayerIndex = layerIndex;
            record.m_Weight = weight;
            record.m_PreviousTime = ComputeClipTime(state.previousTime, clip->m_StartTime, clip->m_StopTime,
                                                    clip->m_CycleOffset, clip->m_LoopTime, reverse, nullptr, nullptr);
            record.m_Time = clipTime;
            record.m_Reverse = reverse;
        }
        // Advanced last, once the slot is completely filled; the early continues above leave it
        // alone.
        ++leafCount;
    }
}
} // namespace

// Gives every value an entry, either the clip's sample or the default, and sets the mask to tell
// the two apart. Code that must not mistake a default for animation has to look at the mask.
void ClipSamplesToValues(const ValueArray& defaults, const float* samples, UInt32 sampleCount,
                         const ::AnimationSetClip& indexArrays, SInt32 intStride,
                         ValueArray& values, ValueArrayMask& mask)
{
    // With a count of 0 every window falls outside, so a null buffer yields all defaults and is
    // not read.
    if (samples == nullptr)
        sampleCount = 0;
    const float* s = samples;
    // The three arrays may differ in length, so the loop stops at the shortest.
    for (UInt32 i = 0, n = std::min({values.positionCount, defaults.positionCount, mask.positionCount}); i < n; ++i)
    {
        const SInt32 j = BindingAt(indexArrays.positionIndices, i);
        // The whole window has to fit: index 4 with width 3 needs samples 4, 5 and 6, so a count
        // of 7 passes, while at 6 the default is used and no partial vector is built.
        mask.positionValues[i] = Inside(j, 3, sampleCount);
        values.positionValues[i] =
            mask.positionValues[i] ? float4(s[j], s[j + 1], s[j + 2], 0.0f) : defaults.positionValues[i];
    }
    for (UInt32 i = 0, n = std::min({values.rotationCount, defaults.rotationCount, mask.rotationCount}); i < n; ++i)
    {
        const SInt32 j = BindingAt(indexArrays.rotationIndices, i);
        mask.rotationValues[i] = Inside(j, 4, sampleCount);
        values.rotationValues[i] =
            mask.rotationValues[i] ? float4(s[j], s[j + 1], s[j + 2], s[j + 3]) : defaults.rotationValues[i];
    }
    for (UInt32 i = 0, n = std::min({values.scaleCount, defaults.scaleCount, mask.scaleCount}); i < n; ++i)
    {
        const SInt32 j = BindingAt(indexArrays.scaleIndices, i);
        mask.scaleValues[i] = Inside(j, 3, sampleCount);
        // The unused fourth lane of a scale is 1, whereas a position's is 0; ClipStartStopValues
        // fills its lanes the same way.
        values.scaleValues[i] = mask.scaleValues[i] ? float4(s[j], s[j + 1], s[j + 2], 1.0f) : defaults.scaleValues[i];
    }
    for (UInt32 i = 0, n = std::min({values.floatCount, defaults.floatCount, mask.floatCount}); i < n; ++i)
    {
        const SInt32 j = BindingAt(indexArrays.floatIndices, i);
        mask.floatValues[i] = Inside(j, 1, sampleCount);
        values.floatValues[i] = mask.floatValues[i] ? s[j] : defaults.floatValues[i];
    }
    for (UInt32 i = 0, n = std::min({values.intCount, defaults.intCount, mask.intCount}); i < n; ++i)
    {
        const SInt32 j = BindingAt(indexArrays.intIndices, i);
        SInt32 value = 0;
        // The window test comes first so that s[j] is read only when it exists. A sample that
        // names no table entry counts as not animated, just like a missing binding.
        mask.intValues[i] = Inside(j, 1, sampleCount) && IntFromSample(s[j], indexArrays, intStride, value);
        values.intValues[i] = mask.intValues[i] ? value : defaults.intValues[i];
    }
}

// Writes only the entries that the mask flags and the clip has deltas for; the others keep their
// old contents. Integers have no start or stop values here.
void ClipStartStopValues(const ClipMuscleConstant& clip, const ::AnimationSetClip& indexArrays,
                         const ValueArrayMask& mask, ValueArray& startValues, ValueArray& stopValues)
{
    const ValueDelta* d = clip.m_ValueArrayDelta.Get();
    // A missing delta array counts as empty, so the window test then refuses every index and d is
    // not dereferenced.
    const UInt32 deltaCount = d != nullptr ? clip.m_ValueArrayDeltaCount : 0;
    // The vector kinds: width curves from the binding index, the rest of the lanes from fill.
    auto vectors = [&](UInt32 count, const bool* flags, const SInt16* indices, float4* start, float4* stop,
                       UInt32 width, float fill) {
        for (UInt32 i = 0; i < count; ++i)
        {
            // Deltas are looked up by the same binding index as the samples, so d[j] describes the
            // curve that samples[j] came from.
            const SInt32 j = BindingAt(indices, i);
            if (!flags[i] || !Inside(j, width, deltaCount))
                continue;
            // For a scale bound at 6, lanes 0 to 2 come from deltas 6, 7 and 8, and the fourth
            // keeps the fill of 1.
            float a[4] = {fill, fill, fill, fill}, b[4] = {fill, fill, fill, fill};
            for (UInt32 c = 0; c < width; ++c)
                a[c] = d[j + c].m_Start, b[c] = d[j + c].m_Stop;
            start[i] = float4(a[0], a[1], a[2], a[3]);
            stop[i] = float4(b[0], b[1], b[2], b[3]);
        }
    };
    vectors(std::min({mask.positionCount, startValues.positionCount, stopValues.positionCount}), mask.positionValues,
            indexArrays.positionIndices, startValues.positionValues, stopValues.positionValues, 3, 0.0f);
    vectors(std::min({mask.rotationCount, startValues.rotationCount, stopValues.rotationCount}), mask.rotationValues,
            indexArrays.rotationIndices, startValues.rotationValues, stopValues.rotationValues, 4, 0.0f);
    vectors(std::min({mask.scaleCount, startValues.scaleCount, stopValues.scaleCount}), mask.scaleValues,
            indexArrays.scaleIndices, startValues.scaleValues, stopValues.scaleValues, 3, 1.0f);
    for (UInt32 i = 0, n = std::min({mask.floatCount, startValues.floatCount, stopValues.floatCount}); i < n; ++i)
    {
        const SInt32 j = BindingAt(indexArrays.floatIndices, i);
        if (!mask.floatValues[i] || !Inside(j, 1, deltaCount))
            continue;
        startValues.floatValues[i] = d[j].m_Start;
        stopValues.floatValues[i] = d[j].m_Stop;
    }
}

// Takes the motion out of the root bone's ancestors, so that applying it to the whole object does
// not move the body twice. It works on the chain of nodes from the root to the bone, and both
// poses are scratch that is overwritten.
void ExtractRootMotionBone(const ::EvaluationBindings& bindings, const math::xform& motionX, ValueArray& values,
                           SkeletonPose& localPose, SkeletonPose& globalPose)
{
    const AvatarConstant* avatar = bindings.avatar;
    if (avatar == nullptr || avatar->m_RootMotionSkeleton.IsNull())
        return;
    const Skeleton& skeleton = *avatar->m_RootMotionSkeleton;
    const UInt32 c = skeleton.nodeCount;
    // The poses and the index map are read up to c without further tests, so a shorter one stops
    // the work before any value is changed.
    if (c == 0 || localPose.count < c || globalPose.count < c || avatar->m_RootMotionSkeletonIndexCount < c ||
        avatar->m_RootMotionSkeletonIndexArray.IsNull())
        return;
    const SkeletonPose* avatarPose = avatar->m_AvatarSkeletonPose.Get();
    const SInt32* map = avatar->m_RootMotionSkeletonIndexArray.Get();
    // Goes from chain node to avatar node to value binding. A node that maps nowhere gets a
    // default NodeBinding.
    auto bindingOf = [&](UInt32 node) {
        const SInt32 avatarNode = map[node];
        return avatarNode >= 0 && UInt32(avatarNode) < bindings.nodeCount && bindings.nodeBindings != nullptr
                   ? bindings.nodeBindings[avatarNode] : NodeBinding();
    };

    // 1. The local pose down to the bone: bound parts, else the avatar's pose.
    for (UInt32 node = 0; node < c; ++node)
    {
        const SInt32 avatarNode = map[node];
        const xform fallback = avatarPose != nullptr && avatarNode >= 0 && UInt32(avatarNode) < avatarPose->count
                                   ? avatarPose->m_X[avatarNode] : xform();
        localPose.m_X[node] = NodeFromValues(bindingOf(node), values, fallback);
    }
    // 2. and 3. The bone keeps its world placement under parents carried by the motion.
    SkeletonPoseComputeGlobal(skeleton, localPose, globalPose);
    // The global pose was computed before this line, so it still holds the bone's sampled
    // placement when node 0 is replaced.
    localPose.m_X[0] = motionX;
    // The bone is the last node of the chain. If it is node 0 there are no parents to correct, and
    // only the reset to identity applies.
    if (avatar->m_RootMotionBoneIndex > 0 && c >= 2)
    {
        // Stops one short of the bone, so the parents move with the motion while the bone's global
        // stays as sampled. The next call solves its local from the two. With c = 2, a motion of 5
        // along an axis and the bone at 6, the bone's local becomes 1.
        SkeletonPoseComputeGlobalChain(skeleton, localPose, globalPose, SInt32(c) - 2, 0);
        SkeletonPoseComputeLocalChain(skeleton, globalPose, localPose, SInt32(c) - 1, SInt32(c) - 1);
    }
    // 4. The motion leaves the hierarchy: node 0 becomes the identity.
    localPose.m_X[0] = xform();
    // Writes back the whole chain, not just the bone, since node 0 has changed as well.
    for (UInt32 node = 0; node < c; ++node)
        NodeToValues(bindingOf(node), localPose.m_X[node], values);
}

void ApplyGenericRootMotion(const ::EvaluationBindings& bindings, const MotionOutput& motion, ValueArray& values,
                            AvatarWorkspace& workspace, bool startStop)
{
    // Scratch poses, filled anew by each call below, so the three extractions do not affect one
    // another.
    SkeletonPose* local = workspace.m_RootMotionSkeletonPoseLocal;
    SkeletonPose* global = workspace.m_RootMotionSkeletonPoseGlobal;
    ControllerWorkspace* controllerWorkspace = workspace.m_ControllerWorkspace;
    if (local == nullptr || global == nullptr)
        return;
    // Start and stop values not filled for this leaf are not read for it either.
    if (startStop && controllerWorkspace != nullptr && controllerWorkspace->m_StartValues != nullptr &&
        controllerWorkspace->m_StopValues != nullptr)
    {
        // Start and stop lose their own motion just as the sampled values do. Otherwise the
        // additive and loop differences taken afterwards would bring the removed motion back.
        ExtractRootMotionBone(bindings, motion.m_MotionStartX, *controllerWorkspace->m_StartValues, *local, *global);
        ExtractRootMotionBone(bindings, motion.m_MotionStopX, *controllerWorkspace->m_StopValues, *local, *global);
    }
    ExtractRootMotionBone(bindings, motion.m_MotionX, values, *local, *global);
}

} // namespace tavrin::animation
