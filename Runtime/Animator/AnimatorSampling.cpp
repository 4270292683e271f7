#include "Runtime/Animator/AnimatorSampling.h"

#include <string>
#include <vector>
#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/AnimationSampling.h"
#include "Runtime/Animation/AnimationSetBindings.h"
#include "Runtime/Animation/AnimatorRecords.h"
#include "Runtime/Animation/AnimatorValueBindings.h"
#include "Runtime/Animation/GenericAnimationBindingCache.h"
#include "Runtime/Animator/Animator.h"
#include "Runtime/Animator/Evaluation/AvatarStages.h"
#include "Runtime/Animator/Evaluation/BlendTree.h"
#include "Runtime/Animator/Evaluation/ClipSampling.h"
#include "Runtime/Animator/Evaluation/ControllerConstant.h"
#include "Runtime/Animator/Evaluation/ControllerEvaluation.h"
#include "Runtime/Animator/Evaluation/ControllerRuntime.h"
#include "Runtime/Animator/Evaluation/HumanClip.h"
#include "Runtime/Animator/Evaluation/HumanPoseOps.h"
#include "Runtime/Animator/Evaluation/HumanSkeleton.h"
#include "Runtime/Animator/Evaluation/MotionOutput.h"
#include "Runtime/Animator/Evaluation/StateMachine.h"
#include "Runtime/Animator/Evaluation/ValueArrayOps.h"
#include "Runtime/Core/BaseClasses/GameObject.h"
#include "Runtime/Core/Log/Log.h"
#include "Runtime/Scene/Transform.h"

namespace
{
using namespace tavrin::animation;

// One layer, one state machine of one state playing the clip alone, no
// parameters: everything from allocator (released with the sampling blocks).
ControllerConstant* BuildSingleClipController(UInt32 clipID, tavrin::memory::Allocator& allocator)
{
    LayerConstant* layer = CreateLayerConstant(0, 0, allocator);
    BlendTreeConstant* tree = CreateSingleClipBlendTree(clipID, allocator);
    if (layer == nullptr || tree == nullptr)
        return nullptr;
    HumanPoseMaskSetAll(layer->m_BodyMask);
    StateConstant* state =
        CreateStateConstant(nullptr, 0, 1.0f, true, false, 0.0f, &tree, 1, clipID, clipID, 0, true, allocator);
    if (state == nullptr)
        return nullptr;
    StateMachineConstant* stateMachine = CreateStateMachineConstant(&state, 1, 0, nullptr, 0, 1, allocator);
    ValueArrayConstant* parameters = ::CreateValueArrayConstant(0, allocator);
    if (stateMachine == nullptr || parameters == nullptr)
        return nullptr;
    ValueArray* defaults = ::CreateValueArray(*parameters, allocator);
    if (defaults == nullptr)
        return nullptr;
    return CreateControllerConstant(1, &layer, 1, &stateMachine, parameters, defaults, allocator);
}

UInt32 ClipID(const AnimationClip& clip) { return ComputeAnimationHash(clip.GetName()); }

// Without a muscle clip a humanoid takes its neutral pose: muscles 0, an identity body frame. Built under
// the Animator's frame as the retarget builds a clip's pose, since the placement into the avatar skeleton
// takes the human root relative to that frame.
void PoseNeutralHuman(AnimatorEvaluationSet& set, Transform& root)
{
    if (!Animator::HasHumanRecords(set))
        return;
    const AvatarConstant& avatar = *set.avatarConstant;
    HumanPose& pose = *set.output->m_HumanPoseBaseOutput;
    ResetHumanPose(pose);
    HumanPose& work = *set.output->m_HumanPoseOutput;
    HumanPoseToSkeletonPose(*avatar.m_Human, pose, nullptr, set.memory->m_AvatarX, work,
                            *set.workspace->m_BodySkeletonPoseA, *set.workspace->m_BodySkeletonPoseB);
    HumanToAvatarSkeleton(avatar, *set.input, *set.output, *set.memory, *set.workspace);
    Animator::WriteHumanSkeleton(set);
    root.SendTransformChanged(kScaleChangedAll);
}

} // namespace

bool SampleAnimatorClip(Animator& animator, AnimationClip& clip, float time)
{
    const int type = clip.GetAnimationType();
    if (type != AnimationClip::kGeneric && type != AnimationClip::kHumanoid)
        return false;
    animator.ClearSamplingRecords();
    tavrin::memory::ChainedAllocator& allocator = animator.GetSamplingAllocator();
    AnimatorEvaluationSet& set = animator.GetSamplingSet();
    animator.CreateAvatarRecords(set, allocator);

    GameObject* gameObject = animator.GetGameObjectOrNull();
    Transform* root = gameObject != nullptr ? static_cast<Transform*>(gameObject->GetTransformComponent()) : nullptr;
    if (root == nullptr)
        return false;
    // Without a muscle clip a generic avatar has nothing to pose and a humanoid
    // takes its neutral pose; the curves are then sampled directly.
    const ClipMuscleConstant* muscle = clip.GetRuntimeAsset();
    if (muscle == nullptr || muscle->m_Clip.IsNull())
    {
        PoseNeutralHuman(set, *root);
        return false;
    }
    // Sample data that would be read outside its arrays: reported, then sampled as a clip without one.
    if (ValidateClipMuscleConstant(*muscle) != nullptr)
    {
        const std::string message = std::string("Animation clip '") + clip.GetName() + "' has invalid sample data";
        ErrorStringObject(message.c_str(), &clip);
        PoseNeutralHuman(set, *root);
        return false;
    }

    ControllerConstant* controller = BuildSingleClipController(ClipID(clip), allocator);
    if (controller == nullptr)
        return false;
    std::vector<PPtr<AnimationClip>> clips(1, PPtr<AnimationClip>(&clip));
    const AnimationSetBindings* setBindings = BuildAnimationSetBindings(controller, clips, allocator);
    if (setBindings == nullptr)
        return false;
    animator.CreateControllerRecords(set, controller, setBindings, allocator);
    if (set.valueBindings == nullptr || set.output == nullptr || set.output->m_DynamicValuesOutput == nullptr)
        return false;

    const AnimatorBindingConstant& bindings = *set.valueBindings;
    const EvaluationBindings& evaluation = bindings.evaluationBindings;
    const ::AnimationSet* animationSet = evaluation.animationSet;
    if (evaluation.values == nullptr || evaluation.defaultValues == nullptr || animationSet == nullptr ||
        animationSet->clipCount == 0)
        return false;

    // Sample: every curve of the muscle clip at the time as given (unwrapped).
    const Clip& curves = *muscle->m_Clip;
    const UInt32 curveCount = CountClipCurves(*muscle);
    ClipMemory* clipMemory = CreateClipMemory(curves, curveCount, allocator);
    ClipOutput* samples = CreateClipOutput(curveCount, allocator);
    ValueArrayMask* mask = ::CreateValueArrayMask(*evaluation.values, allocator);
    if (clipMemory == nullptr || samples == nullptr || mask == nullptr)
        return false;
    EvaluateClip(curves, time, *clipMemory, *samples);
    SetValueArrayMask(*mask, false);
    ValueArray& values = *set.output->m_DynamicValuesOutput;
    // Values the clip does not animate take what was found when binding.
    ClipSamplesToValues(*evaluation.defaultValues, samples->values, samples->count, animationSet->clips[0],
                        animationSet->intTableStride, values, *mask);
    // A humanoid's pose from the clip's muscles, retargeted onto its skeleton.
    const bool human = Animator::HasHumanRecords(set);
    if (human)
    {
        HumanPoseFromClipValues(*muscle, samples->values, samples->count, *set.output->m_HumanPoseBaseOutput);
        CopyHumanPose(*set.output->m_HumanPoseOutput, *set.output->m_HumanPoseBaseOutput, false);
        RetargetStage(*set.avatarConstant, *set.input, *set.output, *set.memory, *set.workspace, controller);
        HumanToAvatarSkeleton(*set.avatarConstant, *set.input, *set.output, *set.memory, *set.workspace);
    }
    // The one-state controller has no parameters to copy into the values.

    // Write back on this thread: the human skeleton, transforms, one notice on
    // the Animator's own transform, then the float and the discrete properties.
    if (human)
        Animator::WriteHumanSkeleton(set);
    WriteTransformValues(bindings, values, *root);
    if (HasRootTransformBindings(bindings))
        WriteRootTransformValues(bindings, values, *root);
    SendBoundTransformChanged(*root, bindings, set.skeletonBindings, animator.GetHasTransformHierarchy());
    WriteFloatValues(bindings, values);
    WriteObjectReferenceValues(bindings, values);
    return true;
}

bool SampleClipOnAnimator(GameObject& gameObject, AnimationClip& clip, float time)
{
    Animator* animator = gameObject.QueryComponent<Animator>();
    return animator != nullptr && SampleAnimatorClip(*animator, clip, time);
}

void InstallAnimatorSampling()
{
    SetAnimatorSampleClipFunction(&SampleClipOnAnimator);
}
