/*
 * Turns plain C++ lists into the linked records of a controller constant and passes such a
 * constant through a transfer. BlobBuilder takes its records and arrays from one allocator through
 * a shared transfer context, and its helpers are used from the inside out: conditions before
 * transitions, nodes before trees, trees before states. MakeSampleController follows that order
 * and looks at the context's failure flag once, at the end. ControllerHolder then lets the same
 * constant be written, read back or described as a type tree.
 */
#pragma once
// Builds controller constant blobs for tests: records from an allocator,
// arrays from lists, and one sample controller that has a bit of everything
// (three parameter kinds with defaults, a single-clip state, a 1D and a
// freeform tree, conditions, an any-state transition, a layer that plays
// nothing with a skeleton mask).
#include <cstring>
#include <string>
#include <vector>
#include "Runtime/Animation/Constant/BlobTransfer.h"
#include "Runtime/Animator/Evaluation/ControllerConstant.h"
#include "Runtime/Core/Utilities/CRC32.h"

namespace ctrlblobtest
{
using namespace tavrin::animation;

// Records refer to names by this CRC32, taken over the characters without the terminating zero.
// The text must not be null, because strlen reads it.
inline UInt32 Hash(const char* text)
{
    return CRC32Final(ComputeCRC32(CRC32Init, text, std::strlen(text)));
}

// The records belong to the allocator, not to the builder, so they stay usable after the builder
// is gone; MakeSampleController relies on this by returning a record made by a local builder.
class BlobBuilder
{
public:
    explicit BlobBuilder(tavrin::memory::Allocator& allocator) { m_Context.allocator = &allocator; }

    // One record is an array of length one, which keeps records and arrays on the same allocation
    // path and failure flag.
    template<class T> T* New() { return tavrin::BlobNewArray<T>(&m_Context, 1); }

    // Sets count and pointer together so they cannot disagree. The values are copied into the
    // blob, so callers may pass temporary vectors. An empty list gives a count of 0 and copies
    // nothing.
    template<class T> void Fill(UInt32& count, tavrin::OffsetPtr<T>& data, const std::vector<T>& values)
    {
        count = UInt32(values.size());
        data = tavrin::BlobNewArray<T>(&m_Context, values.size());
        for (size_t i = 0; i < values.size(); ++i)
            data[i] = values[i];
    }
    // For members that are plain pointers: the array is built through a local OffsetPtr, and its
    // address is then stored in the member.
    template<class T> void Fill(UInt32& count, T*& data, const std::vector<T>& values)
    {
        tavrin::OffsetPtr<T> storage;
        Fill(count, storage, values);
        data = storage.Get();
    }
    // Stores pointers to the records, not copies of them. The temporary links are assigned one by
    // one into the blob's array, so OffsetPtr assignment has to keep the target while the pointer
    // itself moves.
    template<class T> void Link(UInt32& count, tavrin::OffsetPtr<tavrin::OffsetPtr<T>>& data, const std::vector<T*>& records)
    {
        std::vector<tavrin::OffsetPtr<T>> links;
        for (T* record : records)
            links.push_back(tavrin::OffsetPtr<T>(record));
        Fill(count, data, links);
    }

    // A null parameter gives the ID 0 instead of a hash, for conditions that test no parameter.
    ConditionConstant* Condition(UInt32 mode, const char* parameter, float threshold, float exitTime = 0.0f)
    {
        ConditionConstant* c = New<ConditionConstant>();
        *c = ConditionConstant{mode, parameter != nullptr ? Hash(parameter) : 0u, threshold, exitTime};
        return c;
    }
    TransitionConstant* Transition(UInt32 destination, float duration, const std::vector<ConditionConstant*>& conditions)
    {
        TransitionConstant* t = New<TransitionConstant>();
        Link(t->m_ConditionConstantCount, t->m_ConditionConstantArray, conditions);
        t->m_DestinationState = destination;
        // The ID follows from the destination: the sample's transitions to states 0, 1 and 2 get
        // 100, 101 and 102. Two transitions to the same state would share one.
        t->m_ID = 100 + destination;
        t->m_TransitionDuration = duration;
        t->m_CanTransitionToSelf = true;
        return t;
    }
    BlendTreeNodeConstant* Leaf(const char* clip)
    {
        BlendTreeNodeConstant* n = New<BlendTreeNodeConstant>();
        // A leaf blends on no parameter, so both parameter IDs hold the same "none" marker that
        // inner nodes use for their clip.
        n->m_BlendEventID = n->m_BlendEventYID = BlendTreeNodeConstant::kNoClip;
        n->m_ClipID = Hash(clip);
        n->m_Duration = 1.0f;
        // Leaves get empty blend data records instead of null pointers.
        // EmptyMembersAreWrittenAsZeroRecordsAndReadAsRecords resets them to show that both forms
        // write the same bytes.
        n->m_Blend1dData = New<Blend1dDataConstant>();
        n->m_Blend2dData = New<Blend2dDataConstant>();
        return n;
    }
    // children are indices into the node list later given to Tree, so the order there must match:
    // {1, 2} means the two nodes that follow the root at index 0. One parameter drives both axes.
    BlendTreeNodeConstant* Inner(UInt32 type, const char* parameter, const std::vector<UInt32>& children)
    {
        BlendTreeNodeConstant* n = New<BlendTreeNodeConstant>();
        n->m_BlendType = type;
        n->m_BlendEventID = Hash(parameter);
        n->m_BlendEventYID = Hash(parameter);
        Fill(n->m_ChildCount, n->m_ChildIndices, children);
        n->m_ClipID = BlendTreeNodeConstant::kNoClip;
        n->m_ClipIndex = BlendTreeNodeConstant::kNoClip;
        n->m_Blend1dData = New<Blend1dDataConstant>();
        n->m_Blend2dData = New<Blend2dDataConstant>();
        return n;
    }
    BlendTreeConstant* Tree(const std::vector<BlendTreeNodeConstant*>& nodes)
    {
        BlendTreeConstant* tree = New<BlendTreeConstant>();
        Link(tree->m_NodeCount, tree->m_NodeArray, nodes);
        return tree;
    }
    // One motion set playing tree, its leaves numbered from indexOffset.
    StateConstant* State(const char* name, BlendTreeConstant* tree, const std::vector<const char*>& clips,
                         UInt32 indexOffset, const std::vector<TransitionConstant*>& transitions)
    {
        StateConstant* s = New<StateConstant>();
        Link(s->m_TransitionConstantCount, s->m_TransitionConstantArray, transitions);
        // One motion set, which uses tree 0 of this state. This call also sets m_MotionSetCount.
        Fill(s->m_MotionSetCount, s->m_BlendTreeConstantIndexArray, std::vector<SInt32>{0});
        LeafInfoConstant leaves;
        std::vector<UInt32> ids;
        for (const char* clip : clips)
            ids.push_back(Hash(clip));
        Fill(leaves.m_Count, leaves.m_IDArray, ids);
        // A leaf's clip number is this offset plus its place in the list: Move starts at 1, so
        // Walk is 1 and Run is 2.
        leaves.m_IndexOffset = indexOffset;
        // The leaf info array shares m_MotionSetCount, already set above, so its own count is
        // dropped. Both arrays must have the same length, here one entry; the reader refuses blobs
        // where they differ.
        UInt32 count = 0;
        Fill(count, s->m_LeafInfoArray, std::vector<LeafInfoConstant>{leaves});
        Link(s->m_BlendTreeConstantCount, s->m_BlendTreeConstantArray, std::vector<BlendTreeConstant*>{tree});
        s->m_NameID = Hash(name);
        // The path is the name behind "Base.", so Move hashes "Base.Move" here and plain "Move" in
        // m_NameID.
        s->m_PathID = Hash((std::string("Base.") + name).c_str());
        s->m_Speed = 1.0f;
        s->m_IKOnFeet = true;
        s->m_Loop = true;
        return s;
    }

    bool Failed() const { return m_Context.failed; }

private:
    tavrin::BlobTransferContext m_Context;
};

// Clips the sample controller's leaves number: Idle 0, Walk 1, Run 2, Left 3, Right 4.
constexpr UInt32 kSampleClipCount = 5;

// Parameters Speed (float, default 0.5), Jump (trigger), Count (int, default 3).
// Machine 0: Idle (one clip), Move (1D on Speed: Walk 0, Run 1), Strafe
// (freeform cartesian on Speed: Left (-1, 0), Right (1, 0)); Idle -> Move
// when Speed > 0.1, Move -> Idle when Speed < 0.1, any state -> Strafe on
// Jump (atomic). Layer 0 plays it; layer 1 plays nothing, additive, with a
// two-node skeleton mask.
inline ControllerConstant* MakeSampleController(tavrin::memory::Allocator& allocator)
{
    BlobBuilder b(allocator);
    ControllerConstant* c = b.New<ControllerConstant>();

    ValueArrayConstant* values = b.New<ValueArrayConstant>();
    b.Fill(values->m_Count, values->m_ValueArray,
           std::vector<ValueConstant>{{Hash("Speed"), 0, kAnimatorValueFloat, 0},
                                      {Hash("Jump"), 0, kAnimatorValueTrigger, 0},
                                      {Hash("Count"), 0, kAnimatorValueInt, 0}});
    c->m_Values = values;
    ValueArray* defaults = b.New<ValueArray>();
    // One default for each parameter: the bool belongs to the trigger Jump, 3 to Count and 0.5 to
    // Speed.
    b.Fill(defaults->boolCount, defaults->boolValues, std::vector<bool>{false});
    b.Fill(defaults->intCount, defaults->intValues, std::vector<SInt32>{3});
    b.Fill(defaults->floatCount, defaults->floatValues, std::vector<float>{0.5f});
    c->m_DefaultValues = defaults;

    BlendTreeConstant* idle = b.Tree({b.Leaf("Idle")});
    BlendTreeNodeConstant* move = b.Inner(0, "Speed", {1, 2});
    b.Fill(move->m_Blend1dData->m_ChildThresholdCount, move->m_Blend1dData->m_ChildThresholdArray,
           std::vector<float>{0.0f, 1.0f});
    BlendTreeNodeConstant* strafe = b.Inner(3, "Speed", {1, 2});
    Blend2dDataConstant& data = *strafe->m_Blend2dData;
    b.Fill(data.m_ChildPositionCount, data.m_ChildPositionArray, std::vector<Vector2f>{{-1.0f, 0.0f}, {1.0f, 0.0f}});
    b.Fill(data.m_ChildMagnitudeCount, data.m_ChildMagnitudeArray, std::vector<float>{1.0f, 1.0f});
    // A two by two table, row by row, of child j's position minus child i's: entry 1 is 1 - (-1) =
    // 2, entry 2 the reverse, and the diagonal is zero.
    b.Fill(data.m_ChildPairVectorCount, data.m_ChildPairVectorArray,
           std::vector<Vector2f>{{0.0f, 0.0f}, {2.0f, 0.0f}, {-2.0f, 0.0f}, {0.0f, 0.0f}});
    // The 0.25 equals 1 / (2 * 2), the inverse squared length of the pair's vector; the diagonal
    // stays 0.
    b.Fill(data.m_ChildPairAvgMagInvCount, data.m_ChildPairAvgMagInvArray, std::vector<float>{0.0f, 0.25f, 0.25f, 0.0f});
    MotionNeighborList first, second;
    // With two children each is the other's single neighbour, so the first list holds 1 and the
    // second 0.
    b.Fill(first.m_NeighborCount, first.m_NeighborArray, std::vector<UInt32>{1});
    b.Fill(second.m_NeighborCount, second.m_NeighborArray, std::vector<UInt32>{0});
    b.Fill(data.m_ChildNeighborListCount, data.m_ChildNeighborListArray, std::vector<MotionNeighborList>{first, second});

    // Transition destinations are indices into the machine's state array: 0 Idle, 1 Move, 2
    // Strafe. Changing the order in which the states are linked below would redirect them.
    StateConstant* idleState = b.State("Idle", idle, {"Idle"}, 0, {b.Transition(1, 0.25f, {b.Condition(3, "Speed", 0.1f)})});
    StateConstant* moveState = b.State("Move", b.Tree({move, b.Leaf("Walk"), b.Leaf("Run")}), {"Walk", "Run"}, 1,
                                       {b.Transition(0, 0.25f, {b.Condition(4, "Speed", 0.1f)})});
    StateConstant* strafeState =
        b.State("Strafe", b.Tree({strafe, b.Leaf("Left"), b.Leaf("Right")}), {"Left", "Right"}, 3, {});
    // Values unlike the other states', so that a round trip which loses these fields shows.
    moveState->m_Speed = -1.0f;
    moveState->m_CycleOffset = 0.25f;
    moveState->m_TagID = Hash("Moving");

    StateMachineConstant* machine = b.New<StateMachineConstant>();
    b.Link(machine->m_StateConstantCount, machine->m_StateConstantArray,
           std::vector<StateConstant*>{idleState, moveState, strafeState});
    TransitionConstant* jump = b.Transition(2, 0.1f, {b.Condition(1, "Jump", 0.0f)});
    jump->m_Atomic = true;
    b.Link(machine->m_AnyStateTransitionConstantCount, machine->m_AnyStateTransitionConstantArray,
           std::vector<TransitionConstant*>{jump});
    machine->m_MotionSetCount = 1;

    LayerConstant* base = b.New<LayerConstant>();
    base->m_DefaultWeight = 1.0f;
    base->m_IKPass = true;
    // An empty mask record, not a null pointer; the overlay gets the filled one.
    base->m_SkeletonMask = b.New<SkeletonMask>();
    LayerConstant* overlay = b.New<LayerConstant>();
    overlay->m_StateMachineIndex = LayerConstant::kNoStateMachine;
    overlay->m_BodyMask = HumanPoseMask{3u, 5u};
    overlay->m_SkeletonMask = b.New<SkeletonMask>();
    b.Fill(overlay->m_SkeletonMask->m_Count, overlay->m_SkeletonMask->m_Data,
           std::vector<tavrin::animation::SkeletonMaskElement>{{Hash("Bone"), 0.5f}, {Hash("Root"), 1.0f}});
    overlay->m_Binding = 1;
    overlay->m_LayerBlendingMode = 1;
    overlay->m_DefaultWeight = 0.75f;
    overlay->m_SyncedLayerAffectsTiming = true;

    b.Link(c->m_LayerCount, c->m_LayerArray, std::vector<LayerConstant*>{base, overlay});
    b.Link(c->m_StateMachineCount, c->m_StateMachineArray, std::vector<StateMachineConstant*>{machine});
    // A failed allocation gives null, which callers can check before use.
    return b.Failed() ? nullptr : c;
}

// A stand-in owner of a blob: its field list is "m_Controller" alone. Reading
// makes the constant in allocator; a writer gets no allocator, as the asset's.
struct ControllerHolder
{
    // Keeps a reference, so the allocator must outlive the holder. Leave c null when reading to
    // have Transfer make the constant.
    explicit ControllerHolder(tavrin::memory::Allocator& a, ControllerConstant* c = nullptr) : allocator(a), constant(c) {}
    tavrin::memory::Allocator& allocator;
    ControllerConstant* constant;
    bool ok = true;
    const char* reason = nullptr;

    // Runs for writing, reading and type tree building alike. The context carries the allocator
    // into the nested records, and the scope ties it to this transfer while the fields are
    // visited.
    template<class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        tavrin::BlobTransferContext context;
        context.allocator = TransferFunction::IsReading() ? &allocator : nullptr;
        tavrin::BlobTransferScope scope(transfer, context);
        if (constant == nullptr && TransferFunction::IsReading())
            constant = CreateControllerConstant(allocator);
        // Stands in when there is no constant, either because none was given to a writer or
        // because creating one failed, so the field is still visited.
        ControllerConstant scratch;
        transfer.Transfer(constant != nullptr ? *constant : scratch, "m_Controller");
        // Both results are taken before the scope and the context end; the holder keeps them for
        // the test to inspect.
        ok = !tavrin::BlobTransferFailed(transfer);
        reason = context.reason;
    }
};

} // namespace ctrlblobtest
