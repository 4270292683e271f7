#pragma once
// A small controller for the Animator's tests, built from code into an
// AnimatorController: one layer, one state machine, the float parameter
// Speed (0) and states without motions, by default Idle (0) and Move (1)
// with Idle to Move above Speed 0.1 and back below it.
#include <cstring>
#include <string>
#include <vector>
#include "Runtime/Animation/AnimatorRecords.h"
#include "Runtime/Animation/Tests/AnimationBlobTestSupport.h"
#include "Runtime/Animator/AnimatorController.h"
#include "Runtime/Animator/Evaluation/ControllerRuntime.h"
#include "Runtime/Animator/Evaluation/StateMachine.h"
#include "Runtime/Core/Utilities/CRC32.h"

namespace animatortest
{
namespace anim = tavrin::animation;

inline UInt32 IdOf(const char* text) { return CRC32Final(ComputeCRC32(CRC32Init, text, std::strlen(text))); }

// A controller description: states in order, each with its transitions.
struct TransitionSpec
{
    UInt32 destination = 0;
    UInt32 mode = anim::kConditionGreater;
    float threshold = 0.0f;
    float duration = 0.0f;
};

struct StateSpec
{
    const char* name = "";
    std::vector<TransitionSpec> transitions;
};

// The constant lives in the controller's allocator; its bindings are built as after a load.
inline void BuildController(AnimatorController& controller, std::vector<StateSpec> states = {})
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
    for (const StateSpec& state : states)
    {
        std::vector<anim::TransitionConstant*> transitions;
        for (const TransitionSpec& spec : state.transitions)
        {
            anim::ConditionConstant* condition = blobtest::NewRecords<anim::ConditionConstant>(arena, 1);
            condition->m_ConditionMode = spec.mode;
            condition->m_EventID = IdOf("Speed");
            condition->m_EventThreshold = spec.threshold;
            anim::TransitionConstant* transition = blobtest::NewRecords<anim::TransitionConstant>(arena, 1);
            transition->m_ConditionConstantCount = 1;
            transition->m_ConditionConstantArray = blobtest::NewRecords<tavrin::OffsetPtr<anim::ConditionConstant>>(arena, 1);
            transition->m_ConditionConstantArray[0] = condition;
            transition->m_DestinationState = spec.destination;
            transition->m_TransitionDuration = spec.duration;
            transitions.push_back(transition);
        }
        made.push_back(anim::CreateStateConstant(transitions.data(), UInt32(transitions.size()), 1.0f, true, false,
                                                 0.0f, nullptr, 0, IdOf(state.name),
                                                 IdOf((std::string("Base Layer.") + state.name).c_str()), 0, true,
                                                 arena));
    }
    anim::StateMachineConstant* machine =
        anim::CreateStateMachineConstant(made.data(), UInt32(made.size()), 0, nullptr, 0, 1, arena);
    anim::LayerConstant* layer = anim::CreateLayerConstant(0, 0, arena);
    anim::ControllerConstant* constant =
        anim::CreateControllerConstant(1, &layer, 1, &machine, layout, defaults, arena);
    controller.SetControllerConstant(constant, AnimatorController::TOSMap(), 0);
    controller.PostLoad(0);
}
} // namespace animatortest
