#pragma once
// State machines: the run-time records of one layer's state machine (memory
// kept between frames, blend tree scratch, the step's output), the step's
// inputs, the one-state constant of a single-clip controller, and the step.
#include "Runtime/Animation/AnimatorRecords.h"
#include "Runtime/Animation/Constant/OffsetPtr.h"
#include "Runtime/Animation/Memory/TavrinAllocator.h"
#include "Runtime/Animator/Evaluation/ControllerConstant.h"
#include "Runtime/Core/Misc/BaseTypes.h"

namespace tavrin::animation
{

struct BlendTreeMemory;
struct BlendTreeOutput;
struct BlendTreeWorkspace;

// Transition identifiers: k < 20000 is the current state's transition k,
// 20000 + k any-state transition k, 30000 a cross-fade asked for by a goto request.
constexpr UInt32 kAnyStateTransitionIdBase = 20000;
constexpr UInt32 kGotoStateTransitionId = 30000;

// Condition modes of a ConditionConstant.
enum ConditionMode : UInt32
{
    kConditionIf = 1,        // bool or trigger is true
    kConditionIfNot = 2,     // bool or trigger is false
    kConditionGreater = 3,   // int or float above the threshold
    kConditionLess = 4,      // int or float below the threshold
    kConditionExitTime = 5,  // the current state crossed the exit time
    kConditionEquals = 6,    // int equal to the threshold
    kConditionNotEqual = 7,  // int different from the threshold
};

// Whether the mode reads a parameter at all (1-4, 6, 7).
bool ConditionModeReadsParameter(UInt32 mode);
// Whether a parameter of valueType (AnimatorValueType) can serve the mode:
// 1-2 bool or trigger, 3-4 int or float, 6-7 int. Modes that read no parameter accept any kind.
bool ConditionModeAcceptsValueType(UInt32 mode, UInt32 valueType);

struct StateMachineMemory
{
    UInt32 m_MotionSetCount = 0;
    OffsetPtr<float> m_MotionSetAutoWeightArray;
    UInt32 m_CurrentStateIndex = 0;
    UInt32 m_NextStateIndex = 0;
    UInt32 m_TransitionId = 0;
    float m_CurrentStatePreviousTime = 0.0f;
    float m_NextStatePreviousTime = 0.0f;
    float m_CurrentStateDuration = 0.0f;
    float m_NextStateDuration = 0.0f;
    float m_ExitStateDuration = 0.0f;
    float m_TransitionTime = 0.0f;
    float m_TransitionDuration = 0.0f;
    float m_TransitionOffset = 0.0f;
    bool m_InInterruptedTransition = false;
    bool m_InTransition = false;
    bool m_ActiveGotoState = false;
};

// The leaves a state plays in one motion set; every array has the output's leaf capacity.
struct MotionSetLeaves
{
    UInt32 count = 0;
    // Clip entry of each leaf: its clip id's position in the state's leaf ids plus the state's index offset.
    UInt32* leafIndices = nullptr;
    float* weights = nullptr;
    bool* reverseFlags = nullptr;
    bool* mirrorFlags = nullptr;
    float* cycleOffsets = nullptr;
    UInt32 capacity = 0; // entries each array holds
};

struct StateBlending
{
    MotionSetLeaves* motionSets = nullptr; // one per motion set
    float time = 0.0f;                     // normalized time
    float previousTime = 0.0f;
    bool ikOnFeet = false;
};

struct StateMachineOutput
{
    float blendFactor = 0.0f; // 0 only the current state, 1 only the next
    StateBlending current;
    StateBlending next;
    UInt32 motionSetCount = 0;
};

// Blend tree records per motion set.
struct BlendTreeWorkspaceSet
{
    BlendTreeMemory** memories = nullptr;
    BlendTreeOutput** outputs = nullptr;
    BlendTreeWorkspace** workspaces = nullptr;
    UInt32 count = 0;
};

struct StateMachineWorkspace
{
    BlendTreeWorkspaceSet* blendTrees = nullptr;
    // The controller's parameter layout; set when the controller workspace is made.
    const ValueArrayConstant* values = nullptr;
};

// Owned by the caller; read and written by the step.
struct GotoStateRequest
{
    UInt32 stateID = 0; // name or path id of the wanted state; 0 none
    float normalizedTime = 0.0f;
    float transitionDuration = 0.0f;
    float transitionTime = 0.0f;
    float timeOffset = 0.0f; // seconds
};

struct StateMachineInput
{
    float deltaTime = 0.0f;
    ::ValueArray* values = nullptr;          // parameters; a completed transition clears its triggers
    const float* motionSetWeights = nullptr; // one per motion set
    GotoStateRequest* gotoRequest = nullptr;
};

// Built on the stack by the step.
struct StateEvaluation
{
    float duration = 0.0f; // seconds
    StateBlending* blending = nullptr;
};

struct ConditionEnvironment
{
    const ::ValueArray* values = nullptr;
    float time = 0.0f;
    float previousTime = 0.0f;
};

struct ConditionResult
{
    bool passed = false;
    float overshoot = 0.0f; // normalized time past the exit time
};

// The clip table blend trees read clip lengths from.
using StateMachineClips = ::AnimationSet;

// ---- constants built at run time ----
// A state referencing the given transitions and blend trees (one per motion
// set, null for none); null when the memory cannot be had.
StateConstant* CreateStateConstant(TransitionConstant* const* transitions, UInt32 transitionCount, float speed,
                                   bool ikOnFeet, bool mirror, float cycleOffset,
                                   BlendTreeConstant* const* blendTrees, UInt32 motionSetCount, UInt32 nameID,
                                   UInt32 pathID, UInt32 tagID, bool loop, memory::Allocator& allocator);
// Frees what CreateStateConstant made (not the referenced transitions or trees); null is ignored.
void DestroyStateConstant(StateConstant* state, memory::Allocator& allocator);
StateMachineConstant* CreateStateMachineConstant(StateConstant* const* states, UInt32 stateCount, UInt32 defaultState,
                                                 TransitionConstant* const* anyStateTransitions,
                                                 UInt32 anyStateTransitionCount, UInt32 motionSetCount,
                                                 memory::Allocator& allocator);
// Frees the record and its two arrays (not the states or transitions); null is ignored.
void DestroyStateMachineConstant(StateMachineConstant* stateMachine, memory::Allocator& allocator);
// The stored name "m_ID" of StateConstant's m_PathID; once, from the Animator's class registration.
void RegisterStateConstantRenames();

// ---- run-time records ----
StateMachineMemory* CreateStateMachineMemory(const StateMachineConstant& constant, memory::Allocator& allocator);
void DestroyStateMachineMemory(StateMachineMemory* memory, memory::Allocator& allocator);
StateMachineWorkspace* CreateStateMachineWorkspace(const StateMachineConstant& constant, UInt32 leafCapacity,
                                                   memory::Allocator& allocator);
void DestroyStateMachineWorkspace(StateMachineWorkspace* workspace, memory::Allocator& allocator);
BlendTreeWorkspaceSet* CreateBlendTreeWorkspaceSet(UInt32 count, UInt32 nodeCount, UInt32 leafCapacity,
                                                   memory::Allocator& allocator);
void DestroyBlendTreeWorkspaceSet(BlendTreeWorkspaceSet* set, memory::Allocator& allocator);
StateMachineOutput* CreateStateMachineOutput(const StateMachineConstant& constant, UInt32 leafCapacity,
                                             memory::Allocator& allocator);
void DestroyStateMachineOutput(StateMachineOutput* output, memory::Allocator& allocator);

// ---- the step ----
// Null for an index out of range.
const StateConstant* GetStateMachineState(const StateMachineConstant& machine, UInt32 index);
// Index of the first state whose path id (tested first) or name id is id; -1 when none.
SInt32 FindStateByID(const StateMachineConstant& constant, UInt32 id);
// The transition a transition id names from state; null for a goto or an id out of range.
const TransitionConstant* GetTransition(const StateMachineConstant& constant, const StateConstant& state,
                                        UInt32 transitionId);
// Null when the state has no tree in that motion set.
const BlendTreeConstant* GetStateBlendTree(const StateConstant& state, UInt32 motionSet);
void EvaluateConditions(const TransitionConstant& transition, const ConditionEnvironment& environment,
                        ConditionResult& result, const ValueArrayConstant* values);
// One step of the state machine.
void EvaluateStateMachine(const StateMachineConstant& constant, const StateMachineInput& input,
                          StateMachineOutput& output, StateMachineMemory& memory, StateMachineWorkspace& workspace,
                          const StateMachineClips* clips);

// ---- queries for the Animator ----
struct StateMachineStateInfo
{
    UInt32 nameID = 0;
    UInt32 pathID = 0;
    UInt32 tagID = 0;
    float normalizedTime = 0.0f;
    float length = 0.0f; // seconds
    bool loop = false;
};

struct StateMachineTransitionInfo
{
    UInt32 nameID = 0;     // the transition's m_ID (0 for a goto)
    UInt32 userNameID = 0; // its m_UserID
    float normalizedTime = 0.0f;
};

// The current state as the last step left it; false (info zeroed) without states.
bool GetCurrentStateInfo(const StateMachineConstant& constant, const StateMachineMemory& memory,
                         StateMachineStateInfo& info);
// The next state of the running transition; false (info zeroed) when none runs.
bool GetNextStateInfo(const StateMachineConstant& constant, const StateMachineMemory& memory,
                      StateMachineStateInfo& info);
bool IsStateMachineInTransition(const StateMachineMemory& memory);
// The running transition; false (info zeroed) when none runs.
bool GetTransitionInfo(const StateMachineConstant& constant, const StateMachineMemory& memory,
                       StateMachineTransitionInfo& info);

} // namespace tavrin::animation
