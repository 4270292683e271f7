/*
 * Creates the controller blob's root, checks a loaded blob before its indices are followed, and
 * sizes the leaf buffers. The check walks from the top-level arrays through parameters, state
 * machines, states and blend trees to the layers, and stops at the first failure with a message.
 * Each step relies on what earlier steps proved, so their order matters. ComputeLeafCapacity
 * follows the same links without checking them, so it belongs after a successful validation. The
 * renames have to be registered before older data is read.
 */
#include "Runtime/Animator/Evaluation/ControllerConstant.h"
#include <algorithm>
#include <type_traits>
#include <vector>
#include "Runtime/Animator/Evaluation/BlendTree.h"
#include "Runtime/Animator/Evaluation/StateMachine.h"
#include "Runtime/Animator/Evaluation/ValueArrayOps.h"
#include "Runtime/Core/Utilities/StringUtilities.h"
#include "Runtime/Serialize/TypeNameRegistry.h"

namespace tavrin::animation
{

// Giving one of these records a member that manages its own memory, such as a std::string, stops
// the build here.
static_assert(std::is_trivially_copyable_v<StateConstant> && std::is_trivially_destructible_v<StateConstant> &&
                  std::is_trivially_copyable_v<BlendTreeNodeConstant> &&
                  std::is_trivially_copyable_v<ControllerConstant>,
              "blob records are plain data, copied and freed as bytes");

// The context merely carries the allocator into BlobNewArray and ends with this call, while the
// record stays in the allocator's memory.
ControllerConstant* CreateControllerConstant(memory::Allocator& allocator)
{
    BlobTransferContext context;
    context.allocator = &allocator;
    return BlobNewArray<ControllerConstant>(&context, 1);
}

namespace
{
// The first failure wins; every check says which record it looked at.
class Checker
{
public:
    // Holds references to the controller and to why, so both have to outlive the checker.
    Checker(const ControllerConstant& controller, UInt32 clipCount, std::string& why)
        : m_Controller(controller), m_ClipCount(clipCount), m_Why(why)
    {
    }

    // The order carries the proof: the layer and machine pointers are tested before the loops
    // dereference them, and the parameter layout before transitions look parameters up in it.
    // Clearing why first leaves it empty on success.
    bool Run()
    {
        m_Why.clear();
        if (!Array(m_Controller.m_LayerCount, m_Controller.m_LayerArray, "the layer array") ||
            !Array(m_Controller.m_StateMachineCount, m_Controller.m_StateMachineArray, "the state machine array"))
            return false;
        if (!CheckValues())
            return false;
        for (UInt32 i = 0; i < m_Controller.m_StateMachineCount; ++i)
            if (!CheckStateMachine(i, *m_Controller.m_StateMachineArray[i]))
                return false;
        for (UInt32 i = 0; i < m_Controller.m_LayerCount; ++i)
            if (!CheckLayer(i, *m_Controller.m_LayerArray[i]))
                return false;
        return true;
    }

private:
    // Returns false so that a check can report and leave in one return statement.
    bool Fail(const std::string& what)
    {
        m_Why = what;
        return false;
    }

    // A count with storage (and, for arrays of records, every record present).
    template<class T>
    bool Array(UInt32 count, const OffsetPtr<T>& data, const char* what)
    {
        // A count of 0 passes with or without storage, since no entry will be read.
        if (count > 0 && data.IsNull())
            return Fail(FormatString("%s holds %u entries without storage", what, count));
        return true;
    }
    // Overload resolution prefers this version for arrays of pointers; arrays holding their
    // records inline, such as the leaf infos, take the one above. The explicit template argument
    // below selects that simpler version for the storage test, which must pass before data[i] is
    // read.
    template<class T>
    bool Array(UInt32 count, const OffsetPtr<OffsetPtr<T>>& data, const char* what)
    {
        if (!Array<OffsetPtr<T>>(count, data, what))
            return false;
        for (UInt32 i = 0; i < count; ++i)
            if (data[i].IsNull())
                return Fail(FormatString("entry %u of %s is missing", i, what));
        return true;
    }

    // A controller without a parameter layout is valid. Otherwise each stored parameter's index
    // must fall inside the array of its storage class.
    bool CheckValues()
    {
        const ValueArrayConstant* values = m_Controller.m_Values.Get();
        if (values == nullptr)
            return true;
        if (!Array(values->m_Count, values->m_ValueArray, "the parameter layout"))
            return false;
        // Parameter arrays are sized by the entries of each storage class.
        UInt32 stored[6] = {};
        // Kinds with a negative class have no storage and are not counted. Classes must stay below
        // 6, the size of stored.
        for (UInt32 i = 0; i < values->m_Count; ++i)
            if (const int c = StorageClassOfKind(values->m_ValueArray[i].m_Type); c >= 0)
                ++stored[c];
        // A second pass is needed because an index can only be judged once the totals are
        // complete. With two parameters in a class, the first may hold index 1 and the second 0;
        // index 2 is refused.
        for (UInt32 i = 0; i < values->m_Count; ++i)
        {
            const ValueConstant& value = values->m_ValueArray[i];
            const int c = StorageClassOfKind(value.m_Type);
            if (c >= 0 && value.m_Index >= stored[c])
                return Fail(FormatString("parameter %u of kind %u has index %u of %u", value.m_ID, value.m_Type,
                                         value.m_Index, stored[c]));
        }
        return true;
    }

    bool CheckLayer(UInt32 index, const LayerConstant& layer)
    {
        // A layer may have no skeleton mask at all, but a mask that is present needs storage for
        // its count.
        if (!layer.m_SkeletonMask.IsNull() &&
            !Array(layer.m_SkeletonMask->m_Count, layer.m_SkeletonMask->m_Data, "a layer's skeleton mask"))
            return false;
        // Such a layer plays nothing, so its motion set index is not looked at.
        if (layer.m_StateMachineIndex == LayerConstant::kNoStateMachine)
            return true;
        if (layer.m_StateMachineIndex >= m_Controller.m_StateMachineCount)
            return Fail(FormatString("layer %u plays state machine %u of %u", index, layer.m_StateMachineIndex,
                                     m_Controller.m_StateMachineCount));
        // Run has already proved that this machine record exists. With 2 motion sets, indices 0
        // and 1 pass; a machine with 0 sets cannot be played by a layer.
        const StateMachineConstant& machine = *m_Controller.m_StateMachineArray[layer.m_StateMachineIndex];
        if (layer.m_StateMachineMotionSetIndex >= machine.m_MotionSetCount)
            return Fail(FormatString("layer %u plays motion set %u of %u", index, layer.m_StateMachineMotionSetIndex,
                                     machine.m_MotionSetCount));
        return true;
    }

    // Checks the machine's own arrays first, then its transitions and states. A machine with no
    // states is refused, because even default state 0 lies outside an empty array.
    bool CheckStateMachine(UInt32 index, const StateMachineConstant& machine)
    {
        // Kept in a member so that the nested checks can name the machine in their messages.
        m_Machine = index;
        if (!Array(machine.m_StateConstantCount, machine.m_StateConstantArray, "a state machine's states") ||
            !Array(machine.m_AnyStateTransitionConstantCount, machine.m_AnyStateTransitionConstantArray,
                   "a state machine's any-state transitions"))
            return false;
        // One motion set per layer that plays the machine at most; the runtime makes records for each.
        const UInt32 layers = std::max<UInt32>(m_Controller.m_LayerCount, 1);
        // The floor of 1 lets a machine keep one motion set in a controller without layers; the
        // message still prints the real layer count.
        if (machine.m_MotionSetCount > layers)
            return Fail(FormatString("state machine %u has %u motion sets for %u layers", index, machine.m_MotionSetCount,
                                     m_Controller.m_LayerCount));
        // Every machine is stepped, from its default state.
        if (machine.m_DefaultState >= machine.m_StateConstantCount)
            return Fail(FormatString("state machine %u starts in state %u of %u", index, machine.m_DefaultState,
                                     machine.m_StateConstantCount));
        for (UInt32 i = 0; i < machine.m_AnyStateTransitionConstantCount; ++i)
            if (!CheckTransition(machine, *machine.m_AnyStateTransitionConstantArray[i]))
                return false;
        for (UInt32 i = 0; i < machine.m_StateConstantCount; ++i)
            if (!CheckState(machine, i, *machine.m_StateConstantArray[i]))
                return false;
        return true;
    }

    // Serves both any-state transitions and those of a single state. In either case the
    // destination is an index into the states of the same machine.
    bool CheckTransition(const StateMachineConstant& machine, const TransitionConstant& transition)
    {
        if (transition.m_DestinationState >= machine.m_StateConstantCount)
            return Fail(FormatString("a transition of state machine %u leads to state %u of %u", m_Machine,
                                     transition.m_DestinationState, machine.m_StateConstantCount));
        if (!Array(transition.m_ConditionConstantCount, transition.m_ConditionConstantArray, "a transition's conditions"))
            return false;
        for (UInt32 i = 0; i < transition.m_ConditionConstantCount; ++i)
        {
            const ConditionConstant& condition = *transition.m_ConditionConstantArray[i];
            // For modes that read no parameter, m_EventID has no meaning here and is left
            // unchecked.
            if (!ConditionModeReadsParameter(condition.m_ConditionMode))
                continue;
            // An absent parameter only makes the condition fail; a present one must be of a kind the mode reads.
            const SInt32 parameter = FindValueIndex(m_Controller.m_Values.Get(), condition.m_EventID);
            if (parameter < 0)
                continue;
            const UInt32 type = m_Controller.m_Values->m_ValueArray[parameter].m_Type;
            if (!ConditionModeAcceptsValueType(condition.m_ConditionMode, type))
                return Fail(FormatString("a condition of mode %u in state machine %u tests parameter %u of kind %u",
                                         condition.m_ConditionMode, m_Machine, condition.m_EventID, type));
        }
        return true;
    }

    // Proves the arrays exist, then checks transitions and blend trees, and last the motion sets,
    // which refer to those trees.
    bool CheckState(const StateMachineConstant& machine, UInt32 index, const StateConstant& state)
    {
        if (!Array(state.m_TransitionConstantCount, state.m_TransitionConstantArray, "a state's transitions") ||
            !Array(state.m_MotionSetCount, state.m_BlendTreeConstantIndexArray, "a state's blend tree indices") ||
            !Array(state.m_MotionSetCount, state.m_LeafInfoArray, "a state's leaf infos") ||
            !Array(state.m_BlendTreeConstantCount, state.m_BlendTreeConstantArray, "a state's blend trees"))
            return false;
        for (UInt32 i = 0; i < state.m_TransitionConstantCount; ++i)
            if (!CheckTransition(machine, *state.m_TransitionConstantArray[i]))
                return false;
        // This has to precede the motion set loop: counting a tree's leaves there follows child
        // indices, which must already be known to be in range and free of cycles.
        for (UInt32 i = 0; i < state.m_BlendTreeConstantCount; ++i)
            if (!CheckBlendTree(index, *state.m_BlendTreeConstantArray[i]))
                return false;
        for (UInt32 set = 0; set < state.m_MotionSetCount; ++set)
        {
            const LeafInfoConstant& leaves = state.m_LeafInfoArray[set];
            if (!Array(leaves.m_Count, leaves.m_IDArray, "a state's leaf clip identifiers"))
                return false;
            // Kept in 64 bits so that adding the offset cannot wrap: 0xFFFFFFFF plus 2 would come
            // out as 1 in 32 bits and pass.
            UInt64 leafCount = leaves.m_Count;
            const SInt32 tree = state.m_BlendTreeConstantIndexArray[set];
            // With -1 the set has no tree, and the identifier count alone decides the clip range.
            if (tree != -1)
            {
                if (tree < 0 || UInt32(tree) >= state.m_BlendTreeConstantCount)
                    return Fail(FormatString("state %u of state machine %u plays blend tree %d of %u", index, m_Machine,
                                             tree, state.m_BlendTreeConstantCount));
                // The larger count wins, as the identifiers and the tree may disagree. With 3
                // identifiers, 5 tree leaves and offset 10, the state needs clips 10 to 14, so at
                // least 15 clips.
                leafCount = std::max<UInt64>(leafCount, CountBlendTreeLeaves(*state.m_BlendTreeConstantArray[tree]));
            }
            // The sum is one past the last clip, so equality with m_ClipCount passes: offset 4
            // with 3 leaves fits 7 clips. Even a set without leaves must not have its offset
            // beyond the clip count.
            if (UInt64(leaves.m_IndexOffset) + leafCount > m_ClipCount)
                return Fail(FormatString("state %u of state machine %u plays clips %u to %llu of %u", index, m_Machine,
                                         leaves.m_IndexOffset,
                                         (unsigned long long)(UInt64(leaves.m_IndexOffset) + leafCount), m_ClipCount));
        }
        return true;
    }

    // Requires each child to come after its parent and to have a single parent. Together these
    // rule out cycles and shared subtrees, so a walk down from the root ends. Node 0 can therefore
    // not be a child. A tree with no nodes passes.
    bool CheckBlendTree(UInt32 state, const BlendTreeConstant& tree)
    {
        if (!Array(tree.m_NodeCount, tree.m_NodeArray, "a blend tree's nodes"))
            return false;
        // A node shared by two parents would count its leaves twice over: leaf capacities grow without bound.
        std::vector<bool> hasParent(tree.m_NodeCount, false);
        for (UInt32 i = 0; i < tree.m_NodeCount; ++i)
        {
            const BlendTreeNodeConstant& node = *tree.m_NodeArray[i];
            if (!Array(node.m_ChildCount, node.m_ChildIndices, "a blend tree node's children"))
                return false;
            // For node 1 of a 5-node tree, children 3 and 4 pass, 0 and 1 are refused for order,
            // and 5 for range. The range test must come first, since hasParent is indexed by the
            // child.
            for (UInt32 c = 0; c < node.m_ChildCount; ++c)
            {
                if (node.m_ChildIndices[c] >= tree.m_NodeCount)
                    return Fail(FormatString("node %u of a blend tree of state %u has child %u of %u nodes", i, state,
                                             node.m_ChildIndices[c], tree.m_NodeCount));
                // Weights flow down in node order: a child before its parent would get none.
                if (node.m_ChildIndices[c] <= i)
                    return Fail(FormatString("node %u of a blend tree of state %u has child %u before it", i, state,
                                             node.m_ChildIndices[c]));
                if (hasParent[node.m_ChildIndices[c]])
                    return Fail(FormatString("node %u of a blend tree of state %u is a child twice",
                                             node.m_ChildIndices[c], state));
                // The marks cover the whole tree, so this catches two parents sharing a child as
                // well as one node listing it twice.
                hasParent[node.m_ChildIndices[c]] = true;
            }
            // Leaves have no weights to compute, so their blend type and blend data are not
            // examined.
            if (node.m_ChildCount > 0 && !CheckBlendData(state, i, node))
                return false;
        }
        return true;
    }

    // The blend data an inner node's weights read: one entry per child, n² per child pair.
    bool CheckBlendData(UInt32 state, UInt32 index, const BlendTreeNodeConstant& node)
    {
        // Widened so that n * n cannot wrap: 65536 children need 4294967296 pairs, which would be
        // 0 in 32 bits and let an empty array pass.
        const UInt64 n = node.m_ChildCount;
        auto Short = [&](const char* what, UInt64 have, UInt64 need) {
            return Fail(FormatString("node %u of a blend tree of state %u has %llu %s for %llu", index, state,
                                     (unsigned long long)have, what, (unsigned long long)need));
        };
        if (node.m_BlendType == 0)
        {
            // Missing data counts as 0 thresholds. The caller guarantees at least one child, so
            // that case fails below, before m_Blend1dData is dereferenced.
            const UInt32 have = node.m_Blend1dData.IsNull() ? 0 : node.m_Blend1dData->m_ChildThresholdCount;
            if (have < n)
                return Short("thresholds", have, n);
            return Array(have, node.m_Blend1dData->m_ChildThresholdArray, "a node's thresholds");
        }
        // From here on the type is 1, 2 or 3, all of which read the 2D data.
        if (node.m_BlendType > 3)
            return Fail(FormatString("node %u of a blend tree of state %u has blend type %u", index, state,
                                     node.m_BlendType));
        if (node.m_Blend2dData.IsNull())
            return Short("positions", 0, n);
        const Blend2dDataConstant& data = *node.m_Blend2dData;
        // Storage is checked for all five arrays whatever the type; how many entries each must
        // hold is decided below.
        if (!Array(data.m_ChildPositionCount, data.m_ChildPositionArray, "a node's positions") ||
            !Array(data.m_ChildMagnitudeCount, data.m_ChildMagnitudeArray, "a node's magnitudes") ||
            !Array(data.m_ChildPairVectorCount, data.m_ChildPairVectorArray, "a node's pair vectors") ||
            !Array(data.m_ChildPairAvgMagInvCount, data.m_ChildPairAvgMagInvArray, "a node's pair magnitudes") ||
            !Array(data.m_ChildNeighborListCount, data.m_ChildNeighborListArray, "a node's neighbour lists"))
            return false;
        if (data.m_ChildPositionCount < n)
            return Short("positions", data.m_ChildPositionCount, n);
        // Type 1 needs nothing beyond one position per child.
        if (node.m_BlendType == 1)
            return true;
        // Type 3 does not need magnitudes. Both remaining types need the pair arrays and neighbour
        // lists: 3 children take 9 pair vectors, 9 pair magnitudes and 3 lists.
        if (node.m_BlendType == 2 && data.m_ChildMagnitudeCount < n)
            return Short("magnitudes", data.m_ChildMagnitudeCount, n);
        if (data.m_ChildPairVectorCount < n * n)
            return Short("pair vectors", data.m_ChildPairVectorCount, n * n);
        if (data.m_ChildPairAvgMagInvCount < n * n)
            return Short("pair magnitudes", data.m_ChildPairAvgMagInvCount, n * n);
        if (data.m_ChildNeighborListCount < n)
            return Short("neighbour lists", data.m_ChildNeighborListCount, n);
        // Neighbours are positions among this node's children, not node indices of the tree, hence
        // the bound n. An empty list is accepted, and lists beyond the first n are not examined.
        for (UInt32 c = 0; c < n; ++c)
        {
            const MotionNeighborList& list = data.m_ChildNeighborListArray[c];
            if (!Array(list.m_NeighborCount, list.m_NeighborArray, "a node's neighbours"))
                return false;
            for (UInt32 j = 0; j < list.m_NeighborCount; ++j)
                if (list.m_NeighborArray[j] >= n)
                    return Fail(FormatString("node %u of a blend tree of state %u has neighbour %u of %llu children",
                                             index, state, list.m_NeighborArray[j], (unsigned long long)n));
        }
        return true;
    }

    const ControllerConstant& m_Controller;
    // Upper bound for the controller-wide clip numbering that the states' leaf ranges must fit.
    UInt32 m_ClipCount;
    std::string& m_Why;
    UInt32 m_Machine = 0;
};
} // namespace

// The checker lives for this one expression and keeps its references no longer than the call.
bool ValidateControllerConstant(const ControllerConstant& controller, UInt32 clipCount, std::string& why)
{
    return Checker(controller, clipCount, why).Run();
}

// Takes the largest tree rather than a sum, across all states and motion sets of the machines that
// layers play. Array entries are dereferenced unchecked, so the controller must have passed
// ValidateControllerConstant.
UInt32 ComputeLeafCapacity(const ControllerConstant& controller)
{
    UInt32 most = 0;
    for (UInt32 i = 0; i < controller.m_LayerCount; ++i)
    {
        const UInt32 index = controller.m_LayerArray[i]->m_StateMachineIndex;
        // kNoStateMachine is the largest UInt32, so this one comparison covers it too.
        if (index >= controller.m_StateMachineCount)
            continue; // plays nothing
        const StateMachineConstant& machine = *controller.m_StateMachineArray[index];
        for (UInt32 s = 0; s < machine.m_StateConstantCount; ++s)
        {
            const StateConstant& state = *machine.m_StateConstantArray[s];
            for (UInt32 t = 0; t < state.m_BlendTreeConstantCount; ++t)
                most = std::max(most, MaxActiveBlendTreeLeaves(*state.m_BlendTreeConstantArray[t]));
        }
    }
    // If the largest tree can weight 5 leaves at once, the capacity is 10. Without any tree, or
    // when none has an active leaf, it is 2.
    return most > 0 ? 2 * most : 2;
}

// The first argument is the stored type name from GetTypeString, so the root is registered as
// ControllerConstant, although its struct is called AnimatorControllerConstant. The old field name
// comes before the current one.
void RegisterControllerConstantRenames()
{
    RegisterRenamedField("ControllerConstant", "m_HumanLayerCount", "m_LayerCount");
    RegisterRenamedField("ControllerConstant", "m_HumanLayerArray", "m_LayerArray");
    RegisterRenamedField("AvatarConstant", "m_Skeleton", "m_AvatarSkeleton");
    RegisterRenamedField("AvatarConstant", "m_SkeletonPose", "m_AvatarSkeletonPose");
    RegisterStateConstantRenames();
}

} // namespace tavrin::animation
