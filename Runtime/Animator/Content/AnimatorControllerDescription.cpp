/*
 * Converts between an animator controller's text description and the constant the runtime plays,
 * in both directions. Compiler lays the constant out in the caller's allocator, gathering clips
 * and a table from name hashes to names beside it, and collects problems instead of stopping at
 * the first. Describer walks a validated constant and uses that table to turn hashes back into
 * names. Its answer is false when the text has no way to say something. The two must agree on the
 * order of leaves, the place of the exit time and the single motion set, or a controller no longer
 * survives the round trip.
 */
#include "Runtime/Animator/Content/AnimatorControllerDescription.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <new>
#include <string>
#include "Runtime/Animator/Evaluation/BlendTree.h"
#include "Runtime/Animator/Evaluation/ControllerRuntime.h"
#include "Runtime/Animator/Evaluation/MotionOutput.h"
#include "Runtime/Animator/Evaluation/StateMachine.h"
#include "Runtime/Core/Utilities/CRC32.h"

namespace animatorcontent
{
namespace
{
using tavrin::OffsetPtr;
using namespace tavrin::animation;

// Stands in for the source state's path when an any-state transition's identifier is hashed.
constexpr const char* kAnyStatePath = "AnyState";

// One row of a table read both ways: FindNamed goes from text to value for the build, NameOf from
// value to text for the description and the messages.
struct Named
{
    const char* name;
    UInt32 value;
};
const Named kParameterTypes[] = {{"Float", kAnimatorValueFloat},
                                 {"Int", kAnimatorValueInt},
                                 {"Bool", kAnimatorValueBool},
                                 {"Trigger", kAnimatorValueTrigger}};
// The exit time is left out on purpose: it is written as the transition's own field, so neither
// direction accepts it as a condition mode.
const Named kConditionModes[] = {{"If", kConditionIf},           {"IfNot", kConditionIfNot},
                                 {"Greater", kConditionGreater}, {"Less", kConditionLess},
                                 {"Equals", kConditionEquals},   {"NotEqual", kConditionNotEqual}};
const Named kBlendTypes[] = {{"1D", kBlendTree1D},
                             {"SimpleDirectional2D", kBlendTreeSimpleDirectional2D},
                             {"FreeformDirectional2D", kBlendTreeFreeformDirectional2D},
                             {"FreeformCartesian2D", kBlendTreeFreeformCartesian2D}};
const Named kBlendings[] = {{"Override", 0}, {"Additive", 1}};

template<size_t N> const Named* FindNamed(const Named (&table)[N], const EngineString& name)
{
    // The comparison is exact, so "float" does not find "Float". Null means unknown, and the
    // caller reports it.
    for (const Named& entry : table)
        if (name == entry.name)
            return &entry;
    return nullptr;
}

template<size_t N> const char* NameOf(const Named (&table)[N], UInt32 value)
{
    // Null for a value outside the table, which makes the describer give up on the constant.
    for (const Named& entry : table)
        if (entry.value == value)
            return entry.name;
    return nullptr;
}

// "Float, Int, Bool or Trigger"
template<size_t N> EngineString ChoiceList(const Named (&table)[N])
{
    EngineString text;
    // The first entry gets no separator, the last gets " or ", those between a comma; two entries
    // give "Override or Additive".
    for (size_t i = 0; i < N; ++i)
        text += (i == 0 ? "" : i + 1 == N ? " or " : ", ") + EngineString(table[i].name);
    return text;
}

EngineString Quoted(const EngineString& text) { return "\"" + text + "\""; }

// The CRC32 of the text's bytes, so names that differ only in case get different identifiers.
UInt32 NameID(const EngineString& text) { return CRC32Final(ComputeCRC32(CRC32Init, text.data(), text.size())); }

// The storage class of a parameter kind (bools and triggers share one).
enum StorageClass
{
    kFloatStorage,
    kIntStorage,
    kBoolStorage,
    kStorageCount
};
// Anything that is neither a float nor an int counts as bool storage, which is how a trigger comes
// to share the bools' array and numbering.
StorageClass StorageOf(UInt32 type)
{
    return type == kAnimatorValueFloat ? kFloatStorage : type == kAnimatorValueInt ? kIntStorage : kBoolStorage;
}

class Compiler
{
public:
    // Keeps references to all four arguments, so they must outlive the compiler;
    // BuildControllerFromText uses it as a temporary within one call.
    Compiler(const ControllerText& text, tavrin::memory::Allocator& allocator, BuiltController& out,
             std::vector<EngineString>& problems)
        : m_Text(text), m_Allocator(allocator), m_Out(out), m_Problems(problems)
    {
        // The blob context draws from the same allocator as the default values, so the whole
        // constant lives in one place.
        m_Memory.allocator = &allocator;
    }

    // Builds parameters first, then layer by layer with their machines, and checks the whole at
    // the end. Running out of memory ends the loops early; a mistake in the text does not, so that
    // later mistakes are found as well.
    bool Run()
    {
        // The caller's list may already hold problems, so success means that none were added, not
        // that the list is empty.
        const size_t before = m_Problems.size();
        ControllerConstant* constant = New<ControllerConstant>();
        if (constant == nullptr)
            return Finish(before);
        // Has to come before the layers: conditions and blend trees look their parameters up in
        // the map filled here.
        BuildParameters(*constant);
        UInt32 machineCount = 0;
        // Layers without a machine take no slot, so the machine array can be shorter than the
        // layer array.
        for (const LayerText& layer : m_Text.layers)
            machineCount += layer.stateMachine ? 1 : 0;
        const UInt32 layerCount = UInt32(m_Text.layers.size());
        constant->m_LayerArray = New<OffsetPtr<LayerConstant>>(layerCount);
        // An array that was not had gets the count 0, so a count never promises more records than
        // there are.
        constant->m_LayerCount = constant->m_LayerArray ? layerCount : 0;
        constant->m_StateMachineArray = New<OffsetPtr<StateMachineConstant>>(machineCount);
        constant->m_StateMachineCount = constant->m_StateMachineArray ? machineCount : 0;
        std::map<EngineString, size_t> layerNames;
        UInt32 machine = 0;
        for (size_t l = 0; l < m_Text.layers.size() && !m_Memory.failed; ++l)
        {
            const LayerText& text = m_Text.layers[l];
            const EngineString where = "layer " + (text.name.empty() ? std::to_string(l) : Quoted(text.name));
            CheckName(text.name, layerNames, l, where);
            LayerConstant* layer = New<LayerConstant>();
            if (layer == nullptr)
                break;
            constant->m_LayerArray[l] = layer;
            // Takes the number the machine will get further down, where the counter moves on. With
            // machines on the first and third of three layers, the indices are 0, none and 1.
            layer->m_StateMachineIndex = text.stateMachine ? machine : LayerConstant::kNoStateMachine;
            // A layer writes every part of a human pose.
            HumanPoseMaskSetAll(layer->m_BodyMask);
            // The layer's name identifier: the runtime reads nothing else from it, dump finds the name by it.
            layer->m_Binding = Name(text.name);
            layer->m_DefaultWeight = text.weight;
            layer->m_IKPass = text.ikPass;
            layer->m_SyncedLayerAffectsTiming = text.syncedLayerAffectsTiming;
            if (const Named* blending = FindNamed(kBlendings, text.blending))
                layer->m_LayerBlendingMode = SInt32(blending->value);
            else
                Problem(where, "unknown blending " + Quoted(text.blending) + " (" + ChoiceList(kBlendings) + ")");
            // Advances only for a layer that has a machine, in step with the index stored above
            // and the count made before the loop.
            if (text.stateMachine)
                constant->m_StateMachineArray[machine++] = BuildMachine(text.name, *text.stateMachine, where);
        }
        // The numbering and the checks follow pointers without testing them, so they run only on a
        // constant that was built without a problem.
        if (m_Problems.size() == before && !m_Memory.failed)
        {
            // The runtime's numbering; a leaf's slot is its number, so each state's first leaf must be its offset.
            AssignLeafOffsets(*constant);
            CheckLeafSlots(*constant);
            std::string why;
            // Validated last, with the final leaf numbers and the full clip count, by the same
            // check the describer relies on.
            if (!ValidateControllerConstant(*constant, UInt32(m_Out.clips.size()), why))
                Problem("", "the built constant does not validate: " + why);
        }
        m_Out.constant = constant;
        return Finish(before);
    }

private:
    // Turns the state of the build into the answer. A memory failure is reported once here,
    // however many allocations it stopped.
    bool Finish(size_t before)
    {
        if (m_Memory.failed)
            m_Problems.push_back("the constant's memory could not be had");
        if (m_Problems.size() == before)
            return true;
        // A failed build leaves an empty result, so the caller cannot pick up a half-made constant
        // or the names and clips gathered for it.
        m_Out = BuiltController();
        return false;
    }

    void CheckLeafSlots(const ControllerConstant& constant)
    {
        for (UInt32 m = 0; m < constant.m_StateMachineCount; ++m)
            for (UInt32 s = 0; s < constant.m_StateMachineArray[m]->m_StateConstantCount; ++s)
            {
                // Reading the first entry is fine for a state that plays nothing too, because
                // BuildState makes one leaf record for every state.
                const LeafInfoConstant& info = constant.m_StateMachineArray[m]->m_StateConstantArray[s]->m_LeafInfoArray[0];
                // Leaves are numbered through all machines in build order. If the first state has
                // two leaves, they are 0 and 1, and the next state's first leaf is 2, so its
                // offset must be 2 as well.
                if (info.m_Count > 0 && info.m_IDArray[0] != info.m_IndexOffset)
                    Problem("", "the leaf numbering of state machine " + std::to_string(m) + " state " +
                                    std::to_string(s) + " does not meet its clip slots");
            }
    }

    // count zero-filled records (null for 0, or when the memory cannot be had).
    template<class T> T* New(size_t count = 1) { return tavrin::BlobNewArray<T>(&m_Memory, count); }

    // Sets the pointer and its count together. For n of 0, or without memory, the pointer is null
    // and the count 0, which is why callers test the array in their loop conditions.
    template<class T> void Array(UInt32& count, OffsetPtr<T>& data, size_t n)
    {
        data = New<T>(n);
        count = data ? UInt32(n) : 0;
    }

    void Problem(const EngineString& where, const EngineString& what)
    {
        // An empty place means that the message concerns the whole controller and gets no prefix.
        m_Problems.push_back(where.empty() ? what : where + ": " + what);
    }

    // The text's identifier, kept in the name table (the empty name is 0 and not kept).
    UInt32 Name(const EngineString& text)
    {
        // Zero therefore means "no name", and the describer reads it that way for tags and
        // transition names.
        if (text.empty())
            return 0;
        const UInt32 id = NameID(text);
        m_Out.tos.emplace(id, text);
        return id;
    }

    // Requires a name that is present and not used before among its siblings. For states the map
    // also serves as the lookup from name to index; on a repeat the first index stays.
    void CheckName(const EngineString& name, std::map<EngineString, size_t>& seen, size_t index,
                   const EngineString& where)
    {
        if (name.empty())
            Problem(where, "has no name");
        else if (!seen.emplace(name, index).second)
            Problem(where, "repeats the name of an earlier one");
    }

    // Makes the parameter layout and the array of default values, and remembers each entry by name
    // for the conditions and blend trees built later.
    void BuildParameters(ControllerConstant& constant)
    {
        ValueArrayConstant* layout = New<ValueArrayConstant>();
        if (layout == nullptr)
            return;
        constant.m_Values = layout;
        Array(layout->m_Count, layout->m_ValueArray, m_Text.parameters.size());
        // One running number per storage class. Float, Int, Float, Trigger, Bool get the indices
        // 0, 0, 1, 0, 1: the second float follows the first, and the bool follows the trigger.
        UInt32 counters[kStorageCount] = {};
        std::map<EngineString, size_t> names;
        for (size_t i = 0; i < m_Text.parameters.size() && layout->m_ValueArray; ++i)
        {
            const ParameterText& text = m_Text.parameters[i];
            const EngineString where = "parameter " + (text.name.empty() ? std::to_string(i) : Quoted(text.name));
            CheckName(text.name, names, i, where);
            const Named* type = FindNamed(kParameterTypes, text.type);
            if (type == nullptr)
            {
                Problem(where, "unknown type " + Quoted(text.type) + " (" + ChoiceList(kParameterTypes) + ")");
                continue;
            }
            ValueConstant& entry = layout->m_ValueArray[i];
            entry.m_ID = Name(text.name);
            entry.m_TypeID = 0;
            entry.m_Type = type->value;
            entry.m_Index = counters[StorageOf(type->value)]++;
            // Stores a copy of the finished entry, so it must come after the index is set. A
            // repeated name keeps the first entry; the repeat has already been reported.
            m_Parameters.emplace(text.name, entry);
        }
        if (m_Memory.failed)
            return;
        // Sized from the layout, so all entries must have their type and index by now. It is made
        // even when there are no parameters.
        ValueArray* defaults = CreateValueArray(*layout, m_Allocator);
        if (defaults == nullptr)
        {
            // This allocation does not go through the blob context, so the failure has to be
            // marked there by hand for the loops and Finish to see it.
            m_Memory.Fail("its memory could not be had");
            return;
        }
        constant.m_DefaultValues = defaults;
        for (size_t i = 0; i < m_Text.parameters.size() && layout->m_ValueArray; ++i)
        {
            const ParameterText& text = m_Text.parameters[i];
            const ValueConstant& entry = layout->m_ValueArray[i];
            // The entry's index counts within its class, not among all parameters, so each class
            // writes to its own array.
            switch (StorageOf(entry.m_Type))
            {
            case kFloatStorage:
                if (entry.m_Index < defaults->floatCount)
                    defaults->floatValues[entry.m_Index] = text.floatDefault;
                break;
            case kIntStorage:
                if (entry.m_Index < defaults->intCount)
                    defaults->intValues[entry.m_Index] = text.intDefault;
                break;
            default:
                if (entry.m_Index < defaults->boolCount)
                    defaults->boolValues[entry.m_Index] = text.boolDefault;
                break;
            }
        }
    }

    // Builds a layer's state machine. All state names are collected before any state is built, so
    // a transition may go to a state that stands later in the text.
    StateMachineConstant* BuildMachine(const EngineString& layerName, const StateMachineText& text,
                                       const EngineString& where)
    {
        StateMachineConstant* machine = New<StateMachineConstant>();
        if (machine == nullptr)
            return nullptr;
        machine->m_MotionSetCount = 1;
        // Reported but not fatal here; the build goes on, so that problems in the any-state
        // transitions are still found.
        if (text.states.empty())
            Problem(where, "its state machine has no states (leave \"stateMachine\" out for a layer that plays nothing)");
        std::map<EngineString, size_t> states;
        std::vector<EngineString> stateWheres;
        for (size_t s = 0; s < text.states.size(); ++s)
        {
            const EngineString& name = text.states[s].name;
            // A nameless state is called by its number in messages, so its problems can still be
            // located.
            stateWheres.push_back(where + " state " + (name.empty() ? std::to_string(s) : Quoted(name)));
            CheckName(name, states, s, stateWheres.back());
        }
        // Left out, the index stays at the zero it was made with, so the first state is the
        // default.
        if (text.hasDefaultState)
        {
            auto found = states.find(text.defaultState);
            if (found == states.end())
                Problem(where, "the default state " + Quoted(text.defaultState) + " is not one of its states");
            else
                machine->m_DefaultState = UInt32(found->second);
        }
        Array(machine->m_StateConstantCount, machine->m_StateConstantArray, text.states.size());
        for (size_t s = 0; s < text.states.size() && machine->m_StateConstantArray; ++s)
            machine->m_StateConstantArray[s] = BuildState(layerName, text.states[s], states, text, stateWheres[s]);
        Array(machine->m_AnyStateTransitionConstantCount, machine->m_AnyStateTransitionConstantArray,
              text.anyStateTransitions.size());
        // Built against the same name map as the states' own transitions, so destinations are
        // indices into this machine only.
        for (size_t t = 0; t < text.anyStateTransitions.size() && machine->m_AnyStateTransitionConstantArray; ++t)
            machine->m_AnyStateTransitionConstantArray[t] =
                BuildTransition(text.anyStateTransitions[t], kAnyStatePath, layerName, text, states,
                                where + " any-state transition " + std::to_string(t));
        return machine;
    }

    // Fills one state: its identifiers, its transitions, and at most one blend tree. A plain clip
    // is stored as a tree with a single leaf, so both kinds of motion end in the same structure.
    StateConstant* BuildState(const EngineString& layerName, const StateText& text,
                              const std::map<EngineString, size_t>& states, const StateMachineText& machine,
                              const EngineString& where)
    {
        StateConstant* state = New<StateConstant>();
        if (state == nullptr)
            return nullptr;
        // The full path joins layer and state, as in "Base Layer.Idle". Both it and the short name
        // go into the name table.
        const EngineString path = layerName + "." + text.name;
        state->m_NameID = Name(text.name);
        state->m_PathID = Name(path);
        state->m_TagID = Name(text.tag);
        state->m_Speed = text.speed;
        state->m_CycleOffset = text.cycleOffset;
        state->m_IKOnFeet = text.ikOnFeet;
        state->m_Loop = text.loop;
        state->m_Mirror = text.mirror;
        Array(state->m_TransitionConstantCount, state->m_TransitionConstantArray, text.transitions.size());
        for (size_t t = 0; t < text.transitions.size() && state->m_TransitionConstantArray; ++t)
            state->m_TransitionConstantArray[t] = BuildTransition(text.transitions[t], path, layerName, machine, states,
                                                                  where + " transition " + std::to_string(t));

        std::vector<UInt32> leaves;
        BlendTreeConstant* tree = nullptr;
        if (text.hasMotion && text.blendTree)
            Problem(where, "gives both \"motion\" and \"blendTree\"");
        else if (text.blendTree)
            tree = BuildTree(nullptr, text.blendTree.get(), PPtr<AnimationClip>(), leaves, where + " blend tree");
        else if (text.hasMotion && text.motion.GetInstanceID() != 0)
            tree = BuildTree(nullptr, nullptr, text.motion, leaves, where);
        // One motion set: the state's own.
        state->m_MotionSetCount = 1;
        // One entry per motion set. Both records are made even for a state without motion, so they
        // can be read at index 0 without a test.
        state->m_BlendTreeConstantIndexArray = New<SInt32>(1);
        state->m_LeafInfoArray = New<LeafInfoConstant>(1);
        // Without memory the state is returned unfinished; the context has noted the failure, and
        // Finish throws the build away.
        if (state->m_BlendTreeConstantIndexArray.IsNull() || state->m_LeafInfoArray.IsNull())
            return state;
        // -1 says that the state has no tree; 0 is the only other value, since there is one motion
        // set. The describer accepts nothing else.
        state->m_BlendTreeConstantIndexArray[0] = tree != nullptr ? 0 : -1;
        LeafInfoConstant& info = state->m_LeafInfoArray[0];
        // The state's leaves in the order BuildTree numbered them; they follow one another because
        // one state is finished before the next is begun.
        Array(info.m_Count, info.m_IDArray, leaves.size());
        for (size_t k = 0; k < leaves.size() && info.m_IDArray; ++k)
            info.m_IDArray[k] = leaves[k];
        if (tree != nullptr)
        {
            Array(state->m_BlendTreeConstantCount, state->m_BlendTreeConstantArray, 1);
            if (state->m_BlendTreeConstantArray)
                state->m_BlendTreeConstantArray[0] = tree;
        }
        return state;
    }

    // A tree breadth first (every node after its parent, a node's children side by side). A clip state is a
    // tree of one leaf (root null, clip given).
    BlendTreeConstant* BuildTree(const BlendChildText* rootChild, const BlendTreeText* root, PPtr<AnimationClip> clip,
                                 std::vector<UInt32>& leaves, const EngineString& where)
    {
        struct Item
        {
            const BlendTreeText* tree; // an inner node, else a leaf
            const BlendChildText* child; // its place in its parent (null for the root)
            PPtr<AnimationClip> clip;
            EngineString where;
        };
        std::vector<Item> items;
        items.push_back({root, rootChild, clip, where});
        std::vector<BlendTreeNodeConstant*> nodes;
        for (size_t i = 0; i < items.size() && !m_Memory.failed; ++i)
        {
            // A copy, because the callback below appends to the list, and growing it would leave a
            // reference pointing at freed memory.
            const Item item = items[i];
            BlendTreeNodeConstant* node = New<BlendTreeNodeConstant>();
            if (node == nullptr)
                break;
            nodes.push_back(node);
            // Made for leaves as well; an inner node fills the one its type calls for, and the
            // other stays zero.
            node->m_Blend1dData = New<Blend1dDataConstant>();
            node->m_Blend2dData = New<Blend2dDataConstant>();
            // The child's time scale is stored as the node's duration. A root has no parent entry
            // and gets 1, 0 and no mirroring, the values by which the describer knows a plain clip
            // state.
            node->m_Duration = item.child != nullptr ? item.child->timeScale : 1.0f;
            node->m_CycleOffset = item.child != nullptr ? item.child->cycleOffset : 0.0f;
            node->m_Mirror = item.child != nullptr && item.child->mirror;
            if (item.tree == nullptr)
            {
                // A leaf's number is its place in the controller's clip list. Two leaves that play
                // the same clip get two entries, so clips are never shared between leaves.
                const UInt32 leaf = UInt32(m_Out.clips.size());
                node->m_BlendEventID = BlendTreeNodeConstant::kNoClip;
                node->m_BlendEventYID = BlendTreeNodeConstant::kNoClip;
                // Clip identifier and clip index carry the same number; for inner nodes both are
                // kNoClip, which is how the two kinds are told apart.
                node->m_ClipID = leaf;
                node->m_ClipIndex = leaf;
                m_Out.clips.push_back(item.clip);
                leaves.push_back(leaf);
                continue;
            }
            node->m_ClipID = BlendTreeNodeConstant::kNoClip;
            node->m_ClipIndex = BlendTreeNodeConstant::kNoClip;
            // Called for each child in stored order, with c as its place in the text. For a sorted
            // 1D tree the two can differ, and messages should name the place the author wrote.
            BuildInnerNode(*item.tree, *node, item.where, [&](const BlendChildText& child, size_t c) {
                const EngineString childWhere = item.where + " child " + std::to_string(c);
                if (child.hasMotion && child.blendTree)
                    Problem(childWhere, "gives both \"motion\" and \"blendTree\"");
                else if (!child.hasMotion && !child.blendTree)
                    Problem(childWhere, "gives neither \"motion\" nor \"blendTree\"");
                else if (child.hasMotion && child.motion.GetInstanceID() == 0)
                    Problem(childWhere, "plays a null clip");
                // The child's node does not exist yet, but its number is known: it will be built
                // when the loop reaches this position. A root with three children gives 1, 2 and
                // 3.
                const UInt32 index = UInt32(items.size());
                // A null tree makes the item a leaf. One that gives neither motion nor tree goes
                // in too, which keeps the indices in step; its problem is already noted.
                items.push_back({child.blendTree.get(), &child, child.motion, childWhere + " blend tree"});
                return index;
            });
        }
        BlendTreeConstant* tree = New<BlendTreeConstant>();
        if (tree == nullptr)
            return nullptr;
        Array(tree->m_NodeCount, tree->m_NodeArray, nodes.size());
        for (size_t i = 0; i < nodes.size() && tree->m_NodeArray; ++i)
            tree->m_NodeArray[i] = nodes[i];
        return tree;
    }

    // A blend parameter: a Float parameter's identifier.
    UInt32 BlendParameter(const EngineString& name, const char* key, const EngineString& where)
    {
        auto found = m_Parameters.find(name);
        if (found == m_Parameters.end())
            Problem(where, Quoted(key) + " names an unknown parameter " + Quoted(name));
        else if (found->second.m_Type != kAnimatorValueFloat)
            Problem(where, Quoted(key) + " names " + Quoted(name) + ", which is not a Float parameter");
        else
            return found->second.m_ID;
        return 0;
    }

    template<class AddChild>
    void BuildInnerNode(const BlendTreeText& text, BlendTreeNodeConstant& node, const EngineString& where,
                        AddChild addChild)
    {
        const Named* type = FindNamed(kBlendTypes, text.type);
        if (type == nullptr)
        {
            Problem(where, "unknown type " + Quoted(text.type) + " (" + ChoiceList(kBlendTypes) + ")");
            // Without a type nothing else can be laid out, so this node's children are not looked
            // at and their problems do not show yet.
            return;
        }
        node.m_BlendType = type->value;
        node.m_BlendEventID = BlendParameter(text.parameter, "parameter", where);
        // kNoClip also marks the unused second parameter of a 1D tree.
        node.m_BlendEventYID = text.IsTwoDimensional() ? BlendParameter(text.parameterY, "parameterY", where) : BlendTreeNodeConstant::kNoClip;
        const size_t n = text.children.size();
        for (size_t c = 0; c < n; ++c)
        {
            const BlendChildText& child = text.children[c];
            if (text.IsTwoDimensional() ? !std::isfinite(child.position.x) || !std::isfinite(child.position.y)
                                        : !std::isfinite(child.threshold))
                Problem(where + " child " + std::to_string(c),
                        text.IsTwoDimensional() ? "its position is not finite" : "its threshold is not finite");
        }
        // A 1D tree's children by threshold; ties keep their order.
        std::vector<size_t> order(n);
        for (size_t c = 0; c < n; ++c)
            order[c] = c;
        if (!text.IsTwoDimensional())
            std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
                return text.children[a].threshold < text.children[b].threshold;
            });
        Array(node.m_ChildCount, node.m_ChildIndices, n);
        // The k-th child index and the k-th threshold below both go through the same order, so
        // each threshold stays with its child.
        for (size_t k = 0; k < n && node.m_ChildIndices; ++k)
            node.m_ChildIndices[k] = addChild(text.children[order[k]], order[k]);
        if (!text.IsTwoDimensional())
        {
            if (Blend1dDataConstant* data = node.m_Blend1dData.Get())
            {
                Array(data->m_ChildThresholdCount, data->m_ChildThresholdArray, n);
                for (size_t k = 0; k < n && data->m_ChildThresholdArray; ++k)
                    data->m_ChildThresholdArray[k] = text.children[order[k]].threshold;
            }
            return;
        }
        Blend2dDataConstant* data = node.m_Blend2dData.Get();
        if (data == nullptr)
            return;
        Array(data->m_ChildPositionCount, data->m_ChildPositionArray, n);
        Array(data->m_ChildMagnitudeCount, data->m_ChildMagnitudeArray, n);
        // Magnitudes count only for the freeform types; for the simple directional type they are
        // taken from the positions, whatever the text says.
        if (text.IsFreeform() && text.hasMagnitudes && text.magnitudes.size() != n)
            Problem(where, "\"magnitudes\" holds " + std::to_string(text.magnitudes.size()) + " entries, not one per child (" +
                               std::to_string(n) + ")");
        for (size_t c = 0; c < n && data->m_ChildPositionArray && data->m_ChildMagnitudeArray; ++c)
        {
            data->m_ChildPositionArray[c] = text.children[c].position;
            // Without a given magnitude it is the length of the position, so (3, 4) gives 5. The
            // size test keeps a list that is too short from being read past its end.
            data->m_ChildMagnitudeArray[c] = text.IsFreeform() && text.hasMagnitudes && c < text.magnitudes.size()
                                                 ? text.magnitudes[c] : Magnitude(text.children[c].position);
        }
        if (!text.IsFreeform())
            return;
        // Left out, the pair data is what the runtime's weights need and every other child is a neighbour.
        std::vector<Vector2f> pairVectors = text.pairVectors;
        std::vector<float> pairAvgMagInv = text.pairAvgMagInv;
        std::vector<std::vector<UInt32>> neighbors = text.neighbors;
        // Both tables come from one computation, so it runs when either is missing, but only the
        // missing one is replaced; a table given in the text is kept as written.
        if (!text.hasPairVectors || !text.hasPairAvgMagInv)
        {
            // One entry for each ordered pair, so three children need nine.
            std::vector<Vector2f> positions(n), madeVectors(n * n);
            // The magnitudes are only room the computation asks for; the stored ones were chosen
            // above.
            std::vector<float> magnitudes(n), madeInverses(n * n);
            for (size_t c = 0; c < n; ++c)
                positions[c] = text.children[c].position;
            ComputeBlend2dPairData(type->value, positions.data(), UInt32(n), magnitudes.data(), madeVectors.data(),
                                   madeInverses.data());
            if (!text.hasPairVectors)
                pairVectors = madeVectors;
            if (!text.hasPairAvgMagInv)
                pairAvgMagInv = madeInverses;
        }
        if (!text.hasNeighbors)
        {
            // With three children the lists are {1, 2}, {0, 2} and {0, 1}.
            neighbors.assign(n, {});
            for (size_t c = 0; c < n; ++c)
                for (size_t j = 0; j < n; ++j)
                    if (j != c)
                        neighbors[c].push_back(UInt32(j));
        }
        // Tables made here always fit, so this catches those given in the text. The arrays are
        // still copied at the size they have, which keeps every loop below within bounds.
        if (pairVectors.size() != n * n || pairAvgMagInv.size() != n * n)
            Problem(where, "\"pairVectors\" and \"pairAvgMagInv\" need " + std::to_string(n * n) +
                               " entries each (one per pair of children), not " + std::to_string(pairVectors.size()) +
                               " and " + std::to_string(pairAvgMagInv.size()));
        if (neighbors.size() != n)
            Problem(where, "\"neighbors\" needs one list per child (" + std::to_string(n) + "), not " +
                               std::to_string(neighbors.size()));
        Array(data->m_ChildPairVectorCount, data->m_ChildPairVectorArray, pairVectors.size());
        for (size_t i = 0; i < pairVectors.size() && data->m_ChildPairVectorArray; ++i)
            data->m_ChildPairVectorArray[i] = pairVectors[i];
        Array(data->m_ChildPairAvgMagInvCount, data->m_ChildPairAvgMagInvArray, pairAvgMagInv.size());
        for (size_t i = 0; i < pairAvgMagInv.size() && data->m_ChildPairAvgMagInvArray; ++i)
            data->m_ChildPairAvgMagInvArray[i] = pairAvgMagInv[i];
        Array(data->m_ChildNeighborListCount, data->m_ChildNeighborListArray, neighbors.size());
        for (size_t c = 0; c < neighbors.size() && data->m_ChildNeighborListArray; ++c)
        {
            MotionNeighborList& list = data->m_ChildNeighborListArray[c];
            Array(list.m_NeighborCount, list.m_NeighborArray, neighbors[c].size());
            for (size_t j = 0; j < neighbors[c].size() && list.m_NeighborArray; ++j)
            {
                // An index equal to the child count is already too large: with three children, 2
                // is the last good one.
                if (neighbors[c][j] >= n)
                    Problem(where, "neighbour " + std::to_string(neighbors[c][j]) + " of child " + std::to_string(c) +
                                       " is not a child");
                list.m_NeighborArray[j] = neighbors[c][j];
            }
        }
    }

    // Fills one transition with its destination, timing and conditions. Used for states and for
    // any-state alike; only the source path and the place named in messages differ.
    TransitionConstant* BuildTransition(const TransitionText& text, const EngineString& sourcePath,
                                        const EngineString& layerName, const StateMachineText& machine,
                                        const std::map<EngineString, size_t>& states, const EngineString& where)
    {
        TransitionConstant* transition = New<TransitionConstant>();
        if (transition == nullptr)
            return nullptr;
        auto destination = states.find(text.to);
        if (destination == states.end())
            Problem(where, "goes to an unknown state " + Quoted(text.to));
        else
            transition->m_DestinationState = UInt32(destination->second);
        // A hash of text such as "Base Layer.Idle -> Base Layer.Move". It is not put in the name
        // table, because the describer derives it again from the states instead of looking it up.
        transition->m_ID = NameID(sourcePath + " -> " + layerName + "." + text.to);
        transition->m_UserID = Name(text.name);
        transition->m_TransitionDuration = text.duration;
        transition->m_TransitionOffset = text.offset;
        transition->m_Atomic = text.atomic;
        transition->m_CanTransitionToSelf = text.canTransitionToSelf;
        // An exit time takes the first slot and moves the others up by one: with two conditions
        // there are three slots, the exit time in 0 and the conditions in 1 and 2.
        const size_t exitTimes = text.hasExitTime ? 1 : 0;
        Array(transition->m_ConditionConstantCount, transition->m_ConditionConstantArray,
              text.conditions.size() + exitTimes);
        // Also true for a transition with neither an exit time nor conditions, which is then
        // complete as it stands.
        if (transition->m_ConditionConstantArray.IsNull())
            return transition;
        if (text.hasExitTime)
        {
            ConditionConstant* exit = New<ConditionConstant>();
            if (exit == nullptr)
                return transition;
            exit->m_ConditionMode = kConditionExitTime;
            exit->m_ExitTime = text.exitTime;
            transition->m_ConditionConstantArray[0] = exit;
        }
        for (size_t c = 0; c < text.conditions.size(); ++c)
        {
            const ConditionText& source = text.conditions[c];
            ConditionConstant* condition = New<ConditionConstant>();
            if (condition == nullptr)
                return transition;
            transition->m_ConditionConstantArray[c + exitTimes] = condition;
            const EngineString conditionWhere = where + " condition " + std::to_string(c);
            const Named* mode = FindNamed(kConditionModes, source.mode);
            auto parameter = m_Parameters.find(source.parameter);
            // Only the first fault of a condition is reported, because each test needs what the
            // one before it established: a mode, a parameter, and then that the two fit together.
            if (mode == nullptr)
                Problem(conditionWhere, "unknown mode " + Quoted(source.mode) + " (" + ChoiceList(kConditionModes) +
                                            "; an exit time is the transition's \"exitTime\")");
            else if (parameter == m_Parameters.end())
                Problem(conditionWhere, "tests an unknown parameter " + Quoted(source.parameter));
            else if (!ConditionModeAcceptsValueType(mode->value, parameter->second.m_Type))
                Problem(conditionWhere, "mode " + source.mode + " cannot test the " +
                                            NameOf(kParameterTypes, parameter->second.m_Type) + " parameter " +
                                            Quoted(source.parameter));
            // What was found is stored even if something was reported; the build is refused in
            // that case, so the mixture is not used.
            if (mode != nullptr)
                condition->m_ConditionMode = mode->value;
            if (parameter != m_Parameters.end())
                condition->m_EventID = parameter->second.m_ID;
            condition->m_EventThreshold = source.threshold;
        }
        return transition;
    }

    // The text is read in place and not copied.
    const ControllerText& m_Text;
    tavrin::memory::Allocator& m_Allocator;
    BuiltController& m_Out;
    std::vector<EngineString>& m_Problems;
    // Finished layout entries by parameter name, giving the conditions and blend trees the
    // identifier and the type.
    std::map<EngineString, ValueConstant> m_Parameters;
    tavrin::BlobTransferContext m_Memory; // failed: the constant's memory could not be had
};

// ---- describing a constant ----

class Describer
{
public:
    // Keeps a reference, so the controller must outlive the walk. An object serves one run only,
    // because the leaf count and the parameter names are gathered as it goes.
    explicit Describer(const AnimatorController& controller) : m_Controller(controller) {}

    // Writes the description into out, or returns false when the text cannot express the constant.
    // After false, out may be partly filled and must not be used.
    bool Run(ControllerText& out)
    {
        // The getter is not const; the walk only reads through the pointer it gives.
        const ControllerConstant* constant =
            const_cast<AnimatorController&>(m_Controller).GetControllerConstant();
        // Only a constant whose arrays and indices hold is walked (the one check the loader makes).
        std::string why;
        // Many arrays below are indexed without a test of their own and rest on this validation,
        // so it must stay ahead of everything else.
        if (constant == nullptr || !ValidateControllerConstant(*constant, UInt32(m_Controller.GetClips().size()), why))
            return false;
        out = ControllerText();
        out.name = m_Controller.GetName();
        // Comes before the layers, since transitions and blend trees turn parameter identifiers
        // into names through the map filled here.
        if (!DescribeParameters(*constant, out))
            return false;
        // In the text a machine belongs to one layer, so a second layer that plays the same one
        // cannot be written down and ends the description.
        std::vector<bool> machineUsed(constant->m_StateMachineCount, false);
        for (UInt32 l = 0; l < constant->m_LayerCount; ++l)
        {
            const LayerConstant* layer = constant->m_LayerArray[l].Get();
            // The text has no key for another motion set or for a skeleton mask, so a layer that
            // uses either is refused instead of losing it silently.
            if (layer == nullptr || layer->m_StateMachineMotionSetIndex != 0 ||
                (layer->m_SkeletonMask && layer->m_SkeletonMask->m_Count != 0))
                return false;
            LayerText text;
            // The binding is a hash; without an entry in the name table the layer's name is lost,
            // and no description is possible.
            if (!Text(layer->m_Binding, text.name))
                return false;
            text.weight = layer->m_DefaultWeight;
            text.ikPass = layer->m_IKPass;
            text.syncedLayerAffectsTiming = layer->m_SyncedLayerAffectsTiming;
            const char* blending = NameOf(kBlendings, UInt32(layer->m_LayerBlendingMode));
            if (blending == nullptr)
                return false;
            text.blending = blending;
            if (layer->m_StateMachineIndex != LayerConstant::kNoStateMachine)
            {
                const UInt32 index = layer->m_StateMachineIndex;
                if (index >= constant->m_StateMachineCount || machineUsed[index])
                    return false;
                machineUsed[index] = true;
                text.stateMachine = std::make_unique<StateMachineText>();
                if (!DescribeMachine(constant->m_StateMachineArray[index].Get(), *text.stateMachine))
                    return false;
            }
            out.layers.push_back(std::move(text));
        }
        // Every machine played by one layer, every clip entry a leaf of its own.
        return std::find(machineUsed.begin(), machineUsed.end(), false) == machineUsed.end() &&
               m_Leaves == m_Controller.GetClips().size();
    }

private:
    // Turns a hash back into its text by the controller's name table; false when the table does
    // not hold it.
    bool Text(UInt32 id, EngineString& text) const
    {
        const AnimatorController::TOSMap& tos = m_Controller.GetTOS();
        auto found = tos.find(id);
        if (found == tos.end())
            return false;
        text = found->second;
        return true;
    }

    bool DescribeParameters(const ControllerConstant& constant, ControllerText& out)
    {
        const ValueArrayConstant* layout = constant.m_Values.Get();
        const ValueArray* defaults = constant.m_DefaultValues.Get();
        const UInt32 count = layout != nullptr ? layout->m_Count : 0;
        for (UInt32 i = 0; i < count; ++i)
        {
            const ValueConstant& entry = layout->m_ValueArray[i];
            ParameterText text;
            const char* type = NameOf(kParameterTypes, entry.m_Type);
            // The defaults are needed for any parameter at all; a controller without parameters
            // passes without them, since the loop does not run.
            if (type == nullptr || !Text(entry.m_ID, text.name) || defaults == nullptr)
                return false;
            text.type = type;
            switch (StorageOf(entry.m_Type))
            {
            case kFloatStorage:
                if (entry.m_Index >= defaults->floatCount)
                    return false;
                text.floatDefault = defaults->floatValues[entry.m_Index];
                break;
            case kIntStorage:
                if (entry.m_Index >= defaults->intCount)
                    return false;
                text.intDefault = defaults->intValues[entry.m_Index];
                break;
            default:
                if (entry.m_Index >= defaults->boolCount)
                    return false;
                text.boolDefault = defaults->boolValues[entry.m_Index];
                break;
            }
            // Lets blend trees and conditions find the parameter by identifier.
            m_ParameterNames[entry.m_ID] = text.name;
            out.parameters.push_back(std::move(text));
        }
        return true;
    }

    bool DescribeMachine(const StateMachineConstant* machine, StateMachineText& out)
    {
        if (machine == nullptr || machine->m_MotionSetCount != 1)
            return false;
        // Set before the states are walked, because DescribeTransition reads destination names
        // from this machine.
        m_States = machine;
        for (UInt32 s = 0; s < machine->m_StateConstantCount; ++s)
        {
            StateText text;
            if (!DescribeState(machine->m_StateConstantArray[s].Get(), text))
                return false;
            out.states.push_back(std::move(text));
        }
        if (machine->m_StateConstantCount > 0)
        {
            if (machine->m_DefaultState >= machine->m_StateConstantCount)
                return false;
            // Written out even when it is the first state, which the build would choose without
            // it.
            out.hasDefaultState = true;
            // One text was added per state in the same order, so the constant's index fits the
            // list. This is why the default is resolved after the loop.
            out.defaultState = out.states[machine->m_DefaultState].name;
        }
        for (UInt32 t = 0; t < machine->m_AnyStateTransitionConstantCount; ++t)
        {
            TransitionText text;
            if (!DescribeTransition(machine->m_AnyStateTransitionConstantArray[t].Get(), text))
                return false;
            out.anyStateTransitions.push_back(std::move(text));
        }
        return true;
    }

    bool DescribeState(const StateConstant* state, StateText& out)
    {
        // A tag of 0 means none and is left empty; any other must be in the name table. The
        // state's own name is required.
        if (state == nullptr || state->m_MotionSetCount != 1 || !Text(state->m_NameID, out.name) ||
            (state->m_TagID != 0 && !Text(state->m_TagID, out.tag)))
            return false;
        out.speed = state->m_Speed;
        out.cycleOffset = state->m_CycleOffset;
        out.mirror = state->m_Mirror;
        out.ikOnFeet = state->m_IKOnFeet;
        out.loop = state->m_Loop;
        for (UInt32 t = 0; t < state->m_TransitionConstantCount; ++t)
        {
            TransitionText text;
            if (!DescribeTransition(state->m_TransitionConstantArray[t].Get(), text))
                return false;
            out.transitions.push_back(std::move(text));
        }
        // -1 is the state without motion and must come with no trees; otherwise only index 0 with
        // exactly one tree matches what the build makes.
        const SInt32 treeIndex = state->m_BlendTreeConstantIndexArray[0];
        if (treeIndex < 0)
            return state->m_BlendTreeConstantCount == 0;
        if (treeIndex != 0 || state->m_BlendTreeConstantCount != 1)
            return false;
        const BlendTreeConstant* tree = state->m_BlendTreeConstantArray[0].Get();
        if (tree == nullptr || tree->m_NodeCount == 0)
            return false;
        const BlendTreeNodeConstant* root = tree->m_NodeArray[0].Get();
        // A lone leaf with a time scale of 1, no offset and no mirroring is what the build makes
        // of a plain "motion". A lone leaf with other values goes to DescribeTree, which refuses
        // it, since the text cannot say it.
        if (root != nullptr && root->m_ClipID != BlendTreeNodeConstant::kNoClip && root->m_Duration == 1.0f && root->m_CycleOffset == 0.0f &&
            !root->m_Mirror && tree->m_NodeCount == 1)
        {
            out.hasMotion = true;
            return Clip(root->m_ClipID, out.motion);
        }
        out.blendTree = std::make_unique<BlendTreeText>();
        return DescribeTree(*tree, 0, *out.blendTree);
    }

    // Takes the next clip entry for a leaf. The number must equal the count so far, because a
    // rebuild hands numbers out in this same order; a leaf 3 met when two were seen is refused.
    bool Clip(UInt32 leaf, PPtr<AnimationClip>& clip)
    {
        const auto& clips = m_Controller.GetClips();
        // Leaves come in leaf order, each with its own clip entry.
        if (leaf != m_Leaves || leaf >= clips.size())
            return false;
        clip = clips[leaf];
        ++m_Leaves;
        return true;
    }

    bool DescribeTree(const BlendTreeConstant& tree, UInt32 nodeIndex, BlendTreeText& out)
    {
        // Breadth first, as the build lays them out: the leaves of one level before the next's.
        std::vector<std::pair<UInt32, BlendTreeText*>> inner{{nodeIndex, &out}};
        // Walked by index, since the list grows inside the loop. Say a root has leaf A, tree B
        // with leaves C and D, and leaf E: the build numbers A 0, E 1, C 2, D 3, and this loop
        // meets them in that order.
        for (size_t i = 0; i < inner.size(); ++i)
        {
            const BlendTreeNodeConstant* node = inner[i].first < tree.m_NodeCount ? tree.m_NodeArray[inner[i].first].Get() : nullptr;
            // Only inner nodes belong in this list; a clip node here can only be the root, which
            // the text cannot give its own time scale, offset or mirroring.
            if (node == nullptr || node->m_ClipID != BlendTreeNodeConstant::kNoClip)
                return false;
            // The description itself lies outside the list, so this reference stays good when the
            // list grows further down.
            BlendTreeText& text = *inner[i].second;
            const char* type = NameOf(kBlendTypes, node->m_BlendType);
            if (type == nullptr || !ParameterName(node->m_BlendEventID, text.parameter))
                return false;
            text.type = type;
            if (text.IsTwoDimensional() && !ParameterName(node->m_BlendEventYID, text.parameterY))
                return false;
            const UInt32 n = node->m_ChildCount;
            const Blend1dDataConstant* data1 = node->m_Blend1dData.Get();
            const Blend2dDataConstant* data2 = node->m_Blend2dData.Get();
            // The per-child array must have one entry for each child, since the loop below reads
            // it by child index.
            if (!text.IsTwoDimensional() ? (data1 == nullptr || data1->m_ChildThresholdCount != n)
                                         : (data2 == nullptr || data2->m_ChildPositionCount != n))
                return false;
            for (UInt32 c = 0; c < n; ++c)
            {
                const UInt32 childIndex = node->m_ChildIndices[c];
                const BlendTreeNodeConstant* child = childIndex < tree.m_NodeCount ? tree.m_NodeArray[childIndex].Get() : nullptr;
                if (child == nullptr)
                    return false;
                BlendChildText entry;
                entry.twoDimensional = text.IsTwoDimensional();
                if (entry.twoDimensional)
                    entry.position = data2->m_ChildPositionArray[c];
                else
                    entry.threshold = data1->m_ChildThresholdArray[c];
                // The reverse of BuildTree: the node's duration goes back to the child entry as
                // its time scale.
                entry.timeScale = child->m_Duration;
                entry.cycleOffset = child->m_CycleOffset;
                entry.mirror = child->m_Mirror;
                if (child->m_ClipID != BlendTreeNodeConstant::kNoClip)
                {
                    entry.hasMotion = true;
                    if (!Clip(child->m_ClipID, entry.motion))
                        return false;
                }
                else
                    entry.blendTree = std::make_unique<BlendTreeText>();
                text.children.push_back(std::move(entry));
            }
            for (UInt32 c = 0; c < n; ++c)
                if (text.children[c].blendTree)
                    inner.push_back({node->m_ChildIndices[c], text.children[c].blendTree.get()});
            // The stored tables are written out in full, so a rebuild copies these numbers instead
            // of computing them again and cannot differ in a last digit. The simple directional
            // type has no such tables in its text.
            if (text.IsFreeform())
            {
                text.hasMagnitudes = text.hasPairVectors = text.hasPairAvgMagInv = text.hasNeighbors = true;
                text.magnitudes.assign(data2->m_ChildMagnitudeArray.Get(), data2->m_ChildMagnitudeArray.Get() + data2->m_ChildMagnitudeCount);
                text.pairVectors.assign(data2->m_ChildPairVectorArray.Get(),
                                        data2->m_ChildPairVectorArray.Get() + data2->m_ChildPairVectorCount);
                text.pairAvgMagInv.assign(data2->m_ChildPairAvgMagInvArray.Get(),
                                          data2->m_ChildPairAvgMagInvArray.Get() + data2->m_ChildPairAvgMagInvCount);
                for (UInt32 c = 0; c < data2->m_ChildNeighborListCount; ++c)
                {
                    const MotionNeighborList& list = data2->m_ChildNeighborListArray[c];
                    text.neighbors.emplace_back(list.m_NeighborArray.Get(), list.m_NeighborArray.Get() + list.m_NeighborCount);
                }
            }
        }
        return true;
    }

    // Finds only identifiers that belong to a parameter, unlike Text, which would accept the hash
    // of any known name.
    bool ParameterName(UInt32 id, EngineString& name) const
    {
        auto found = m_ParameterNames.find(id);
        if (found == m_ParameterNames.end())
            return false;
        name = found->second;
        return true;
    }

    bool DescribeTransition(const TransitionConstant* transition, TransitionText& out)
    {
        // The destination is an index into the machine being walked, so it is checked against that
        // machine's state count before it is read.
        if (transition == nullptr || m_States == nullptr || transition->m_DestinationState >= m_States->m_StateConstantCount)
            return false;
        const StateConstant* destination = m_States->m_StateConstantArray[transition->m_DestinationState].Get();
        // The text names the destination by its short name, the key under which the build looks it
        // up. A transition name is optional, with 0 for none.
        if (destination == nullptr || !Text(destination->m_NameID, out.to) ||
            (transition->m_UserID != 0 && !Text(transition->m_UserID, out.name)))
            return false;
        out.duration = transition->m_TransitionDuration;
        out.offset = transition->m_TransitionOffset;
        out.atomic = transition->m_Atomic;
        out.canTransitionToSelf = transition->m_CanTransitionToSelf;
        for (UInt32 c = 0; c < transition->m_ConditionConstantCount; ++c)
        {
            const ConditionConstant* condition = transition->m_ConditionConstantArray[c].Get();
            if (condition == nullptr)
                return false;
            // Accepted in the first slot only, where the build puts it. Anywhere else it falls
            // through to the mode table, is not found there, and the description is refused.
            if (condition->m_ConditionMode == kConditionExitTime && c == 0)
            {
                out.hasExitTime = true;
                out.exitTime = condition->m_ExitTime;
                continue;
            }
            ConditionText text;
            const char* mode = NameOf(kConditionModes, condition->m_ConditionMode);
            // The parameter must be known for every remaining condition, because the build refuses
            // one without it.
            if (mode == nullptr || !ParameterName(condition->m_EventID, text.parameter))
                return false;
            text.mode = mode;
            text.threshold = condition->m_EventThreshold;
            out.conditions.push_back(std::move(text));
        }
        return true;
    }

    const AnimatorController& m_Controller;
    // Filled by DescribeParameters, by identifier.
    std::map<UInt32, EngineString> m_ParameterNames;
    // The machine being walked; it changes with each layer that has one.
    const StateMachineConstant* m_States = nullptr;
    // Leaves seen so far in all machines, and so the number the next one must carry.
    size_t m_Leaves = 0;
};

} // namespace

bool BuildControllerFromText(const ControllerText& text, tavrin::memory::Allocator& allocator, BuiltController& out,
                             std::vector<EngineString>& problems)
{
    // Clears what the caller's result held before, so names and clips of an earlier build do not
    // mix with this one.
    out = BuiltController();
    return Compiler(text, allocator, out, problems).Run();
}

bool DescribeController(const AnimatorController& controller, ControllerText& out)
{
    // A fresh describer for each call starts with no leaves counted and no names known.
    return Describer(controller).Run(out);
}

} // namespace animatorcontent
