#include "Runtime/Animator/Evaluation/StateMachine.h"

namespace tavrin::animation
{

bool ConditionModeReadsParameter(UInt32 mode)
{
    return (mode >= kConditionIf && mode <= kConditionLess) || mode == kConditionEquals || mode == kConditionNotEqual;
}

bool ConditionModeAcceptsValueType(UInt32, UInt32)
{
    return true;
}

StateConstant* CreateStateConstant(TransitionConstant* const*, UInt32, float, bool, bool, float,
                                   BlendTreeConstant* const*, UInt32, UInt32, UInt32, UInt32, bool,
                                   memory::Allocator&)
{
    return nullptr;
}

void DestroyStateConstant(StateConstant*, memory::Allocator&) {}

StateMachineConstant* CreateStateMachineConstant(StateConstant* const*, UInt32, UInt32, TransitionConstant* const*,
                                                 UInt32, UInt32, memory::Allocator&)
{
    return nullptr;
}

void DestroyStateMachineConstant(StateMachineConstant*, memory::Allocator&) {}

void RegisterStateConstantRenames() {}

StateMachineMemory* CreateStateMachineMemory(const StateMachineConstant&, memory::Allocator&)
{
    return nullptr;
}

void DestroyStateMachineMemory(StateMachineMemory*, memory::Allocator&) {}

StateMachineWorkspace* CreateStateMachineWorkspace(const StateMachineConstant&, UInt32, memory::Allocator&)
{
    return nullptr;
}

void DestroyStateMachineWorkspace(StateMachineWorkspace*, memory::Allocator&) {}

BlendTreeWorkspaceSet* CreateBlendTreeWorkspaceSet(UInt32, UInt32, UInt32, memory::Allocator&)
{
    return nullptr;
}

void DestroyBlendTreeWorkspaceSet(BlendTreeWorkspaceSet*, memory::Allocator&) {}

StateMachineOutput* CreateStateMachineOutput(const StateMachineConstant&, UInt32, memory::Allocator&)
{
    return nullptr;
}

void DestroyStateMachineOutput(StateMachineOutput*, memory::Allocator&) {}

SInt32 FindStateByID(const StateMachineConstant&, UInt32)
{
    return -1;
}

const TransitionConstant* GetTransition(const StateMachineConstant&, const StateConstant&, UInt32)
{
    return nullptr;
}

const BlendTreeConstant* GetStateBlendTree(const StateConstant&, UInt32)
{
    return nullptr;
}

float EvaluateStateBlendTrees(const StateConstant&, StateEvaluation&, BlendTreeWorkspaceSet&,
                              const ValueArrayConstant*, const StateMachineInput&, float, const StateMachineClips*)
{
    return 0.0f;
}

void EvaluateState(const ValueArrayConstant*, const StateConstant&, const StateMachineInput&, StateMachineMemory&,
                   StateEvaluation&, BlendTreeWorkspaceSet&, int, const StateMachineClips*)
{
}

void EvaluateConditions(const TransitionConstant&, const ConditionEnvironment&, ConditionResult& result,
                        const ValueArrayConstant*)
{
    result = ConditionResult();
}

void EvaluateStateMachine(const StateMachineConstant&, const StateMachineInput&, StateMachineOutput& output,
                          StateMachineMemory&, StateMachineWorkspace&, const StateMachineClips*)
{
    output.blendFactor = 0.0f;
}

bool GetCurrentStateInfo(const StateMachineConstant&, const StateMachineMemory&, StateMachineStateInfo& info)
{
    info = StateMachineStateInfo();
    return false;
}

bool GetNextStateInfo(const StateMachineConstant&, const StateMachineMemory&, StateMachineStateInfo& info)
{
    info = StateMachineStateInfo();
    return false;
}

bool IsStateMachineInTransition(const StateMachineMemory& memory)
{
    return memory.m_InTransition;
}

bool GetTransitionInfo(const StateMachineConstant&, const StateMachineMemory&, StateMachineTransitionInfo& info)
{
    info = StateMachineTransitionInfo();
    return false;
}

} // namespace tavrin::animation
