/*
 * Advances an animator state machine by one time step and reports which clips play, with what
 * weight and at what time. EvaluateStateMachine evaluates the current state's blend trees first,
 * because exit-time conditions need its new time; it then looks for a goto request or a transition
 * whose conditions pass, and evaluates the next state if a transition is running.
 * StateMachineMemory carries indices, times and transition progress from one step to the next,
 * while the workspace is scratch reused by both states. The remaining functions build and free the
 * constants and run-time records, and answer queries from the memory alone. Times are normalized:
 * 1 is one full pass of a state.
 */
#include "Runtime/Animator/Evaluation/StateMachine.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include "Runtime/Animation/AnimatorAllocation.h"
#include "Runtime/Animator/Evaluation/BlendTree.h"
#include "Runtime/Serialize/TypeNameRegistry.h"

namespace tavrin::animation
{

namespace
{
// ---- reading the constants (indices checked: records built at run time are not validated) ----
UInt32 StateCount(const StateMachineConstant& machine)
{
    return machine.m_StateConstantArray.IsNull() ? 0 : machine.m_StateConstantCount;
}

// Counts as zero when either per-set array is missing, so a loop bounded by this result can index
// both arrays without further null tests.
UInt32 StateMotionSetCount(const StateConstant& state)
{
    return state.m_BlendTreeConstantIndexArray.IsNull() || state.m_LeafInfoArray.IsNull() ? 0
                                                                                           : state.m_MotionSetCount;
}

// Turns a parameter ID into its layout entry, which holds the value's type and its index within
// the array of that type. Null when the ID is not in the layout.
const ValueConstant* FindParameter(const ValueArrayConstant* values, UInt32 id)
{
    const SInt32 index = FindValueIndex(values, id);
    return index < 0 ? nullptr : &values->m_ValueArray[(UInt32)index];
}

// Returns a pointer and not a value, so that a missing parameter can be told apart from one that
// holds false or 0.
template<class T>
const T* ReadValue(UInt32 count, const T* data, UInt32 index)
{
    return index < count && data != nullptr ? &data[index] : nullptr;
}

const bool* ReadBool(const ::ValueArray* values, const ValueConstant& parameter)
{
    return values != nullptr ? ReadValue(values->boolCount, values->boolValues, parameter.m_Index) : nullptr;
}

const SInt32* ReadInt(const ::ValueArray* values, const ValueConstant& parameter)
{
    return values != nullptr ? ReadValue(values->intCount, values->intValues, parameter.m_Index) : nullptr;
}

const float* ReadFloat(const ::ValueArray* values, const ValueConstant& parameter)
{
    return values != nullptr ? ReadValue(values->floatCount, values->floatValues, parameter.m_Index) : nullptr;
}

bool TestParameterCondition(const ConditionConstant& condition, const ::ValueArray* values,
                            const ValueArrayConstant* layout)
{
    const ValueConstant* parameter = FindParameter(layout, condition.m_EventID);
    // A condition on an unknown parameter fails whatever its mode, so even kConditionIfNot and
    // kConditionNotEqual do not pass for it. The same holds below when the stored value cannot be
    // read.
    if (parameter == nullptr)
        return false;
    switch (condition.m_ConditionMode)
    {
        case kConditionIf:
        case kConditionIfNot:
        {
            const bool* value = ReadBool(values, *parameter);
            return value != nullptr && *value == (condition.m_ConditionMode == kConditionIf);
        }
        case kConditionGreater:
        case kConditionLess:
        {
            float value;
            // The stored type picks the array to read, because m_Index counts within one type.
            // Integers are converted to float to be compared with the float threshold; a value
            // equal to the threshold passes neither Greater nor Less.
            if (parameter->m_Type == kAnimatorValueInt)
            {
                const SInt32* stored = ReadInt(values, *parameter);
                if (stored == nullptr)
                    return false;
                value = (float)*stored;
            }
            else if (parameter->m_Type == kAnimatorValueFloat)
            {
                const float* stored = ReadFloat(values, *parameter);
                if (stored == nullptr)
                    return false;
                value = *stored;
            }
            else
                return false;
            return condition.m_ConditionMode == kConditionGreater ? value > condition.m_EventThreshold
                                                                  : value < condition.m_EventThreshold;
        }
        case kConditionEquals:
        case kConditionNotEqual:
        {
            const SInt32* stored = ReadInt(values, *parameter);
            if (stored == nullptr)
                return false;
            return condition.m_ConditionMode == kConditionEquals ? (float)*stored == condition.m_EventThreshold
                                                                 : (float)*stored != condition.m_EventThreshold;
        }
        default:
            return false;
    }
}

// Whether the current state crossed exitTime between previousTime and time;
// below 1 once in every cycle, above 1 once.
bool CrossedExitTime(float exitTime, float previousTime, float time, float& overshoot)
{
    // An exit time above 1 is compared with the unwrapped times, so it fires in the one step that
    // passes it. With exitTime 2.5, a step from 2.4 to 2.6 passes with an overshoot of about 0.1,
    // and later steps start beyond it.
    if (exitTime > 1.0f)
    {
        if (previousTime < exitTime && time >= exitTime)
        {
            overshoot = time - exitTime;
            return true;
        }
        return false;
    }
    // Up to 1 the exit time is a point in the cycle, so whole cycles are dropped from both times:
    // 3.2 and 3.4 are tested as 0.2 and 0.4.
    const float a = std::fmod(previousTime, 1.0f);
    const float b = std::fmod(time, 1.0f);
    float aWrapped = a;
    float bWrapped = b;
    // The step ran over the end of the cycle. From 0.9 to 1.1, a is 0.9 and b is 0.1; the same
    // step is then also seen as -0.1 to 0.1 in the new cycle and as 0.9 to 1.1 in the old one.
    if (a > b)
    {
        aWrapped = a - 1.0f;
        bWrapped = b + 1.0f;
    }
    // Exit point in the new cycle: with the step above and exitTime 0.05, -0.1 lies before it and
    // 0.1 past it, which leaves an overshoot of 0.05.
    if (aWrapped < exitTime && b >= exitTime)
    {
        overshoot = b - exitTime;
        return true;
    }
    // Exit point in the old cycle: with exitTime 0.95, 0.9 lies before it and 1.1 past it, so the
    // overshoot is 0.15. This is also how exitTime 1 is met, since b itself stays below 1.
    if (a < exitTime && bWrapped >= exitTime)
    {
        overshoot = bWrapped - exitTime;
        return true;
    }
    return false;
}

// Zeroes the counts and leaves the arrays and their capacity in place, so the same memory is
// filled again at each step.
void ClearLeafCounts(StateBlending& blending, UInt32 motionSetCount)
{
    if (blending.motionSets == nullptr)
        return;
    for (UInt32 i = 0; i < motionSetCount; ++i)
        blending.motionSets[i].count = 0;
}

bool HasLeaves(const StateBlending& blending, UInt32 motionSet)
{
    return blending.motionSets != nullptr && blending.motionSets[motionSet].count > 0;
}

float MotionSetWeight(const StateMachineInput& input, UInt32 motionSet)
{
    // Without weights only the machine's own motion set drives the timing.
    if (input.motionSetWeights == nullptr)
        return motionSet == 0 ? 1.0f : 0.0f;
    return input.motionSetWeights[motionSet];
}

// Resets the trigger parameters that a finished transition tested with kConditionIf. Plain bools
// keep their value. The type check matters because bools and triggers are read through the same
// bool array.
void ClearTriggers(const TransitionConstant& transition, ::ValueArray* values, const ValueArrayConstant* layout)
{
    if (values == nullptr || transition.m_ConditionConstantArray.IsNull())
        return;
    for (UInt32 i = 0; i < transition.m_ConditionConstantCount; ++i)
    {
        const ConditionConstant* condition = transition.m_ConditionConstantArray[i].Get();
        if (condition == nullptr || condition->m_ConditionMode != kConditionIf)
            continue;
        const ValueConstant* parameter = FindParameter(layout, condition->m_EventID);
        if (parameter != nullptr && parameter->m_Type == kAnimatorValueTrigger)
            if (const bool* value = ReadBool(values, *parameter))
                *const_cast<bool*>(value) = false;
    }
}

UInt32 BlendTreeNodeCount(const BlendTreeConstant* tree)
{
    return tree == nullptr || tree->m_NodeArray.IsNull() ? 0 : tree->m_NodeCount;
}

// Frees the five parallel arrays of each motion set, then the sets themselves. The order matters,
// as the pointers to the arrays live in the sets.
void FreeLeaves(MotionSetLeaves* leaves, UInt32 count, memory::Allocator& allocator)
{
    if (leaves == nullptr)
        return;
    for (UInt32 i = 0; i < count; ++i)
    {
        allocator.Deallocate(leaves[i].leafIndices);
        allocator.Deallocate(leaves[i].weights);
        allocator.Deallocate(leaves[i].reverseFlags);
        allocator.Deallocate(leaves[i].mirrorFlags);
        allocator.Deallocate(leaves[i].cycleOffsets);
    }
    ctrlmem::DeleteArray(allocator, leaves, count);
}

// Allocates one group of leaf arrays per motion set. ok is cleared on failure and not set on
// success, so the caller starts it at true and can share it between calls. A partly filled result
// is still returned, for the caller to free.
MotionSetLeaves* NewLeaves(UInt32 motionSetCount, UInt32 capacity, memory::Allocator& allocator, bool& ok)
{
    MotionSetLeaves* leaves = ctrlmem::NewArray<MotionSetLeaves>(allocator, motionSetCount);
    if (motionSetCount > 0 && leaves == nullptr)
    {
        ok = false;
        return nullptr;
    }
    for (UInt32 i = 0; i < motionSetCount && capacity > 0; ++i)
    {
        MotionSetLeaves& set = leaves[i];
        set.leafIndices = ctrlmem::NewArray<UInt32>(allocator, capacity);
        set.weights = ctrlmem::NewArray<float>(allocator, capacity);
        set.reverseFlags = ctrlmem::NewArray<bool>(allocator, capacity);
        set.mirrorFlags = ctrlmem::NewArray<bool>(allocator, capacity);
        set.cycleOffsets = ctrlmem::NewArray<float>(allocator, capacity);
        // capacity stays unset for a set that lacks one of its arrays; the loop that writes leaves
        // is bounded by capacity.
        if (set.leafIndices == nullptr || set.weights == nullptr || set.reverseFlags == nullptr ||
            set.mirrorFlags == nullptr || set.cycleOffsets == nullptr)
            ok = false;
        else
            set.capacity = capacity;
    }
    return leaves;
}
} // namespace

// The range test relies on the enum order: a mode inserted between kConditionIf and kConditionLess
// would count as reading a parameter.
bool ConditionModeReadsParameter(UInt32 mode)
{
    return (mode >= kConditionIf && mode <= kConditionLess) || mode == kConditionEquals || mode == kConditionNotEqual;
}

// Mirrors what TestParameterCondition reads for each mode, so the two must change together: If and
// IfNot read the bool array, Greater and Less an int or a float, Equals and NotEqual an int. Other
// modes are accepted with every type.
bool ConditionModeAcceptsValueType(UInt32 mode, UInt32 valueType)
{
    switch (mode)
    {
        case kConditionIf:
        case kConditionIfNot:
            return valueType == kAnimatorValueBool || valueType == kAnimatorValueTrigger;
        case kConditionGreater:
        case kConditionLess:
            return valueType == kAnimatorValueInt || valueType == kAnimatorValueFloat;
        case kConditionEquals:
        case kConditionNotEqual:
            return valueType == kAnimatorValueInt;
        default:
            return true;
    }
}

// ---- constants built at run time ----

StateConstant* CreateStateConstant(TransitionConstant* const* transitions, UInt32 transitionCount, float speed,
                                   bool ikOnFeet, bool mirror, float cycleOffset,
                                   BlendTreeConstant* const* blendTrees, UInt32 motionSetCount, UInt32 nameID,
                                   UInt32 pathID, UInt32 tagID, bool loop, memory::Allocator& allocator)
{
    // The record refers to the given transitions and blend trees without owning them:
    // DestroyStateConstant frees the arrays of links and the clip ID lists, not the linked
    // records. The caller must keep those alive for as long as the state is in use.
    StateConstant* state = ctrlmem::NewObject<StateConstant>(allocator);
    if (state == nullptr)
        return nullptr;
    state->m_NameID = nameID;
    state->m_PathID = pathID;
    state->m_TagID = tagID;
    state->m_Speed = speed;
    state->m_CycleOffset = cycleOffset;
    state->m_IKOnFeet = ikOnFeet;
    state->m_Loop = loop;
    state->m_Mirror = mirror;

    bool ok = ctrlmem::LinkRecords(transitions, transitionCount, state->m_TransitionConstantCount,
                                   state->m_TransitionConstantArray, allocator);

    // Trees are stored without gaps, and each motion set holds an index into them. For blendTrees
    // {A, null, B} the indices become {0, -1, 1} and the tree array {A, B}.
    UInt32 treeCount = 0;
    if (ok && motionSetCount > 0)
    {
        SInt32* indices = ctrlmem::NewArray<SInt32>(allocator, motionSetCount);
        LeafInfoConstant* leafInfos = ctrlmem::NewArray<LeafInfoConstant>(allocator, motionSetCount);
        state->m_BlendTreeConstantIndexArray = indices;
        state->m_LeafInfoArray = leafInfos;
        ok = indices != nullptr && leafInfos != nullptr;
        // The count is set once both arrays exist, because DestroyStateConstant uses it to walk
        // m_LeafInfoArray when a later allocation fails.
        if (ok)
            state->m_MotionSetCount = motionSetCount;
        for (UInt32 i = 0; ok && i < motionSetCount; ++i)
        {
            const BlendTreeConstant* tree = blendTrees != nullptr ? blendTrees[i] : nullptr;
            if (tree == nullptr)
            {
                indices[i] = -1;
                continue;
            }
            indices[i] = (SInt32)treeCount++;
            const UInt32 leafCount = CountBlendTreeLeaves(*tree);
            if (leafCount == 0)
                continue;
            UInt32* ids = ctrlmem::NewArray<UInt32>(allocator, leafCount);
            ok = ids != nullptr;
            if (ok)
            {
                // The order of these IDs matters: EvaluateStateBlendTrees searches them forward as
                // it goes through the evaluated leaves.
                CollectBlendTreeClipIDs(*tree, ids);
                leafInfos[i].m_IDArray = ids;
                leafInfos[i].m_Count = leafCount;
            }
        }
    }

    // A nonzero treeCount means that blendTrees was not null, so the loop can index it without
    // testing the pointer again. It skips the same null entries as the loop above, which keeps b
    // in step with the stored indices.
    if (ok && treeCount > 0)
    {
        OffsetPtr<BlendTreeConstant>* array = ctrlmem::NewArray<OffsetPtr<BlendTreeConstant>>(allocator, treeCount);
        ok = array != nullptr;
        for (UInt32 i = 0, b = 0; ok && i < motionSetCount; ++i)
            if (blendTrees[i] != nullptr)
                array[b++] = blendTrees[i];
        state->m_BlendTreeConstantArray = array;
        state->m_BlendTreeConstantCount = ok ? treeCount : 0;
    }

    // Every failure above ends here, so a half-built state is released in one place and the caller
    // gets either a complete state or null.
    if (!ok)
    {
        DestroyStateConstant(state, allocator);
        return nullptr;
    }
    return state;
}

void DestroyStateConstant(StateConstant* state, memory::Allocator& allocator)
{
    if (state == nullptr)
        return;
    // The clip ID lists go first, since they can be reached only through m_LeafInfoArray, which is
    // freed below.
    if (!state->m_LeafInfoArray.IsNull())
        for (UInt32 i = 0; i < state->m_MotionSetCount; ++i)
            allocator.Deallocate(state->m_LeafInfoArray[i].m_IDArray.Get());
    allocator.Deallocate(state->m_TransitionConstantArray.Get());
    allocator.Deallocate(state->m_BlendTreeConstantIndexArray.Get());
    allocator.Deallocate(state->m_LeafInfoArray.Get());
    allocator.Deallocate(state->m_BlendTreeConstantArray.Get());
    ctrlmem::DeleteObject(allocator, state);
}

// Links the states and any-state transitions into a new machine without taking ownership.
// defaultState is stored unchecked; an index past the states makes EvaluateStateMachine produce
// empty output.
StateMachineConstant* CreateStateMachineConstant(StateConstant* const* states, UInt32 stateCount, UInt32 defaultState,
                                                 TransitionConstant* const* anyStateTransitions,
                                                 UInt32 anyStateTransitionCount, UInt32 motionSetCount,
                                                 memory::Allocator& allocator)
{
    StateMachineConstant* machine = ctrlmem::NewObject<StateMachineConstant>(allocator);
    if (machine == nullptr)
        return nullptr;
    machine->m_DefaultState = defaultState;
    machine->m_MotionSetCount = motionSetCount;
    const bool ok = ctrlmem::LinkRecords(states, stateCount, machine->m_StateConstantCount,
                                         machine->m_StateConstantArray, allocator) &&
                    ctrlmem::LinkRecords(anyStateTransitions, anyStateTransitionCount,
                                         machine->m_AnyStateTransitionConstantCount,
                                         machine->m_AnyStateTransitionConstantArray, allocator);
    if (!ok)
    {
        DestroyStateMachineConstant(machine, allocator);
        return nullptr;
    }
    return machine;
}

// Frees the machine and its two link arrays. The states and transitions behind the links stay
// allocated and must be destroyed separately by their owner.
void DestroyStateMachineConstant(StateMachineConstant* machine, memory::Allocator& allocator)
{
    if (machine == nullptr)
        return;
    allocator.Deallocate(machine->m_StateConstantArray.Get());
    allocator.Deallocate(machine->m_AnyStateTransitionConstantArray.Get());
    ctrlmem::DeleteObject(allocator, machine);
}

// Ties the field name m_ID of StateConstant to the member called m_PathID here; without this
// registration the two names are unrelated.
void RegisterStateConstantRenames()
{
    RegisterRenamedField("StateConstant", "m_ID", "m_PathID");
}

// ---- run-time records ----

StateMachineMemory* CreateStateMachineMemory(const StateMachineConstant& constant, memory::Allocator& allocator)
{
    StateMachineMemory* memory = ctrlmem::NewObject<StateMachineMemory>(allocator);
    if (memory == nullptr)
        return nullptr;
    // A new memory starts in the default state. The auto weights get one entry per motion set and
    // are filled in by EvaluateStateMachine at each step.
    memory->m_CurrentStateIndex = constant.m_DefaultState;
    if (constant.m_MotionSetCount > 0)
    {
        float* weights = ctrlmem::NewArray<float>(allocator, constant.m_MotionSetCount);
        if (weights == nullptr)
        {
            ctrlmem::DeleteObject(allocator, memory);
            return nullptr;
        }
        memory->m_MotionSetAutoWeightArray = weights;
        memory->m_MotionSetCount = constant.m_MotionSetCount;
    }
    return memory;
}

void DestroyStateMachineMemory(StateMachineMemory* memory, memory::Allocator& allocator)
{
    if (memory == nullptr)
        return;
    allocator.Deallocate(memory->m_MotionSetAutoWeightArray.Get());
    ctrlmem::DeleteObject(allocator, memory);
}

StateMachineWorkspace* CreateStateMachineWorkspace(const StateMachineConstant& constant, UInt32 leafCapacity,
                                                   memory::Allocator& allocator)
{
    // One workspace serves every state, so it is sized for the largest blend tree found in any
    // state and motion set. For trees of 3, 7 and 5 nodes, nodeCount is 7.
    UInt32 nodeCount = 0;
    for (UInt32 s = 0; s < StateCount(constant); ++s)
    {
        const StateConstant* state = GetStateMachineState(constant, s);
        if (state == nullptr)
            continue;
        for (UInt32 m = 0; m < StateMotionSetCount(*state); ++m)
            nodeCount = std::max(nodeCount, BlendTreeNodeCount(GetStateBlendTree(*state, m)));
    }
    StateMachineWorkspace* workspace = ctrlmem::NewObject<StateMachineWorkspace>(allocator);
    if (workspace == nullptr)
        return nullptr;
    // Created even for a machine without motion sets, because a null blendTrees makes
    // EvaluateStateMachine stop early.
    workspace->blendTrees = CreateBlendTreeWorkspaceSet(constant.m_MotionSetCount, nodeCount, leafCapacity, allocator);
    if (workspace->blendTrees == nullptr)
    {
        ctrlmem::DeleteObject(allocator, workspace);
        return nullptr;
    }
    return workspace;
}

void DestroyStateMachineWorkspace(StateMachineWorkspace* workspace, memory::Allocator& allocator)
{
    if (workspace == nullptr)
        return;
    DestroyBlendTreeWorkspaceSet(workspace->blendTrees, allocator);
    ctrlmem::DeleteObject(allocator, workspace);
}

BlendTreeWorkspaceSet* CreateBlendTreeWorkspaceSet(UInt32 count, UInt32 nodeCount, UInt32 leafCapacity,
                                                   memory::Allocator& allocator)
{
    BlendTreeWorkspaceSet* set = ctrlmem::NewObject<BlendTreeWorkspaceSet>(allocator);
    // For a count of 0 the empty set itself is returned, so null means a failed allocation and
    // nothing else.
    if (set == nullptr || count == 0)
        return set;
    set->memories = ctrlmem::NewArray<BlendTreeMemory*>(allocator, count);
    set->outputs = ctrlmem::NewArray<BlendTreeOutput*>(allocator, count);
    set->workspaces = ctrlmem::NewArray<BlendTreeWorkspace*>(allocator, count);
    bool ok = set->memories != nullptr && set->outputs != nullptr && set->workspaces != nullptr;
    if (ok)
        set->count = count;
    // The loop stops at the first entry that could not be created. The entries after it stay null,
    // which the cleanup below relies on.
    for (UInt32 i = 0; ok && i < count; ++i)
    {
        set->memories[i] = CreateBlendTreeMemory(allocator);
        set->outputs[i] = CreateBlendTreeOutput(leafCapacity, allocator);
        set->workspaces[i] = CreateBlendTreeWorkspace(nodeCount, allocator);
        ok = set->memories[i] != nullptr && set->outputs[i] != nullptr && set->workspaces[i] != nullptr;
    }
    if (!ok)
    {
        set->count = count; // the arrays are zero-filled: null entries are skipped
        DestroyBlendTreeWorkspaceSet(set, allocator);
        return nullptr;
    }
    return set;
}

void DestroyBlendTreeWorkspaceSet(BlendTreeWorkspaceSet* set, memory::Allocator& allocator)
{
    if (set == nullptr)
        return;
    // Each array is tested on its own, because a set whose creation failed can have some arrays
    // and lack others.
    for (UInt32 i = 0; i < set->count; ++i)
    {
        if (set->memories != nullptr)
            DestroyBlendTreeMemory(set->memories[i], allocator);
        if (set->outputs != nullptr)
            DestroyBlendTreeOutput(set->outputs[i], allocator);
        if (set->workspaces != nullptr)
            DestroyBlendTreeWorkspace(set->workspaces[i], allocator);
    }
    ctrlmem::DeleteArray(allocator, set->memories, set->count);
    ctrlmem::DeleteArray(allocator, set->outputs, set->count);
    ctrlmem::DeleteArray(allocator, set->workspaces, set->count);
    ctrlmem::DeleteObject(allocator, set);
}

StateMachineOutput* CreateStateMachineOutput(const StateMachineConstant& constant, UInt32 leafCapacity,
                                             memory::Allocator& allocator)
{
    StateMachineOutput* output = ctrlmem::NewObject<StateMachineOutput>(allocator);
    if (output == nullptr)
        return nullptr;
    const UInt32 count = constant.m_MotionSetCount;
    // Both calls share ok, so a failure in either releases everything. motionSetCount is set
    // before the check because the cleanup needs it to walk the leaf arrays.
    bool ok = true;
    output->current.motionSets = NewLeaves(count, leafCapacity, allocator, ok);
    output->next.motionSets = NewLeaves(count, leafCapacity, allocator, ok);
    output->motionSetCount = count;
    if (!ok)
    {
        DestroyStateMachineOutput(output, allocator);
        return nullptr;
    }
    return output;
}

void DestroyStateMachineOutput(StateMachineOutput* output, memory::Allocator& allocator)
{
    if (output == nullptr)
        return;
    FreeLeaves(output->current.motionSets, output->motionSetCount, allocator);
    FreeLeaves(output->next.motionSets, output->motionSetCount, allocator);
    ctrlmem::DeleteObject(allocator, output);
}

// ---- the step ----

const StateConstant* GetStateMachineState(const StateMachineConstant& machine, UInt32 index)
{
    return index < StateCount(machine) ? machine.m_StateConstantArray[index].Get() : nullptr;
}

// Accepts the path ID or the name ID. If several states match, the one with the lowest index is
// returned, so a name shared by two states finds the first.
SInt32 FindStateByID(const StateMachineConstant& constant, UInt32 id)
{
    for (UInt32 i = 0; i < StateCount(constant); ++i)
    {
        const StateConstant* state = GetStateMachineState(constant, i);
        if (state != nullptr && (state->m_PathID == id || state->m_NameID == id))
            return (SInt32)i;
    }
    return -1;
}

// One number encodes where a transition is stored. IDs below kAnyStateTransitionIdBase index the
// state's own list, and those from there up to kGotoStateTransitionId index the machine's
// any-state list after the base is subtracted. kGotoStateTransitionId has no record and gives
// null.
const TransitionConstant* GetTransition(const StateMachineConstant& constant, const StateConstant& state,
                                        UInt32 transitionId)
{
    if (transitionId < kAnyStateTransitionIdBase)
    {
        if (state.m_TransitionConstantArray.IsNull() || transitionId >= state.m_TransitionConstantCount)
            return nullptr;
        return state.m_TransitionConstantArray[transitionId].Get();
    }
    if (transitionId < kGotoStateTransitionId)
    {
        const UInt32 index = transitionId - kAnyStateTransitionIdBase;
        if (constant.m_AnyStateTransitionConstantArray.IsNull() || index >= constant.m_AnyStateTransitionConstantCount)
            return nullptr;
        return constant.m_AnyStateTransitionConstantArray[index].Get();
    }
    return nullptr;
}

// Looks the tree up in two steps: the motion set gives an index, and the index gives the tree.
// Null covers a set past the state's count, a set without a tree (index -1) and an index outside
// the array.
const BlendTreeConstant* GetStateBlendTree(const StateConstant& state, UInt32 motionSet)
{
    if (motionSet >= StateMotionSetCount(state) || state.m_BlendTreeConstantArray.IsNull())
        return nullptr;
    const SInt32 index = state.m_BlendTreeConstantIndexArray[motionSet];
    if (index < 0 || (UInt32)index >= state.m_BlendTreeConstantCount)
        return nullptr;
    return state.m_BlendTreeConstantArray[(UInt32)index].Get();
}

namespace
{
// Fills the state's leaf lists; the state's motion-set weighted duration (seconds at speed 1).
float EvaluateStateBlendTrees(const StateConstant& state, StateEvaluation& evaluation, BlendTreeWorkspaceSet& set,
                              const ValueArrayConstant* values, const StateMachineInput& input,
                              const StateMachineClips* clips)
{
    StateBlending& blending = *evaluation.blending;
    // A state can have fewer motion sets than the machine, so the smaller count bounds the walk
    // over both the state's arrays and the workspace entries.
    const UInt32 motionSetCount = std::min(StateMotionSetCount(state), set.count);
    const bool reverse = state.m_Speed < 0.0f;
    float total = 0.0f;
    for (UInt32 i = 0; i < motionSetCount; ++i)
    {
        const BlendTreeConstant* tree = GetStateBlendTree(state, i);
        if (tree == nullptr || blending.motionSets == nullptr)
            continue;
        const LeafInfoConstant& leafInfo = state.m_LeafInfoArray[i];
        BlendTreeMemory& parameters = *set.memories[i];
        BlendTreeOutput& treeOutput = *set.outputs[i];
        parameters.values = values;
        parameters.parameters = input.values;
        EvaluateBlendTree(*tree, parameters, treeOutput, *set.workspaces[i], clips, leafInfo.m_IndexOffset);

        MotionSetLeaves& leaves = blending.motionSets[i];
        const UInt32 idCount = leafInfo.m_IDArray.IsNull() ? 0 : leafInfo.m_Count;
        // Both lists are walked forward together, so a clip used twice gets two entries: with IDs
        // {7, 9, 7} and leaves 7, 9, 7 the matches are 0, 1 and 2. Restarting at 0 would give the
        // third leaf the index of the first.
        UInt32 search = 0;
        for (UInt32 k = 0; k < treeOutput.leafCount && leaves.count < leaves.capacity; ++k)
        {
            const BlendTreeLeaf& leaf = treeOutput.leaves[k];
            if (leaf.clipID == kBlendTreeNoClip)
                break;
            // The slot is filled before the clip is looked up, but count grows only on a match. If
            // the clip is not found, the next leaf overwrites the slot.
            const UInt32 p = leaves.count;
            leaves.weights[p] = leaf.weight;
            // Inequality works as exclusive or: a leaf that plays in reverse inside a state with
            // negative speed plays forward again. Mirroring on the next line combines in the same
            // way.
            leaves.reverseFlags[p] = leaf.reverse != reverse;
            leaves.mirrorFlags[p] = state.m_Mirror != leaf.mirror;
            leaves.cycleOffsets[p] = leaf.cycleOffset + state.m_CycleOffset;
            for (UInt32 j = search; j < idCount; ++j)
            {
                if (leafInfo.m_IDArray[j] == leaf.clipID)
                {
                    leaves.leafIndices[p] = j + leafInfo.m_IndexOffset;
                    leaves.count = p + 1;
                    search = j + 1;
                    break;
                }
            }
        }

        // A higher motion set overrides the lower ones in proportion to its weight.
        float factor = 1.0f;
        // Each higher set with a tree keeps 1 minus its weight for the sets below. With weights 1
        // and 0.25 and durations of 2 and 4 seconds, set 0 counts 0.75 * 2 and set 1 counts 0.25 *
        // 4, so the total is 2.5 seconds. Sets without a tree do not take a share.
        for (UInt32 m = motionSetCount; m-- > i + 1;)
            if (GetStateBlendTree(state, m) != nullptr)
                factor -= factor * MotionSetWeight(input, m);
        total += factor * MotionSetWeight(input, i) * treeOutput.duration;
    }
    return total;
}

// which: 1 the current state, 0 the next.
void EvaluateState(const ValueArrayConstant* values, const StateConstant& state, const StateMachineInput& input,
                   StateMachineMemory& memory, StateEvaluation& evaluation, BlendTreeWorkspaceSet& set, int which,
                   const StateMachineClips* clips)
{
    StateBlending& blending = *evaluation.blending;
    blending.ikOnFeet = state.m_IKOnFeet;

    const float weighted = EvaluateStateBlendTrees(state, evaluation, set, values, input, clips);
    // The sign of the speed was already turned into the reverse flags of the leaves, so the
    // duration uses its magnitude. A weighted duration of 3 seconds at speed -2 gives 1.5 seconds.
    const float speed = std::fabs(state.m_Speed);
    // Speed 0 stands still, also without weighted leaves (0 / 0); so does a speed that is not a number.
    evaluation.duration = speed == 0.0f || std::isnan(speed) ? std::numeric_limits<float>::infinity() : weighted / speed;

    // A state of zero length, such as one without leaves, advances as if it lasted one second,
    // which avoids dividing by zero. With an infinite duration the step becomes 0 and the time
    // stands still.
    const float d = evaluation.duration == 0.0f ? 1.0f : evaluation.duration;
    const float step = input.deltaTime / d;
    GotoStateRequest* request = input.gotoRequest;
    // A stateID of 0 with the flag set means that the request carries a start time and no target
    // state. The flag is cleared here, so the start time is applied once and later steps continue
    // from the stored time.
    if (memory.m_ActiveGotoState && request != nullptr && request->stateID == 0)
    {
        // timeOffset is in seconds and is divided by this state's own duration. With
        // normalizedTime 0.25, timeOffset 0.2 and a duration of 4 seconds, the state starts at
        // 0.30.
        blending.time = request->normalizedTime + request->timeOffset / d;
        blending.previousTime = blending.time - step;
        memory.m_ActiveGotoState = false;
        request->timeOffset = 0.0f;
    }
    else
    {
        const float previous = which == 1 ? memory.m_CurrentStatePreviousTime : memory.m_NextStatePreviousTime;
        blending.time = previous + step;
        blending.previousTime = previous;
    }

    // The new time is stored as the previous time of the following step. The same two fields serve
    // the state queries, and the current state's duration is needed later in this step to convert
    // an overshoot into seconds.
    if (which == 1)
    {
        memory.m_CurrentStatePreviousTime = blending.time;
        memory.m_CurrentStateDuration = evaluation.duration;
    }
    else
    {
        memory.m_NextStatePreviousTime = blending.time;
        memory.m_NextStateDuration = evaluation.duration;
    }
}
} // namespace

// All conditions must hold, and testing stops at the first that does not. A transition without
// conditions does not pass. The overshoot has a meaning only when passed is true, as it may be
// left over from an exit time that was met before another condition failed.
void EvaluateConditions(const TransitionConstant& transition, const ConditionEnvironment& environment,
                        ConditionResult& result, const ValueArrayConstant* values)
{
    const UInt32 count = transition.m_ConditionConstantArray.IsNull() ? 0 : transition.m_ConditionConstantCount;
    result.passed = count > 0;
    result.overshoot = 0.0f;
    for (UInt32 i = 0; i < count; ++i)
    {
        const ConditionConstant* condition = transition.m_ConditionConstantArray[i].Get();
        // Cleared before each test, so that every early return below reports a failure even after
        // earlier conditions have held.
        result.passed = false;
        if (condition == nullptr)
            return;
        if (condition->m_ConditionMode == kConditionExitTime)
        {
            float overshoot = 0.0f;
            if (!CrossedExitTime(condition->m_ExitTime, environment.previousTime, environment.time, overshoot))
                return;
            result.overshoot = overshoot;
        }
        else if (!TestParameterCondition(*condition, environment.values, values))
            return;
        result.passed = true;
    }
}

void EvaluateStateMachine(const StateMachineConstant& constant, const StateMachineInput& input,
                          StateMachineOutput& output, StateMachineMemory& memory, StateMachineWorkspace& workspace,
                          const StateMachineClips* clips)
{
    output.blendFactor = 0.0f;
    ClearLeafCounts(output.current, output.motionSetCount);
    ClearLeafCounts(output.next, output.motionSetCount);

    // The count is 0 when there is no weight array, so none of the loops over autoWeights
    // dereference the null pointer.
    const UInt32 weightCount =
        memory.m_MotionSetAutoWeightArray.IsNull() ? 0 : std::min(memory.m_MotionSetCount, constant.m_MotionSetCount);
    float* autoWeights = memory.m_MotionSetAutoWeightArray.Get();
    const StateConstant* current = GetStateMachineState(constant, memory.m_CurrentStateIndex);
    if (StateCount(constant) == 0 || current == nullptr || workspace.blendTrees == nullptr)
    {
        std::fill(autoWeights, autoWeights + weightCount, 0.0f);
        return;
    }

    // The step hands a new transition's start time to the next state through
    // the request; without one from the caller a local one serves.
    GotoStateRequest localRequest;
    // The input is const and its request pointer may have to be replaced, so a shallow copy is
    // used. A request supplied by the caller is still the same object, and this step can change
    // its fields.
    StateMachineInput stepInput = input;
    if (stepInput.gotoRequest == nullptr)
        stepInput.gotoRequest = &localRequest;
    GotoStateRequest& request = *stepInput.gotoRequest;
    // The layout says where each parameter lives and comes from the workspace; the values
    // themselves come from the input. The two must describe the same set of parameters.
    const ValueArrayConstant* layout = workspace.values;
    BlendTreeWorkspaceSet& set = *workspace.blendTrees;
    const UInt32 cur = memory.m_CurrentStateIndex;

    StateEvaluation currentEvaluation{0.0f, &output.current};
    // This runs before the transition search because the exit-time tests below use the times it
    // writes. It also refreshes m_CurrentStateDuration, which turns an overshoot into seconds.
    EvaluateState(layout, *current, stepInput, memory, currentEvaluation, set, 1, clips);

    ConditionEnvironment environment;
    environment.values = input.values;
    environment.time = output.current.time;
    environment.previousTime = output.current.previousTime;
    // Taken before the search can change the memory. It decides which candidates may interrupt and
    // whether the new transition is marked as an interruption.
    const bool wasInTransition = memory.m_InTransition;
    const TransitionConstant* running =
        wasInTransition ? GetTransition(constant, *current, memory.m_TransitionId) : nullptr;

    const UInt32 leafSetCount = std::min(weightCount, output.motionSetCount);
    // A set with current leaves starts at full weight, one without at 0. Without a transition
    // these values stand; otherwise they are adjusted once the next state's leaves are known.
    for (UInt32 i = 0; i < leafSetCount; ++i)
        autoWeights[i] = HasLeaves(output.current, i) ? 1.0f : 0.0f;

    float overshoot = 0.0f;
    // An ID that matches no state gives -1, and the step goes on with the ordinary transitions.
    const SInt32 gotoState =
        memory.m_ActiveGotoState && request.stateID != 0 ? FindStateByID(constant, request.stateID) : -1;
    if (gotoState >= 0)
    {
        // A goto replaces a running transition, even one marked atomic. Clearing the flag makes
        // EvaluateState continue from m_NextStatePreviousTime, set below, and not take its start
        // time from the request.
        memory.m_ActiveGotoState = false;
        memory.m_InTransition = true;
        memory.m_NextStateIndex = (UInt32)gotoState;
        memory.m_TransitionId = kGotoStateTransitionId;
        memory.m_TransitionDuration = request.transitionDuration;
        memory.m_TransitionOffset = request.normalizedTime;
        memory.m_TransitionTime = request.transitionTime;
        memory.m_NextStatePreviousTime = request.transitionTime + request.normalizedTime;
        memory.m_InInterruptedTransition = wasInTransition;
    }
    else if (memory.m_TransitionId != kGotoStateTransitionId && !(running != nullptr && running->m_Atomic))
    {
        // Ordinary transitions are not searched while a goto transition or an atomic one is
        // running; only another goto request can replace those.
        const UInt32 anyCount = constant.m_AnyStateTransitionConstantArray.IsNull()
                                    ? 0 : constant.m_AnyStateTransitionConstantCount;
        const UInt32 ownCount = current->m_TransitionConstantArray.IsNull() ? 0 : current->m_TransitionConstantCount;
        UInt32 anyLimit = anyCount;
        UInt32 ownLimit = ownCount;
        // A lower index means a higher priority, and any-state transitions rank above the state's
        // own. While own transition 2 runs, all any-state transitions and own 0 and 1 may
        // interrupt it; while any-state transition 3 runs, only any-state 0 to 2 may.
        if (wasInTransition)
        {
            // Only transitions of higher priority than the running one may interrupt it.
            if (memory.m_TransitionId < kAnyStateTransitionIdBase)
                ownLimit = std::min(ownCount, memory.m_TransitionId);
            else
            {
                anyLimit = std::min(anyCount, memory.m_TransitionId - kAnyStateTransitionIdBase);
                ownLimit = 0;
            }
        }
        // Pass 0 tries the any-state list and pass 1 the state's own. The first candidate that
        // passes ends the search, so the order within each array decides between several that
        // would pass.
        for (UInt32 pass = 0; pass < 2; ++pass)
        {
            const bool anyState = pass == 0;
            const UInt32 limit = anyState ? anyLimit : ownLimit;
            bool taken = false;
            for (UInt32 k = 0; k < limit && !taken; ++k)
            {
                const TransitionConstant* candidate = anyState ? constant.m_AnyStateTransitionConstantArray[k].Get()
                                                               : current->m_TransitionConstantArray[k].Get();
                // A missing record or a destination outside the machine is passed over, and lower
                // candidates still get their chance.
                if (candidate == nullptr || candidate->m_DestinationState >= StateCount(constant))
                    continue;
                ConditionResult result;
                EvaluateConditions(*candidate, environment, result, layout);
                if (!result.passed || (!candidate->m_CanTransitionToSelf && candidate->m_DestinationState == cur))
                    continue;
                taken = true;
                overshoot = result.overshoot;
                memory.m_InTransition = true;
                memory.m_NextStateIndex = candidate->m_DestinationState;
                // Encoded the way GetTransition decodes it, so later steps can find the record
                // again. Own indices are valid for the current state only, which does not change
                // until the transition completes.
                memory.m_TransitionId = anyState ? kAnyStateTransitionIdBase + k : k;
                memory.m_TransitionDuration = candidate->m_TransitionDuration;
                memory.m_TransitionOffset = candidate->m_TransitionOffset;
                memory.m_TransitionTime = 0.0f;
                memory.m_InInterruptedTransition = wasInTransition;
                // Together with stateID 0 this tells the next state's EvaluateState call, later in
                // this step, to start at the transition's offset. Without it the state would
                // continue from whatever time m_NextStatePreviousTime last held.
                memory.m_ActiveGotoState = true;
                request.stateID = 0;
                request.normalizedTime = candidate->m_TransitionOffset;
                // A stopped state's duration is infinite: 0 × inf would give the next state a NaN time.
                request.timeOffset = overshoot > 0.0f ? overshoot * memory.m_CurrentStateDuration : 0.0f;
            }
            if (taken)
                break;
        }
    }

    // With no transition the output keeps a blend factor of 0 and empty leaf lists for the next
    // state.
    if (!memory.m_InTransition)
        return;
    const StateConstant* next = GetStateMachineState(constant, memory.m_NextStateIndex);
    if (next == nullptr)
    {
        // Only a corrupt memory gets here: drop the transition.
        memory.m_InTransition = false;
        // The current state stays as it is, and ID 0 with the flag off lets the next step search
        // all transitions again.
        memory.m_TransitionId = 0;
        memory.m_TransitionTime = 0.0f;
        return;
    }

    // A stopped state (infinite duration) times its transitions in unit time, as one without leaves does.
    const float duration = currentEvaluation.duration;
    // Transition durations are fractions of the current state's duration. Without an overshoot, a
    // 2 second state, a transition duration of 0.25 and a deltaTime of 0.1 give 0.05 / 0.25 = 0.2,
    // so the transition takes five such steps.
    const float d = std::isfinite(duration) && duration > 0.0f ? duration : 1.0f;
    // A duration that is not positive completes at once (a negative one would never end).
    const float progress = !(memory.m_TransitionDuration > 0.0f)
                               ? 1.0f : (input.deltaTime / d - overshoot) / memory.m_TransitionDuration;
    memory.m_TransitionTime += progress;
    // The stored time may run past 1 and is what the completion test reads; the blend factor given
    // out stays within 0 and 1.
    output.blendFactor = std::clamp(memory.m_TransitionTime, 0.0f, 1.0f);

    StateEvaluation nextEvaluation{0.0f, &output.next};
    // Reuses the same tree workspaces as the current state. That works because the current state's
    // leaves have already been copied into output.current.
    EvaluateState(layout, *next, stepInput, memory, nextEvaluation, set, 0, clips);

    // A set that only one of the two states fills fades with the transition. At a blend factor of
    // 0.3, a set with leaves in the next state alone gets 0.3, and one with leaves in the current
    // state alone gets 0.7. Sets filled by both stay at 1, and sets filled by neither stay at 0.
    for (UInt32 i = 0; i < leafSetCount; ++i)
    {
        const bool currentHas = HasLeaves(output.current, i);
        const bool nextHas = HasLeaves(output.next, i);
        if (!currentHas && nextHas)
            autoWeights[i] = output.blendFactor;
        else if (currentHas && !nextHas)
            autoWeights[i] = 1.0f - output.blendFactor;
    }

    // Completion comes after the next state's evaluation, since the time and duration just stored
    // for it are taken over as the current ones.
    if (memory.m_TransitionTime >= 1.0f)
    {
        // Must run before m_TransitionId is reset, as the ID leads to the finished record.
        // Triggers therefore stay set while the transition runs. A goto transition has no record,
        // so it clears none.
        if (const TransitionConstant* finishing = GetTransition(constant, *current, memory.m_TransitionId))
            ClearTriggers(*finishing, input.values, layout);
        memory.m_InTransition = false;
        memory.m_TransitionTime = 0.0f;
        memory.m_TransitionId = 0;
        memory.m_TransitionDuration = 0.0f;
        memory.m_TransitionOffset = 0.0f;
        // The leaf lists are not swapped: in this step the new current state is still found in
        // output.next, at a blend factor of 1. From the next step on it is evaluated into
        // output.current.
        memory.m_CurrentStateIndex = memory.m_NextStateIndex;
        memory.m_InInterruptedTransition = false;
        memory.m_CurrentStatePreviousTime = memory.m_NextStatePreviousTime;
        memory.m_CurrentStateDuration = memory.m_NextStateDuration;
        output.blendFactor = 1.0f;
    }
}

// ---- queries for the Animator ----

namespace
{
void FillStateInfo(const StateConstant& state, float time, float duration, StateMachineStateInfo& info)
{
    info.nameID = state.m_NameID;
    info.pathID = state.m_PathID;
    info.tagID = state.m_TagID;
    info.normalizedTime = time;
    info.length = duration;
    info.loop = state.m_Loop;
}
} // namespace

// The stored previous time is the time reached by the latest step, so it is the state's present
// normalized time. The length is infinite for a state with speed 0. On failure info holds its
// defaults.
bool GetCurrentStateInfo(const StateMachineConstant& constant, const StateMachineMemory& memory,
                         StateMachineStateInfo& info)
{
    info = StateMachineStateInfo();
    const StateConstant* state = GetStateMachineState(constant, memory.m_CurrentStateIndex);
    if (state == nullptr)
        return false;
    FillStateInfo(*state, memory.m_CurrentStatePreviousTime, memory.m_CurrentStateDuration, info);
    return true;
}

// The transition flag must be tested first, because m_NextStateIndex keeps its old value after a
// transition completes and would name a state that is no longer next.
bool GetNextStateInfo(const StateMachineConstant& constant, const StateMachineMemory& memory,
                      StateMachineStateInfo& info)
{
    info = StateMachineStateInfo();
    const StateConstant* state = memory.m_InTransition ? GetStateMachineState(constant, memory.m_NextStateIndex) : nullptr;
    if (state == nullptr)
        return false;
    FillStateInfo(*state, memory.m_NextStatePreviousTime, memory.m_NextStateDuration, info);
    return true;
}

// Already false after the step in which a transition completes, although that step's output still
// has a blend factor of 1.
bool IsStateMachineInTransition(const StateMachineMemory& memory)
{
    return memory.m_InTransition;
}

bool GetTransitionInfo(const StateMachineConstant& constant, const StateMachineMemory& memory,
                       StateMachineTransitionInfo& info)
{
    info = StateMachineTransitionInfo();
    if (!memory.m_InTransition)
        return false;
    const StateConstant* state = GetStateMachineState(constant, memory.m_CurrentStateIndex);
    // The current state is needed because an own transition's ID is an index into that state's
    // list. A goto transition finds no record, so both IDs keep their defaults while the function
    // still reports a transition.
    if (const TransitionConstant* transition =
            state != nullptr ? GetTransition(constant, *state, memory.m_TransitionId) : nullptr)
    {
        info.nameID = transition->m_ID;
        info.userNameID = transition->m_UserID;
    }
    info.normalizedTime = memory.m_TransitionTime;
    return true;
}

} // namespace tavrin::animation
