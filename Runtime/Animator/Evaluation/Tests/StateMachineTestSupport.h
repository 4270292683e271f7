/*
 * Assembles state machine constants from the bottom up and then steps them. A test gives the
 * builder its parameters, makes conditions, transitions, trees and states, and passes the states
 * to Machine, which also fills the clip table. A run then creates its records for that machine,
 * and Step evaluates it with the builder's current parameter values and clip table. Clip lengths
 * must be set before Machine, because they are copied there. The run keeps references to the
 * builder and the machine, so both must outlive it.
 */
#pragma once
// Small state machines built in memory for the evaluation tests: parameters,
// conditions, transitions, one-clip and 1D trees, states, the machine and the
// clip table its leaves read lengths from, and a runner holding the machine's
// run-time records.
#include <cstdlib>
#include <map>
#include <new>
#include <utility>
#include <vector>
#include "Runtime/Animation/AnimatorRecords.h"
#include "Runtime/Animation/Constant/ClipMuscleConstant.h"
#include "Runtime/Animation/Memory/ChainedAllocator.h"
#include "Runtime/Animator/Evaluation/BlendTree.h"
#include "Runtime/Animator/Evaluation/ControllerConstant.h"
#include "Runtime/Animator/Evaluation/StateMachine.h"

namespace smtest
{
namespace anim = tavrin::animation;

// Counts live allocations; refuses the request numbered failAt (from 0).
class CountingAllocator final : public tavrin::memory::Allocator
{
public:
    CountingAllocator() = default;
    CountingAllocator(const CountingAllocator&) = delete;
    CountingAllocator& operator=(const CountingAllocator&) = delete;
    // Gives back whatever a test left live, so a test that stops early does not leak. The aligned
    // form of delete must get the alignment the block was made with.
    ~CountingAllocator()
    {
        for (auto& [pointer, alignment] : m_Live)
            ::operator delete(pointer, std::align_val_t(alignment));
    }

    // A refused request returns null, which is how tests reach the failure paths of the code they
    // call.
    void* Allocate(size_t size, size_t alignment) override
    {
        // The number is taken before the refusal, so a refused request counts too. With failAt = 1
        // the first request succeeds, the second returns null and the third succeeds again.
        const size_t request = requests++;
        if (failAt >= 0 && request == (size_t)failAt)
            return nullptr;
        void* pointer = ::operator new(size == 0 ? 1 : size, std::align_val_t(alignment));
        m_Live[pointer] = alignment;
        return pointer;
    }
    // Frees blocks that are live here and leaves other pointers alone. Null is accepted silently;
    // a non-null stranger raises foreignFrees, and so does a second free of one block, since the
    // first erased its entry.
    void Deallocate(void* pointer) override
    {
        auto found = m_Live.find(pointer);
        if (found == m_Live.end())
        {
            if (pointer != nullptr)
                ++foreignFrees;
            return;
        }
        ::operator delete(pointer, std::align_val_t(found->second));
        m_Live.erase(found);
    }

    size_t Live() const { return m_Live.size(); }

    // A negative number refuses nothing. To refuse a request later in a test, set requests back to
    // 0 first, as the numbering runs from there.
    long failAt = -1;
    size_t requests = 0;
    size_t foreignFrees = 0;

private:
    // Maps each live block to its alignment, which the aligned delete needs again.
    std::map<void*, size_t> m_Live;
};

// Builds the constants of one state machine in an arena.
class MachineBuilder
{
public:
    // (id, kind) per parameter; kinds 1 float, 3 int, 4 bool, 9 trigger.
    explicit MachineBuilder(const std::vector<std::pair<UInt32, UInt32>>& parameters = {}) : m_Arena(4096)
    {
        m_Layout = New<anim::ValueArrayConstant>();
        m_Values = New<ValueArray>();
        m_Layout->m_Count = (UInt32)parameters.size();
        m_Layout->m_ValueArray = NewArray<anim::ValueConstant>(parameters.size());
        UInt32 bools = 0, ints = 0, floats = 0;
        for (size_t i = 0; i < parameters.size(); ++i)
        {
            anim::ValueConstant& entry = m_Layout->m_ValueArray[i];
            entry.m_ID = parameters[i].first;
            entry.m_Type = parameters[i].second;
            // Kinds other than 1 and 3 fall through to the bools, so bools and triggers share one
            // counter. Kinds 1, 4, 3, 9, 1 get the indices 0, 0, 0, 1, 1.
            UInt32& counter = entry.m_Type == 1 ? floats : entry.m_Type == 3 ? ints : bools;
            entry.m_Index = counter++;
        }
        // After the loop the counters hold the totals, so they size the arrays. The values start
        // at false and 0, and a class without parameters gets a null array.
        m_Values->boolCount = bools;
        m_Values->boolValues = NewArray<bool>(bools);
        m_Values->intCount = ints;
        m_Values->intValues = NewArray<SInt32>(ints);
        m_Values->floatCount = floats;
        m_Values->floatValues = NewArray<float>(floats);
    }

    tavrin::memory::ChainedAllocator& Arena() { return m_Arena; }
    const anim::ValueArrayConstant* Layout() const { return m_Layout; }
    ValueArray* Values() { return m_Values; }

    // Sets triggers as well, since they live among the bools. The id must belong to a bool or
    // trigger: the kind is not checked, and an index counted for another kind would pick an
    // unrelated entry.
    void SetBool(UInt32 id, bool value) { m_Values->boolValues[Index(id)] = value; }
    bool GetBool(UInt32 id) const { return m_Values->boolValues[Index(id)]; }
    void SetInt(UInt32 id, SInt32 value) { m_Values->intValues[Index(id)] = value; }
    void SetFloat(UInt32 id, float value) { m_Values->floatValues[Index(id)] = value; }

    anim::ConditionConstant* Condition(UInt32 mode, UInt32 parameterID, float threshold = 0.0f, float exitTime = 0.0f)
    {
        anim::ConditionConstant* condition = New<anim::ConditionConstant>();
        condition->m_ConditionMode = mode;
        condition->m_EventID = parameterID;
        condition->m_EventThreshold = threshold;
        condition->m_ExitTime = exitTime;
        return condition;
    }
    // This mode carries its value in m_ExitTime, so the parameter id and the threshold are passed
    // as 0.
    anim::ConditionConstant* ExitTime(float exitTime) { return Condition(anim::kConditionExitTime, 0, 0.0f, exitTime); }

    struct TransitionSettings
    {
        float duration = 0.0f;
        float offset = 0.0f;
        bool atomic = false;
        bool canTransitionToSelf = false;
        UInt32 id = 0;
        UInt32 userID = 0;
    };
    // An empty condition list gives a count of 0 and a null array.
    anim::TransitionConstant* Transition(UInt32 destination, const std::vector<anim::ConditionConstant*>& conditions,
                                         const TransitionSettings& settings)
    {
        anim::TransitionConstant* transition = New<anim::TransitionConstant>();
        transition->m_ConditionConstantCount = (UInt32)conditions.size();
        transition->m_ConditionConstantArray = Links(conditions);
        transition->m_DestinationState = destination;
        transition->m_TransitionDuration = settings.duration;
        transition->m_TransitionOffset = settings.offset;
        transition->m_Atomic = settings.atomic;
        transition->m_CanTransitionToSelf = settings.canTransitionToSelf;
        transition->m_ID = settings.id;
        transition->m_UserID = settings.userID;
        return transition;
    }
    anim::TransitionConstant* Transition(UInt32 destination, const std::vector<anim::ConditionConstant*>& conditions,
                                         float duration = 0.0f)
    {
        TransitionSettings settings;
        settings.duration = duration;
        return Transition(destination, conditions, settings);
    }

    // One leaf playing clipID; lengths come from SetClipLength (1 s by default).
    anim::BlendTreeConstant* ClipTree(UInt32 clipID) { return anim::CreateSingleClipBlendTree(clipID, m_Arena); }
    // A 1D root over one leaf per threshold.
    anim::BlendTreeConstant* Tree1d(UInt32 parameterID, const std::vector<float>& thresholds,
                                    const std::vector<UInt32>& clipIDs)
    {
        // The child count comes from clipIDs and the threshold count from thresholds. Nothing
        // compares them, so pass lists of equal length.
        const UInt32 children = (UInt32)clipIDs.size();
        std::vector<anim::BlendTreeNodeConstant*> nodes;
        anim::BlendTreeNodeConstant* root = New<anim::BlendTreeNodeConstant>();
        root->m_BlendType = anim::kBlendTree1D;
        root->m_BlendEventID = parameterID;
        // One parameter drives a 1D tree, so both event ids name it.
        root->m_BlendEventYID = parameterID;
        root->m_ClipID = anim::kBlendTreeNoClip;
        root->m_ClipIndex = anim::kBlendTreeNoClip;
        root->m_ChildCount = children;
        root->m_ChildIndices = NewArray<UInt32>(children);
        root->m_Blend1dData = New<anim::Blend1dDataConstant>();
        root->m_Blend1dData->m_ChildThresholdCount = (UInt32)thresholds.size();
        root->m_Blend1dData->m_ChildThresholdArray = Copy(thresholds);
        root->m_Blend2dData = New<anim::Blend2dDataConstant>();
        nodes.push_back(root);
        for (UInt32 i = 0; i < children; ++i)
        {
            // Node 0 is the root, so leaf i sits at node i + 1. Two clips give the child indices 1
            // and 2, which hold because the nodes are linked in push order.
            root->m_ChildIndices[i] = i + 1;
            anim::BlendTreeNodeConstant* leaf = New<anim::BlendTreeNodeConstant>();
            leaf->m_BlendEventID = anim::kBlendTreeNoClip;
            leaf->m_BlendEventYID = anim::kBlendTreeNoClip;
            leaf->m_ClipID = clipIDs[i];
            leaf->m_ClipIndex = anim::kBlendTreeNoClip;
            leaf->m_Duration = 1.0f;
            // A leaf has nothing to blend but still gets both records, with zero counts, so these
            // pointers are not null.
            leaf->m_Blend1dData = New<anim::Blend1dDataConstant>();
            leaf->m_Blend2dData = New<anim::Blend2dDataConstant>();
            nodes.push_back(leaf);
        }
        anim::BlendTreeConstant* tree = New<anim::BlendTreeConstant>();
        tree->m_NodeCount = (UInt32)nodes.size();
        tree->m_NodeArray = Links(nodes);
        return tree;
    }

    struct StateSettings
    {
        float speed = 1.0f;
        bool loop = true;
        bool mirror = false;
        float cycleOffset = 0.0f;
        UInt32 pathID = 0; // 0: the name id's complement
        UInt32 tagID = 0;
    };
    // trees: one per motion set (null for none).
    anim::StateConstant* State(UInt32 nameID, const std::vector<anim::BlendTreeConstant*>& trees,
                               const std::vector<anim::TransitionConstant*>& transitions, const StateSettings& settings)
    {
        // With no path id given, the complement of the name id is used, so the two ids always
        // differ: name 5 gives path 0xFFFFFFFA.
        return anim::CreateStateConstant(transitions.data(), (UInt32)transitions.size(), settings.speed, true, settings.mirror,
                                         settings.cycleOffset, trees.data(), (UInt32)trees.size(), nameID,
                                         settings.pathID != 0 ? settings.pathID : ~nameID, settings.tagID, settings.loop, m_Arena);
    }
    anim::StateConstant* State(UInt32 nameID, const std::vector<anim::BlendTreeConstant*>& trees,
                               const std::vector<anim::TransitionConstant*>& transitions = {}, float speed = 1.0f)
    {
        StateSettings settings;
        settings.speed = speed;
        return State(nameID, trees, transitions, settings);
    }

    // Call this before Machine; a length set afterwards does not reach the table already built.
    void SetClipLength(UInt32 clipID, float seconds) { m_ClipLengths[clipID] = seconds; }

    // The machine; then the leaf offsets run over its states and motion sets,
    // and the clip table gets one entry per leaf.
    anim::StateMachineConstant* Machine(const std::vector<anim::StateConstant*>& states,
                                        const std::vector<anim::TransitionConstant*>& anyStateTransitions = {},
                                        UInt32 defaultState = 0, UInt32 motionSetCount = 1)
    {
        anim::StateMachineConstant* machine = anim::CreateStateMachineConstant(
            states.data(), (UInt32)states.size(), defaultState, anyStateTransitions.data(),
            (UInt32)anyStateTransitions.size(), motionSetCount, m_Arena);
        std::vector<float> lengths;
        // Motion sets form the outer loop, so the leaves of set 0 for all states come before those
        // of set 1. If two states have 1 and 2 leaves in set 0, and the second has 1 more in set
        // 1, the offsets are 0, 1 and 3.
        for (UInt32 m = 0; m < motionSetCount; ++m)
            for (anim::StateConstant* state : states)
            {
                // A state may have fewer motion sets than the machine; it has no leaf info to fill
                // for the others.
                if (m >= state->m_MotionSetCount)
                    continue;
                anim::LeafInfoConstant& info = state->m_LeafInfoArray[m];
                // Written into the caller's state, so a state passed to two machines keeps the
                // offsets of the later one.
                info.m_IndexOffset = (UInt32)lengths.size();
                for (UInt32 j = 0; j < info.m_Count; ++j)
                {
                    auto found = m_ClipLengths.find(info.m_IDArray[j]);
                    // One entry per leaf, not per clip: a clip used by two leaves appears twice.
                    lengths.push_back(found != m_ClipLengths.end() ? found->second : 1.0f);
                }
            }
        // A further Machine call replaces this table, and a run asks for it on each step, so
        // finish stepping one machine before building the next from the same builder.
        m_Clips = New<AnimationSet>();
        m_Clips->clipCount = (UInt32)lengths.size();
        m_Clips->clips = NewArray<AnimationSetClip>(lengths.size());
        for (size_t i = 0; i < lengths.size(); ++i)
        {
            anim::ClipMuscleConstant* muscle = anim::CreateClipMuscleConstant(m_Arena);
            muscle->m_StartTime = 0.0f;
            muscle->m_StopTime = lengths[i];
            m_Clips->clips[i].muscleConstant = muscle;
        }
        return machine;
    }
    const AnimationSet* Clips() const { return m_Clips; }

    template<class T> T* New() { return NewArray<T>(1); }
    // Value-initialises the items, so plain numbers start at 0, bools at false and raw pointers at
    // null. No destructor is called for them here.
    template<class T> T* NewArray(size_t count)
    {
        if (count == 0)
            return nullptr;
        T* items = static_cast<T*>(m_Arena.Allocate(sizeof(T) * count, alignof(T)));
        for (size_t i = 0; i < count; ++i)
            new (items + i) T();
        return items;
    }

private:
    // The id must be one given to the constructor: an unknown id is found at -1, which the cast
    // would turn into a huge index.
    UInt32 Index(UInt32 id) const { return m_Layout->m_ValueArray[(UInt32)FindValueIndex(m_Layout, id)].m_Index; }
    template<class T> T* Copy(const std::vector<T>& values)
    {
        T* items = NewArray<T>(values.size());
        for (size_t i = 0; i < values.size(); ++i)
            items[i] = values[i];
        return items;
    }
    // Keeps the order of the targets, which the child indices of a tree depend on.
    template<class T> tavrin::OffsetPtr<T>* Links(const std::vector<T*>& targets)
    {
        tavrin::OffsetPtr<T>* links = NewArray<tavrin::OffsetPtr<T>>(targets.size());
        for (size_t i = 0; i < targets.size(); ++i)
            links[i] = targets[i];
        return links;
    }

    tavrin::memory::ChainedAllocator m_Arena;
    anim::ValueArrayConstant* m_Layout = nullptr;
    ValueArray* m_Values = nullptr;
    AnimationSet* m_Clips = nullptr;
    std::map<UInt32, float> m_ClipLengths;
};

// A machine's memory, workspace and output, and the input of its steps.
class MachineRun
{
public:
    MachineRun(MachineBuilder& builder, const anim::StateMachineConstant& machine, UInt32 leafCapacity = 4)
        : m_Builder(builder), m_Machine(machine)
    {
        memory = anim::CreateStateMachineMemory(machine, allocator);
        workspace = anim::CreateStateMachineWorkspace(machine, leafCapacity, allocator);
        output = anim::CreateStateMachineOutput(machine, leafCapacity, allocator);
        workspace->values = builder.Layout();
        // Motion set 0 starts at full weight and the others at 0. Tests can change the weights
        // between steps.
        motionSetWeights.assign(machine.m_MotionSetCount, 0.0f);
        if (!motionSetWeights.empty())
            motionSetWeights[0] = 1.0f;
    }
    // Runs while the allocator member still exists, and destroys the records in the reverse order
    // of their creation.
    ~MachineRun()
    {
        anim::DestroyStateMachineOutput(output, allocator);
        anim::DestroyStateMachineWorkspace(workspace, allocator);
        anim::DestroyStateMachineMemory(memory, allocator);
    }
    MachineRun(const MachineRun&) = delete;
    MachineRun& operator=(const MachineRun&) = delete;

    // The input is made anew each time, so parameters and weights changed since the last step take
    // effect in this one.
    void Step(float deltaTime)
    {
        anim::StateMachineInput input;
        input.deltaTime = deltaTime;
        input.values = m_Builder.Values();
        input.motionSetWeights = motionSetWeights.data();
        input.gotoRequest = &request;
        anim::EvaluateStateMachine(m_Machine, input, *output, *memory, *workspace, m_Builder.Clips());
    }
    // Only arms the request; nothing moves until the next Step. The request is reset first so that
    // no field of an earlier one carries over.
    void Goto(UInt32 stateID, float normalizedTime, float transitionDuration, float transitionTime)
    {
        request = anim::GotoStateRequest();
        request.stateID = stateID;
        request.normalizedTime = normalizedTime;
        request.transitionDuration = transitionDuration;
        request.transitionTime = transitionTime;
        memory->m_ActiveGotoState = true;
    }

    // Separate from the builder's arena, so its live count covers the run's records and not the
    // constants.
    CountingAllocator allocator;
    anim::StateMachineMemory* memory = nullptr;
    anim::StateMachineWorkspace* workspace = nullptr;
    anim::StateMachineOutput* output = nullptr;
    anim::GotoStateRequest request;
    std::vector<float> motionSetWeights;

private:
    MachineBuilder& m_Builder;
    const anim::StateMachineConstant& m_Machine;
};

} // namespace smtest
