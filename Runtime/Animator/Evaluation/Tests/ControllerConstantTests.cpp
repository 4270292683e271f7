// The controller constant blob: its stream (round trip, zero records for
// empty members, the shared state count), its type tree (stored names,
// align points, the two blend data nodes), the leaf capacity, the renames.
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "Runtime/Animation/Memory/ChainedAllocator.h"
#include "Runtime/Animation/Tests/AnimationBlobTestSupport.h"
#include "Runtime/Animator/Evaluation/BlendTree.h"
#include "Runtime/Animator/Evaluation/Tests/ControllerConstantTestSupport.h"
#include "Runtime/Core/Transfer/TransferFlags.h"
#include "Runtime/Core/Transfer/TypeTreeBuilder.h"
#include "Runtime/Serialize/TypeNameRegistry.h"

namespace ctrlblobtest
{
namespace
{
using tavrin::memory::ChainedAllocator;

// The holder needs an allocator reference even for writing, but Transfer hands the writer a null
// one, so nothing is taken from this allocator.
dynamic_array<UInt8> WriteBlob(ControllerConstant& constant)
{
    ChainedAllocator unused(ChainedAllocator::kClipBlockSize);
    ControllerHolder holder(unused, &constant);
    return WriteToBytes(holder);
}

// Source constants come from m_Written and read ones from m_Read. Keeping the two apart lets a
// test prove with Owns that a blob read back does not lean on the source's memory.
class ControllerBlobTest : public ::testing::Test
{
protected:
    ChainedAllocator m_Written{ChainedAllocator::kClipBlockSize};
    ChainedAllocator m_Read{ChainedAllocator::kClipBlockSize};

    // Reads bytes (over 8-byte blocks) into a fresh constant in m_Read.
    ControllerHolder Read(const dynamic_array<UInt8>& bytes)
    {
        // The holder starts without a constant, so its Transfer creates one in m_Read. Returning
        // the holder by value is fine because the constant lives in the fixture's allocator.
        ControllerHolder holder(m_Read);
        ReadFromBytes(bytes, holder);
        return holder;
    }
};

TEST_F(ControllerBlobTest, RoundTripKeepsEveryRecordByteForByte)
{
    ControllerConstant* written = MakeSampleController(m_Written);
    ASSERT_NE(written, nullptr);
    const dynamic_array<UInt8> bytes = WriteBlob(*written);
    ControllerHolder read = Read(bytes);
    ASSERT_TRUE(read.ok);
    ASSERT_NE(read.constant, nullptr);
    // Write, read and write again must give the same bytes. That alone would also hold if a field
    // were skipped in both directions, so the checks below compare single fields with what
    // MakeSampleController set.
    EXPECT_EQ(blobtest::Bytes(WriteBlob(*read.constant)), blobtest::Bytes(bytes));
    // Checks the root record and one reached through a pointer.
    for (void* p : {static_cast<void*>(read.constant), static_cast<void*>(read.constant->m_LayerArray[1].Get())})
        EXPECT_TRUE(m_Read.Owns(p)); // the whole blob is the reader's

    const ControllerConstant& c = *read.constant;
    std::string why;
    // Five clips cover the sample's leaf numbers 0 to 4.
    EXPECT_TRUE(ValidateControllerConstant(c, kSampleClipCount, why)) << why;
    ASSERT_EQ(c.m_LayerCount, 2u);
    const LayerConstant& overlay = *c.m_LayerArray[1];
    // The overlay layer carries mostly unusual values, so a field that was lost or swapped with
    // its neighbour does not pass as a default.
    EXPECT_EQ(overlay.m_StateMachineIndex, LayerConstant::kNoStateMachine);
    EXPECT_EQ(overlay.m_BodyMask.word0, 3u);
    EXPECT_EQ(overlay.m_BodyMask.word1, 5u);
    ASSERT_EQ(overlay.m_SkeletonMask->m_Count, 2u);
    EXPECT_EQ(overlay.m_SkeletonMask->m_Data[1].m_PathHash, Hash("Root"));
    EXPECT_EQ(overlay.m_SkeletonMask->m_Data[0].m_Weight, 0.5f);
    EXPECT_EQ(overlay.m_LayerBlendingMode, 1);
    EXPECT_TRUE(overlay.m_SyncedLayerAffectsTiming);
    // The base layer has this flag set and the overlay does not, so the flag must be stored for
    // each layer.
    EXPECT_FALSE(overlay.m_IKPass);

    const StateMachineConstant& machine = *c.m_StateMachineArray[0];
    ASSERT_EQ(machine.m_StateConstantCount, 3u);
    ASSERT_EQ(machine.m_AnyStateTransitionConstantCount, 1u);
    EXPECT_TRUE(machine.m_AnyStateTransitionConstantArray[0]->m_Atomic);
    const StateConstant& move = *machine.m_StateConstantArray[1];
    EXPECT_EQ(move.m_Speed, -1.0f);
    EXPECT_EQ(move.m_TagID, Hash("Moving"));
    EXPECT_EQ(move.m_PathID, Hash("Base.Move"));
    ASSERT_EQ(move.m_MotionSetCount, 1u);
    // With the offset 1, Run at position 1 of the ID array is clip 2 of the sample's numbering.
    EXPECT_EQ(move.m_LeafInfoArray[0].m_IndexOffset, 1u);
    EXPECT_EQ(move.m_LeafInfoArray[0].m_IDArray[1], Hash("Run"));
    const TransitionConstant& back = *move.m_TransitionConstantArray[0];
    // Mode 4 is the "less than" of Move -> Idle; Idle -> Move uses 3.
    EXPECT_EQ(back.m_ConditionConstantArray[0]->m_ConditionMode, 4u);
    EXPECT_EQ(back.m_TransitionDuration, 0.25f);
    // Node 0 is the 1D blend node; its two leaves follow at 1 and 2.
    const BlendTreeNodeConstant& oneD = *move.m_BlendTreeConstantArray[0]->m_NodeArray[0];
    ASSERT_EQ(oneD.m_Blend1dData->m_ChildThresholdCount, 2u);
    EXPECT_EQ(oneD.m_Blend1dData->m_ChildThresholdArray[1], 1.0f);
    const Blend2dDataConstant& twoD = *machine.m_StateConstantArray[2]->m_BlendTreeConstantArray[0]->m_NodeArray[0]->m_Blend2dData;
    ASSERT_EQ(twoD.m_ChildPairAvgMagInvCount, 4u);
    // Entry 2 is row 1, column 0 of the pair table: Left minus Right, -1 - 1 = -2.
    EXPECT_EQ(twoD.m_ChildPairVectorArray[2].x, -2.0f);
    ASSERT_EQ(twoD.m_ChildNeighborListCount, 2u);
    EXPECT_EQ(twoD.m_ChildNeighborListArray[1].m_NeighborArray[0], 0u);

    ASSERT_EQ(c.m_Values->m_Count, 3u);
    EXPECT_EQ(c.m_Values->m_ValueArray[1].m_Type, UInt32(kAnimatorValueTrigger));
    EXPECT_EQ(c.m_DefaultValues->boolCount, 1u);
    EXPECT_EQ(c.m_DefaultValues->intValues[0], 3);
    EXPECT_EQ(c.m_DefaultValues->floatValues[0], 0.5f);
}

TEST_F(ControllerBlobTest, EmptyMembersAreWrittenAsZeroRecordsAndReadAsRecords)
{
    // No arrays, no parameter layout, no defaults: every count a zero word.
    ControllerConstant empty;
    // An array is stored as its size followed by its elements, without a separate count. Nine zero
    // words are thus one each for layers, machines and parameter layout, and six for the arrays of
    // the default values.
    EXPECT_EQ(blobtest::Bytes(WriteBlob(empty)), blobtest::Bytes(blobtest::Words(std::vector<UInt32>(9, 0))));

    // A layer without a mask and a leaf without blend data write what empty records write.
    ControllerConstant* bare = MakeSampleController(m_Written);
    // A second, untouched sample supplies the expected bytes; the resets below change just the
    // first one.
    ControllerConstant* filled = MakeSampleController(m_Written);
    // Idle's single node, which is a leaf, so its blend data records were empty before the reset
    // and no stored value is lost.
    BlendTreeNodeConstant& leaf = *bare->m_StateMachineArray[0]->m_StateConstantArray[0]->m_BlendTreeConstantArray[0]->m_NodeArray[0];
    leaf.m_Blend1dData.Reset();
    leaf.m_Blend2dData.Reset();
    bare->m_LayerArray[0]->m_SkeletonMask.Reset();
    const dynamic_array<UInt8> bytes = WriteBlob(*bare);
    EXPECT_EQ(blobtest::Bytes(bytes), blobtest::Bytes(WriteBlob(*filled)));
    EXPECT_TRUE(leaf.m_Blend1dData.IsNull()); // writing fills nothing in

    ControllerHolder read = Read(bytes);
    ASSERT_TRUE(read.ok);
    // The mask was null when written, yet the reader makes a record for it, so code that uses a
    // read constant finds an empty mask and not a null pointer.
    EXPECT_EQ(read.constant->m_LayerArray[0]->m_SkeletonMask->m_Count, 0u);
    for (UInt32 s = 0; s < 3; ++s)
    {
        const BlendTreeConstant& tree = *read.constant->m_StateMachineArray[0]->m_StateConstantArray[s]->m_BlendTreeConstantArray[0];
        for (UInt32 n = 0; n < tree.m_NodeCount; ++n)
        {
            SCOPED_TRACE(testing::Message() << "state " << s << " node " << n);
            ASSERT_FALSE(tree.m_NodeArray[n]->m_Blend1dData.IsNull());
            ASSERT_FALSE(tree.m_NodeArray[n]->m_Blend2dData.IsNull());
            // Node 0 may be a blend node, and Strafe's does hold positions. The nodes after it are
            // leaves, whose 2D data must come back empty.
            if (n > 0)
            {
                EXPECT_EQ(tree.m_NodeArray[n]->m_Blend2dData->m_ChildPositionCount, 0u);
            }
        }
    }
}

// The index array and the leaf info array share m_MotionSetCount in memory, but each has its own
// size in the stream. Accepting different sizes would leave one array shorter than the count used
// to walk it.
TEST_F(ControllerBlobTest, StateArraysOfOneCountStoredWithDifferentSizesAreRefused)
{
    // Idle's index array (one entry, 0) and its leaf info (one clip).
    const dynamic_array<UInt8> stored = blobtest::Words({1, 0, 1, 1, Hash("Idle"), 0});
    struct Case
    {
        const char* name;
        std::vector<UInt32> words;
    };
    // The sizes become 1 against 2, 1 against 0, and 2 against 1. Added records are complete, such
    // as the two zero words of an empty leaf info, so the stream stays well formed apart from the
    // mismatch.
    const Case cases[] = {
        {"a second leaf info", {1, 0, 2, 1, Hash("Idle"), 0, 0, 0}},
        {"no leaf info", {1, 0, 0}},
        {"two indices", {2, 0, 0, 1, 1, Hash("Idle"), 0}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        dynamic_array<UInt8> bytes = WriteBlob(*MakeSampleController(m_Written));
        // Asserted, because if the sequence were not found the blob would stay valid and the case
        // would test nothing.
        ASSERT_TRUE(blobtest::Splice(bytes, stored, blobtest::Words(c.words)));
        ControllerHolder read = Read(bytes);
        EXPECT_FALSE(read.ok);
        // Checked for null before a string is built from it. Matching the text shows that the read
        // failed because of the sizes and not through some later misread.
        ASSERT_NE(read.reason, nullptr);
        EXPECT_NE(std::string(read.reason).find("differ in size"), std::string::npos) << read.reason;
    }
}

// A record's least stream size bounds its stored counts: larger than a default
// record's stream, it would refuse blobs that end in such records.
template<class T> struct DefaultRecordHolder
{
    // Value-initialised, so members without a default initialiser start at zero and not at random
    // contents.
    T record{};
    template<class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        tavrin::BlobTransferContext context; // no allocator: empty members written as defaults
        tavrin::BlobTransferScope scope(transfer, context);
        transfer.Transfer(record, "record");
    }
};
// Measures the size by writing a default record and counting the bytes, so a field added to the
// transfer changes the result without an edit here.
template<class T> size_t DefaultStreamSize()
{
    DefaultRecordHolder<T> holder;
    return WriteToBytes(holder).size();
}

// Equality is required, so a least size that is too small fails as well. When a field is added to
// one of these records, its least size has to grow with it.
TEST(ControllerBlobStreamSizes, LeastStreamSizesAreThoseOfDefaultRecords)
{
    struct Case
    {
        const char* name;
        size_t least, written;
    };
    // Records held through an OffsetPtr are asked for by that pointer type, yet compared with the
    // bare record: the pointer adds no bytes to the stream. Leaf infos and neighbour lists are
    // held by value and asked for directly.
    const Case cases[] = {
        {"layer", TransferMinimumStreamSize<tavrin::OffsetPtr<LayerConstant>>::Get(), DefaultStreamSize<LayerConstant>()},
        {"machine", TransferMinimumStreamSize<tavrin::OffsetPtr<StateMachineConstant>>::Get(),
         DefaultStreamSize<StateMachineConstant>()},
        {"state", TransferMinimumStreamSize<tavrin::OffsetPtr<StateConstant>>::Get(), DefaultStreamSize<StateConstant>()},
        {"transition", TransferMinimumStreamSize<tavrin::OffsetPtr<TransitionConstant>>::Get(),
         DefaultStreamSize<TransitionConstant>()},
        {"condition", TransferMinimumStreamSize<tavrin::OffsetPtr<ConditionConstant>>::Get(),
         DefaultStreamSize<ConditionConstant>()},
        {"tree", TransferMinimumStreamSize<tavrin::OffsetPtr<BlendTreeConstant>>::Get(), DefaultStreamSize<BlendTreeConstant>()},
        {"node", TransferMinimumStreamSize<tavrin::OffsetPtr<BlendTreeNodeConstant>>::Get(),
         DefaultStreamSize<BlendTreeNodeConstant>()},
        {"leaf info", TransferMinimumStreamSize<LeafInfoConstant>::Get(), DefaultStreamSize<LeafInfoConstant>()},
        {"neighbours", TransferMinimumStreamSize<MotionNeighborList>::Get(), DefaultStreamSize<MotionNeighborList>()},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.least, c.written) << c.name;
}

TEST(ControllerBlobTypeTree, ShowsStoredNamesAlignPointsAndBothBlendDataRecords)
{
    ChainedAllocator allocator(ChainedAllocator::kClipBlockSize);
    // The tree is built from a filled sample, using the same Transfer that reads and writes the
    // blob, so it describes the real field order.
    ControllerHolder holder(allocator, MakeSampleController(allocator));
    TypeTree tree;
    TypeTreeBuilder builder(tree, 0);
    holder.Transfer(builder);
    ASSERT_EQ(tree.m_Type, "ControllerConstant");

    // In a path the first "data" is the array's element, an OffsetPtr, and the second is the
    // record it points to. Arrays of plain values or of records held by value have a single one.
    const std::string layer = "m_LayerArray.Array.data.data.";
    const std::string state = "m_StateMachineArray.Array.data.data.m_StateConstantArray.Array.data.data.";
    const std::string transition = state + "m_TransitionConstantArray.Array.data.data.";
    // Unlike the prefixes above, this has no trailing dot, because the node record itself is
    // looked up too; the rows for its members add the dot.
    const std::string node = state + "m_BlendTreeConstantArray.Array.data.data.m_NodeArray.Array.data.data";
    struct Case
    {
        std::string path;
        const char* type;
        int children; // -1: not checked
        // Whether the stream is padded after this field. The rows that expect it are bools and the
        // bool array, whose single bytes would leave the next field unaligned.
        bool alignsAfter;
    };
    // Names and types are matched as stored, not as declared in C++: the blending mode's name
    // includes "(int&)", and m_Blend1dData has the type name Blend2dDataConstant. The number of
    // children tells the two blend records apart, 1 for thresholds against 5 for the 2D data.
    const Case cases[] = {
        {"m_LayerArray.Array.data", "OffsetPtr", 1, false},
        {layer.substr(0, layer.size() - 1), "LayerConstant", 9, false},
        {layer + "(int&)m_LayerBlendingMode", "int", 0, false},
        {layer + "m_BodyMask", "HumanPoseMask", 2, false},
        {layer + "m_SkeletonMask.data.m_Data.Array.data", "SkeletonMaskElement", 2, false},
        {layer + "m_SyncedLayerAffectsTiming", "bool", 0, true},
        {state + "m_BlendTreeConstantIndexArray.Array.data", "int", 0, false},
        {state + "m_LeafInfoArray.Array.data", "LeafInfoConstant", 2, false},
        {state + "m_PathID", "unsigned int", 0, false},
        {state + "m_Mirror", "bool", 0, true},
        {transition + "m_ConditionConstantArray.Array.data.data", "ConditionConstant", 4, false},
        {transition + "m_CanTransitionToSelf", "bool", 0, true},
        {node, "BlendTreeNodeConstant", 11, false},
        {node + ".m_Blend1dData.data", "Blend2dDataConstant", 1, false},
        {node + ".m_Blend1dData.data.m_ChildThresholdArray.Array.data", "float", 0, false},
        {node + ".m_Blend2dData.data", "Blend2dDataConstant", 5, false},
        {node + ".m_Blend2dData.data.m_ChildPositionArray.Array.data", "Vector2f", -1, false},
        {node + ".m_Blend2dData.data.m_ChildNeighborListArray.Array.data.m_NeighborArray.Array.data", "unsigned int",
         0, false},
        {node + ".m_Mirror", "bool", 0, true},
        {"m_Values.data", "ValueArrayConstant", 1, false},
        {"m_DefaultValues.data", "ValueArray", 6, false},
        {"m_DefaultValues.data.m_BoolValues", "vector", 1, true},
        {"m_DefaultValues.data.m_QuaternionValues.Array.data", "float4", 4, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.path);
        const TypeTree* found = TypeTree::FindByPath(tree, c.path.c_str());
        // Stops here when the path is unknown, because found is dereferenced below.
        ASSERT_NE(found, nullptr);
        EXPECT_EQ(found->m_Type, c.type);
        if (c.children >= 0)
        {
            EXPECT_EQ(int(found->m_Children.size()), c.children);
        }
        EXPECT_EQ((found->m_MetaFlag & kFieldFlagAlignAfter) != 0, c.alignsAfter);
    }
    // The node record is stored as version 2. The loop above has already shown that this path
    // exists, so the result is used directly.
    EXPECT_EQ(TypeTree::FindByPath(tree, node.c_str())->m_Version, 2);
}

// The sample's largest played tree has two leaves, so the capacity is 2 * 2 = 4. With no played
// tree it is still 2, as if one leaf were active.
TEST(ControllerLeafCapacity, IsTwiceTheMostActiveLeavesOfPlayedTrees)
{
    ChainedAllocator allocator(ChainedAllocator::kClipBlockSize);
    ControllerConstant* sample = MakeSampleController(allocator);
    ControllerConstant* unplayed = MakeSampleController(allocator);
    // The overlay already plays nothing, so after this no layer refers to the machine. Its trees
    // still exist but must not count.
    unplayed->m_LayerArray[0]->m_StateMachineIndex = LayerConstant::kNoStateMachine;
    ControllerConstant* layerless = CreateControllerConstant(allocator);
    struct Case
    {
        const char* name;
        const ControllerConstant* controller;
        UInt32 capacity;
    };
    const Case cases[] = {
        {"two-child trees", sample, 4},
        {"machine no layer plays", unplayed, 2},
        {"no layers", layerless, 2},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ComputeLeafCapacity(*c.controller), c.capacity);
    }
}

TEST(ControllerValidation, ThresholdsWithoutStorageAreReportedAsSuch)
{
    ChainedAllocator allocator(ChainedAllocator::kClipBlockSize);
    ControllerConstant* c = MakeSampleController(allocator);
    const StateConstant& move = *c->m_StateMachineArray[0]->m_StateConstantArray[1];
    // Clears just the pointer. The count stays at 2, so the record claims thresholds that it
    // cannot supply, and validation has to notice this before reading them.
    move.m_BlendTreeConstantArray[0]->m_NodeArray[0]->m_Blend1dData->m_ChildThresholdArray.Reset();
    std::string why;
    EXPECT_FALSE(ValidateControllerConstant(*c, kSampleClipCount, why));
    // The message is checked too, so a refusal for some other reason does not pass.
    EXPECT_NE(why.find("without storage"), std::string::npos) << why;
}

TEST(ControllerBlobRenames, OldFieldNamesReachTheCurrentOnes)
{
    // The lookups below depend on this registration, so it has to come first.
    RegisterControllerConstantRenames();
    struct Case
    {
        const char* className;
        const char* current;
        const char* stored;
    };
    const Case cases[] = {
        {"ControllerConstant", "m_LayerCount", "m_HumanLayerCount"},
        {"ControllerConstant", "m_LayerArray", "m_HumanLayerArray"},
        {"StateConstant", "m_PathID", "m_ID"},
        {"AvatarConstant", "m_AvatarSkeleton", "m_Skeleton"},
        {"AvatarConstant", "m_AvatarSkeletonPose", "m_SkeletonPose"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.current);
        // Looks up by the current name and returns the names under which older data may hold the
        // field: m_PathID of StateConstant can be stored as m_ID.
        const std::vector<const char*> stored = GetRenamedFieldNames(c.className, c.current);
        // Exactly one old name is expected, and asserting that also protects the access to
        // stored[0].
        ASSERT_EQ(stored.size(), 1u);
        EXPECT_STREQ(stored[0], c.stored);
    }
}

} // namespace
} // namespace ctrlblobtest
