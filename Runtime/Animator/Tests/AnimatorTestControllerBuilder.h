#pragma once
// A small controller for the Animator's tests, built from code into an
// AnimatorController: one state machine on layer 0 (later layers play
// nothing), the float parameter Speed (0) and states that play one clip each
// or nothing, by default Idle (0) and Move (1) without clips, Idle to Move
// above Speed 0.1 and back below. Also an Animator clip whose muscle clip
// moves "Bone" along x, and a humanoid clip holding muscles still.
#include <cstring>
#include <string>
#include <vector>
#include "Runtime/Animation/AnimationSetBindings.h"
#include "Runtime/Animation/AnimatorRecords.h"
#include "Runtime/Animation/Tests/AnimationBlobTestSupport.h"
#include "Runtime/Animation/Tests/AnimationClipTestSupport.h"
#include "Runtime/Animator/AnimatorController.h"
#include "Runtime/Animator/Evaluation/BlendTree.h"
#include "Runtime/Animator/Evaluation/ControllerRuntime.h"
#include "Runtime/Animator/Evaluation/MotionOutput.h"
#include "Runtime/Animator/Evaluation/MuscleBindingNames.h"
#include "Runtime/Animator/Evaluation/StateMachine.h"
#include "Runtime/Core/Utilities/CRC32.h"

namespace animatortest
{
namespace anim = tavrin::animation;

inline UInt32 IdOf(const char* text) { return CRC32Final(ComputeCRC32(CRC32Init, text, std::strlen(text))); }

// A controller description: states in order, each with its transitions.
struct TransitionSetup
{
    UInt32 destination = 0;
    UInt32 mode = anim::kConditionGreater;
    float threshold = 0.0f;
    float duration = 0.0f;
};

struct StateSetup
{
    const char* name = "";
    std::vector<TransitionSetup> transitions;
    // The controller's clip this state plays (-1 none), at this speed.
    SInt32 clip = -1;
    float speed = 1.0f;
    bool ikOnFeet = true;
};

// The constant lives in the controller's allocator; its bindings are built as
// after a load. clips: the controller's clip list (states refer to them by index);
// layerIKPasses: one entry per layer, its m_IKPass.
inline void BuildController(AnimatorController& controller, std::vector<StateSetup> states = {},
                            const std::vector<AnimationClip*>& clips = {},
                            const std::vector<bool>& layerIKPasses = {true})
{
    if (states.empty())
        states = {{"Idle", {{1, anim::kConditionGreater, 0.1f, 0.0f}}}, {"Move", {{0, anim::kConditionLess, 0.1f, 0.0f}}}};
    controller.SetName("TestController");
    tavrin::memory::ChainedAllocator& arena = controller.GetAllocator();
    anim::ValueArrayConstant* layout = blobtest::NewRecords<anim::ValueArrayConstant>(arena, 1);
    layout->m_Count = 1;
    layout->m_ValueArray = blobtest::NewRecords<anim::ValueConstant>(arena, 1);
    layout->m_ValueArray[0].m_ID = IdOf("Speed");
    layout->m_ValueArray[0].m_Type = kAnimatorValueFloat;
    layout->m_ValueArray[0].m_Index = 0;
    ValueArray* defaults = CreateValueArray(*layout, arena);
    std::vector<anim::StateConstant*> made;
    for (const StateSetup& state : states)
    {
        std::vector<anim::TransitionConstant*> transitions;
        for (const TransitionSetup& setup : state.transitions)
        {
            anim::ConditionConstant* condition = blobtest::NewRecords<anim::ConditionConstant>(arena, 1);
            condition->m_ConditionMode = setup.mode;
            condition->m_EventID = IdOf("Speed");
            condition->m_EventThreshold = setup.threshold;
            anim::TransitionConstant* transition = blobtest::NewRecords<anim::TransitionConstant>(arena, 1);
            transition->m_ConditionConstantCount = 1;
            transition->m_ConditionConstantArray = blobtest::NewRecords<tavrin::OffsetPtr<anim::ConditionConstant>>(arena, 1);
            transition->m_ConditionConstantArray[0] = condition;
            transition->m_DestinationState = setup.destination;
            transition->m_TransitionDuration = setup.duration;
            transitions.push_back(transition);
        }
        anim::BlendTreeConstant* tree = nullptr;
        if (state.clip >= 0 && size_t(state.clip) < clips.size())
            tree = anim::CreateSingleClipBlendTree(IdOf(clips[state.clip]->GetName()), arena);
        made.push_back(anim::CreateStateConstant(transitions.data(), UInt32(transitions.size()), state.speed, state.ikOnFeet,
                                                 false, 0.0f, &tree, tree != nullptr ? 1 : 0, IdOf(state.name),
                                                 IdOf((std::string("Base Layer.") + state.name).c_str()), 0, true,
                                                 arena));
    }
    anim::StateMachineConstant* machine =
        anim::CreateStateMachineConstant(made.data(), UInt32(made.size()), 0, nullptr, 0, 1, arena);
    std::vector<anim::LayerConstant*> layers;
    for (size_t i = 0; i < layerIKPasses.size(); ++i)
    {
        anim::LayerConstant* layer =
            anim::CreateLayerConstant(i == 0 ? 0 : anim::LayerConstant::kNoStateMachine, 0, arena);
        layer->m_IKPass = layerIKPasses[i];
        // The whole human pose: a humanoid's layer 0 copies it through this mask.
        anim::HumanPoseMaskSetAll(layer->m_BodyMask);
        layers.push_back(layer);
    }
    anim::ControllerConstant* constant = anim::CreateControllerConstant(UInt32(layers.size()), layers.data(), 1,
                                                                        &machine, layout, defaults, arena);
    controller.SetControllerConstant(constant, AnimatorController::TOSMap(), 0);
    for (AnimationClip* clip : clips)
        controller.GetClips().push_back(PPtr<AnimationClip>(clip));
    controller.PostLoad(0);
}

// Reads the muscle clip into clip from its stream: the clip's own stream
// carries a default muscle clip of stored size 0, which muscle replaces.
inline void ReadMuscleClipInto(AnimationClip& clip, anim::ClipMuscleConstant& muscle)
{
    anim::ClipMuscleConstant empty;
    const dynamic_array<UInt8> stored = blobtest::WriteMuscle(muscle);
    dynamic_array<UInt8> pattern = blobtest::Words({0});
    for (UInt8 byte : blobtest::WriteMuscle(empty))
        pattern.push_back(byte);
    dynamic_array<UInt8> replacement = blobtest::Words({UInt32(stored.size())});
    for (UInt8 byte : stored)
        replacement.push_back(byte);
    dynamic_array<UInt8> bytes = cliptest::WriteClip(clip);
    EXPECT_TRUE(blobtest::Splice(bytes, pattern, replacement));
    EXPECT_TRUE(cliptest::ReadClip(clip, bytes));
    EXPECT_NE(clip.GetRuntimeAsset(), nullptr);
}

// A humanoid clip of length 1 s holding each muscle-clip binding (its index)
// at its value: one constant curve each, bound as the content builder binds
// Animator curves named after the bindings.
inline void MakeHumanoidClip(AnimationClip& clip, const std::vector<std::pair<UInt32, float>>& muscles)
{
    clip.SetAnimationType(AnimationClip::kHumanoid);
    tavrin::memory::ChainedAllocator scratch(4096);
    blobtest::MuscleContents contents;
    for (const auto& [binding, value] : muscles)
    {
        GenericBinding curve;
        curve.path = 0;
        curve.attribute = IdOf(anim::GetBindingName(binding));
        curve.classID = kAnimatorClassID;
        curve.customType = kAnimatorInternalCustomType;
        clip.GetBindingConstant().genericBindings.push_back(curve);
        contents.constants.push_back(value);
    }
    anim::ClipMuscleConstant* muscle = blobtest::MakeMuscleConstant(scratch, contents);
    for (size_t i = 0; i < muscles.size(); ++i)
        muscle->m_IndexArray[muscles[i].first] = SInt32(i);
    muscle->m_LoopTime = true;
    ReadMuscleClipInto(clip, *muscle);
}

// A generic clip of length 1 s whose muscle clip moves the x of path (Bone
// by default, "" the root) from 0 to 2: the clip stream carries a default muscle clip of stored size 0, which
// this one replaces before the clip is read back.
inline void MakeAnimatorClip(AnimationClip& clip, const char* path = "Bone")
{
    clip.SetAnimationType(AnimationClip::kGeneric);
    GenericBinding position;
    position.path = path[0] == '\0' ? 0 : IdOf(path); // the root is path 0
    position.attribute = 1;
    position.classID = kTransformClassID;
    clip.GetBindingConstant().genericBindings.push_back(position);
    tavrin::memory::ChainedAllocator scratch(4096);
    blobtest::MuscleContents contents;
    contents.dense = {0, 0, 0, 2, 0, 0};
    contents.denseCurves = 3;
    anim::ClipMuscleConstant* muscle = blobtest::MakeMuscleConstant(scratch, contents);
    muscle->m_Clip->m_DenseClip.m_SampleRate = 1.0f;
    muscle->m_LoopTime = true;
    ReadMuscleClipInto(clip, *muscle);
}
} // namespace animatortest
