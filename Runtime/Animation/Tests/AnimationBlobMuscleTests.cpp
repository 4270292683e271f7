// A clip's muscle constant: defaults, its stream through the blob transfers,
// fixed-array counts, counts the stream cannot hold, its type tree.
#include <gtest/gtest.h>
#include <cmath>
#include <cstring>
#include <limits>
#include "Runtime/Animation/Tests/AnimationBlobTestSupport.h"
#include "Runtime/Core/Tests/LogCapture.h"
#include "Runtime/Core/Transfer/TypeTreeBuilder.h"

namespace blobtest
{
namespace
{

// The round trip test relies on these values when it checks the addresses of the clip, the binding
// and the constant.
static_assert(alignof(Clip) >= alignof(void*) && alignof(ClipMuscleConstant) == 16, "records holding pointers align to 8");

// Reads bytes into a fresh constant made in allocator, as the clip does.
bool MuscleRead(const dynamic_array<UInt8>& bytes, ChainedAllocator& allocator, ClipMuscleConstant*& constant)
{
    // The holder starts without a constant, so its Transfer makes one in allocator. The result
    // therefore outlives the holder and lasts as long as the allocator's blocks.
    MuscleHolder holder(allocator);
    ReadFromBytes(bytes, holder, 64);
    // Handed out whether or not the read succeeded, so callers check the returned flag before they
    // rely on the contents.
    constant = holder.constant;
    return holder.ok;
}

// Compares bits, not values: a NaN matches itself and -0.0 differs from 0.0. Size zero is answered
// first because an empty array's pointer may be null, which memcmp does not allow even for no
// bytes.
bool MuscleSameBits(const void* a, const void* b, size_t size) { return size == 0 || std::memcmp(a, b, size) == 0; }

TEST(AnimationBlobMuscleTest, DefaultConstantWritesAnEmptyClip)
{
    ChainedAllocator writerAllocator(ChainedAllocator::kClipBlockSize);
    MuscleHolder writer(writerAllocator); // no constant: one is made fresh
    const dynamic_array<UInt8> bytes = WriteToBytes(writer);
    ASSERT_TRUE(writer.ok);

    ChainedAllocator allocator(ChainedAllocator::kClipBlockSize);
    ClipMuscleConstant* read = nullptr;
    ASSERT_TRUE(MuscleRead(bytes, allocator, read));
    EXPECT_EQ(read->m_StartTime, 0.0f);
    EXPECT_EQ(read->m_StopTime, 1.0f);
    // -1 is the default of an index entry; the fixed-array test depends on it to tell untouched
    // entries from stored ones.
    for (SInt32 index : read->m_IndexArray)
        EXPECT_EQ(index, -1);
    EXPECT_TRUE(read->m_KeepOriginalPositionY);
    EXPECT_FALSE(read->m_LoopTime);
    EXPECT_EQ(read->m_DeltaPose.m_RootX, tavrin::math::xform());
    EXPECT_EQ(read->m_DeltaPose.m_GoalArray[3].m_WeightT, 0.0f);
    EXPECT_EQ(read->m_MotionStopX, tavrin::math::xform());
    // An empty clip still has its clip and binding records after reading; only the arrays with a
    // count of zero stay null.
    ASSERT_FALSE(read->m_Clip.IsNull());
    const Clip& clip = *read->m_Clip;
    EXPECT_EQ(clip.m_StreamedClip.dataSize, 0u);
    EXPECT_TRUE(clip.m_StreamedClip.data.IsNull());
    EXPECT_EQ(clip.m_DenseClip.m_SampleArraySize, 0u);
    EXPECT_TRUE(clip.m_DenseClip.m_SampleArray.IsNull());
    EXPECT_TRUE(clip.m_ConstantClip.data.IsNull());
    ASSERT_FALSE(clip.m_Binding.IsNull());
    EXPECT_EQ(clip.m_Binding->m_Count, 0u);
    EXPECT_TRUE(clip.m_Binding->m_ValueArray.IsNull());
    EXPECT_TRUE(read->m_ValueArrayDelta.IsNull());

    // Empty arrays take nothing: the block holds the constant, the clip and its binding only.
    ASSERT_EQ(allocator.GetBlockCount(), 1u);
    // The distance from the block's data to the cursor includes alignment padding, for which the
    // bound below leaves 32 bytes. It measures the whole use only because there is a single block.
    const size_t used = size_t(allocator.GetCursor() - allocator.GetBegin()->data);
    EXPECT_LE(used, sizeof(ClipMuscleConstant) + sizeof(Clip) + sizeof(ValueArrayConstant) + 32);
}

TEST(AnimationBlobMuscleTest, RoundTripKeepsEveryPartBitForBit)
{
    ChainedAllocator source(ChainedAllocator::kClipBlockSize);
    MuscleContents contents;
    contents.streamed = {1, 0xFFFFFFFFu, 0x7FC00001u, 42};
    contents.streamedCurves = 3;
    // Values that a lossy path would change: -0.0 compares equal to 0.0, and 1e-39 lies below the
    // smallest normal float, so flushing to zero would lose it.
    contents.dense = {0.5f, -0.0f, std::numeric_limits<float>::infinity(), 1e-39f, 2.0f, 3.0f};
    // Six samples over two curves give the three frames expected below.
    contents.denseCurves = 2;
    // A NaN is unequal to itself, so this array can only be checked by its bits.
    contents.constants = {7.0f, std::nanf("")};
    contents.values = {{11, 4, 1, 0}, {12, 4, 1, 1}, {0xDEADBEEFu, 114, 5, 2}};
    contents.deltas = {{0.0f, 1.0f}, {-2.5f, 2.5f}};
    contents.start = 0.25f;
    contents.stop = 2.75f;
    ClipMuscleConstant* original = MakeMuscleConstant(source, contents);
    original->m_IndexArray[5] = 77;
    original->m_LoopTime = true;
    original->m_KeepOriginalPositionY = false;
    original->m_HeightFromFeet = true;
    original->m_StartX.t = tavrin::math::float4(1, 2, 3, 0);
    original->m_DeltaPose.m_DoFArray[51] = 0.125f;
    original->m_DeltaPose.m_RightHandPose.m_DoFArray[19] = -4.0f;
    original->m_DeltaPose.m_GoalArray[2].m_WeightR = 0.5f;
    original->m_AverageSpeed = tavrin::math::float4(0.5f, 0, 1, 0);

    // The stream is written from source's records and read into a separate allocator, so nothing
    // read may point back into source.
    const dynamic_array<UInt8> bytes = WriteMuscle(*original);
    ChainedAllocator allocator(ChainedAllocator::kClipBlockSize);
    ClipMuscleConstant* read = nullptr;
    ASSERT_TRUE(MuscleRead(bytes, allocator, read));
    // Comparing the two streams also covers the fields that have no check of their own below.
    EXPECT_EQ(Bytes(WriteMuscle(*read)), Bytes(bytes)); // the second write is the first

    const Clip& clip = *read->m_Clip;
    EXPECT_EQ(clip.m_StreamedClip.curveCount, 3u);
    EXPECT_EQ(clip.m_DenseClip.m_CurveCount, 2u);
    EXPECT_EQ(clip.m_DenseClip.m_FrameCount, 3);
    EXPECT_EQ(clip.m_DenseClip.m_SampleRate, 30.0f);
    // One stored array or record: count elements of size bytes each. A null expected means that
    // the contents are not compared, as for the records that hold pointers, whose bits depend on
    // where their targets were allocated.
    struct Part
    {
        const char* name;
        const void* data;
        size_t count, size;
        const void* expected;
        size_t alignment;
    };
    const Part parts[] = {
        {"streamed words", clip.m_StreamedClip.data.Get(), clip.m_StreamedClip.dataSize, 4, contents.streamed.data(), 4},
        {"dense samples", clip.m_DenseClip.m_SampleArray.Get(), clip.m_DenseClip.m_SampleArraySize, 4, contents.dense.data(), 4},
        {"constant values", clip.m_ConstantClip.data.Get(), clip.m_ConstantClip.dataSize, 4, contents.constants.data(), 4},
        {"value layout", clip.m_Binding->m_ValueArray.Get(), clip.m_Binding->m_Count, sizeof(ValueConstant), contents.values.data(), 4},
        {"value deltas", read->m_ValueArrayDelta.Get(), read->m_ValueArrayDeltaCount, sizeof(ValueDelta), contents.deltas.data(), 4},
        {"the clip", read->m_Clip.Get(), 1, sizeof(Clip), nullptr, alignof(void*)},
        {"the binding", clip.m_Binding.Get(), 1, sizeof(ValueArrayConstant), nullptr, alignof(void*)},
        {"the constant", read, 1, sizeof(ClipMuscleConstant), nullptr, 16},
    };
    // Runs parallel to parts by index, so a new row there needs its count at the same position
    // here.
    const size_t expectedCounts[] = {contents.streamed.size(), contents.dense.size(), contents.constants.size(), contents.values.size(),
                                     contents.deltas.size(), 1, 1, 1};
    for (size_t i = 0; i < sizeof(parts) / sizeof(parts[0]); ++i)
    {
        const Part& part = parts[i];
        SCOPED_TRACE(part.name);
        EXPECT_EQ(part.count, expectedCounts[i]);
        // Asks for the whole range, not just the first byte: an array that began in a block and
        // ran past its end would fail.
        EXPECT_TRUE(allocator.Owns(part.data, part.count * part.size)); // inside the clip's blocks
        EXPECT_TRUE(Aligned(part.data, part.alignment));
        if (part.expected != nullptr)
        {
            EXPECT_TRUE(MuscleSameBits(part.data, part.expected, part.count * part.size));
        }
    }
    EXPECT_EQ(read->m_StartTime, 0.25f);
    EXPECT_EQ(read->m_StopTime, 2.75f);
    EXPECT_EQ(read->m_IndexArray[5], 77);
    // The neighbour of the changed entry keeps its default, so the entries were not shifted.
    EXPECT_EQ(read->m_IndexArray[6], -1);
    EXPECT_TRUE(read->m_LoopTime);
    EXPECT_FALSE(read->m_KeepOriginalPositionY);
    EXPECT_TRUE(read->m_HeightFromFeet);
    EXPECT_EQ(read->m_StartX.t, tavrin::math::float4(1, 2, 3, 0));
    EXPECT_EQ(read->m_DeltaPose.m_DoFArray[51], 0.125f);
    EXPECT_EQ(read->m_DeltaPose.m_RightHandPose.m_DoFArray[19], -4.0f);
    EXPECT_EQ(read->m_DeltaPose.m_GoalArray[2].m_WeightR, 0.5f);

    // All of it goes at once.
    allocator.Reset();
    // read, clip and the pointers in parts all dangle now, so only the allocator itself is asked.
    EXPECT_EQ(allocator.GetBlockCount(), 0u);
}

// The index array stored with other counts than its 134 entries.
TEST(AnimationBlobMuscleTest, FixedArrayCountsKeepTheCapacity)
{
    ChainedAllocator source(ChainedAllocator::kClipBlockSize);
    MuscleContents contents;
    // This delta and the flag set below are read back in every case to show that the reader is
    // still at the right place after an index array of another length.
    contents.deltas = {{3.0f, 4.0f}};
    ClipMuscleConstant* original = MakeMuscleConstant(source, contents);
    // Every entry gets its own value, none of them -1, so a kept entry cannot be mistaken for a
    // default or for a neighbour.
    for (SInt32 i = 0; i < 134; ++i)
        original->m_IndexArray[i] = 1000 + i;
    original->m_HeightFromFeet = true;
    const dynamic_array<UInt8> bytes = WriteMuscle(*original);
    // The count word and all 134 entries form the pattern, 135 words or 540 bytes, so the splice
    // replaces the whole stored array and not a part of it.
    std::vector<UInt32> indexWords = {134};
    for (SInt32 i = 0; i < 134; ++i)
        indexWords.push_back(UInt32(1000 + i));

    struct Case
    {
        const char* name;
        UInt32 count; // stored count; entries 1000 + i as far as the stream has them
        // Entries below this index hold the stored values, the rest -1. For a count of 140 it is
        // 134, the capacity.
        size_t expectKept;
    };
    const Case cases[] = {
        {"surplus entries are read and skipped", 140, 134},
        {"the full count", 134, 134},
        {"fewer entries keep the defaults", 10, 10},
        {"none", 0, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const dynamic_array<UInt8> pattern = Words(indexWords);
        // The replacement may change the stream's length: a count of 140 makes 141 words, 24 bytes
        // more than the pattern, and a count of 10 makes 11 words, 496 bytes fewer.
        std::vector<UInt32> stored = {c.count};
        for (UInt32 i = 0; i < c.count; ++i)
            stored.push_back(1000 + i);
        const dynamic_array<UInt8> replacement = Words(stored);
        dynamic_array<UInt8> spliced = bytes;
        ASSERT_TRUE(Splice(spliced, pattern, replacement));
        // A new allocator and constant for each case, so entries beyond a short count show the
        // defaults and not values from the case before.
        ChainedAllocator allocator(ChainedAllocator::kClipBlockSize);
        ClipMuscleConstant* read = nullptr;
        ASSERT_TRUE(MuscleRead(spliced, allocator, read));
        for (size_t i = 0; i < ClipMuscleConstant::kIndexCount; ++i)
            EXPECT_EQ(read->m_IndexArray[i], i < c.expectKept ? SInt32(1000 + i) : -1) << i;
        // What follows is read in step.
        ASSERT_EQ(read->m_ValueArrayDeltaCount, 1u);
        EXPECT_EQ(read->m_ValueArrayDelta->m_Stop, 4.0f);
        EXPECT_TRUE(read->m_HeightFromFeet);
    }
}

// A stored count the stream cannot hold: refused before anything is
// allocated for it (no block of its size, no out-of-memory report).
TEST(AnimationBlobMuscleTest, CountsTheStreamCannotHoldAreRefused)
{
    ChainedAllocator source(ChainedAllocator::kClipBlockSize);
    MuscleContents contents;
    // The marker values make each count findable. A bare 1 or 2 can occur in many places in the
    // stream, but not followed by one of these words.
    contents.streamed = {0x5151A0A0u, 0x5252A0A0u};
    contents.deltas = {{31.0f, 32.0f}};
    contents.values = {{0x5353A0A0u, 1, 2, 3}};
    // Written once; each case edits its own copy of these bytes.
    const dynamic_array<UInt8> bytes = WriteMuscle(*MakeMuscleConstant(source, contents));
    float d0 = 31.0f, d1 = 32.0f;
    UInt32 d0w, d1w;
    // The patterns are made of 32-bit words, so the floats are turned into words by copying their
    // bits; a cast would convert the values instead.
    std::memcpy(&d0w, &d0, 4);
    std::memcpy(&d1w, &d1, 4);

    struct Case
    {
        const char* name;
        dynamic_array<UInt8> pattern, replacement;
        size_t cut; // bytes cut off the end
    };
    // The bad counts sit at the edges of 32-bit arithmetic: 0x40000000 words of 4 bytes are 2^32
    // bytes, which is 0 in a 32-bit product and would pass a careless size check. 0x7FFFFFFF is
    // the largest positive signed count, and 0x80000000 is negative when read as signed.
    const Case cases[] = {
        {"streamed words", Words({2, 0x5151A0A0u}), Words({0x40000000u, 0x5151A0A0u}), 0},
        {"value layout", Words({1, 0x5353A0A0u}), Words({0x10000000u, 0x5353A0A0u}), 0},
        {"value deltas", Words({1, d0w, d1w}), Words({0x7FFFFFFFu, d0w, d1w}), 0},
        {"a negative count", Words({1, d0w, d1w}), Words({0x80000000u, d0w, d1w}), 0},
        {"a truncated stream", Words({}), Words({}), 12},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        dynamic_array<UInt8> spliced = bytes;
        // The truncated case has no pattern and only loses its last 12 bytes.
        if (!c.pattern.empty())
        {
            ASSERT_TRUE(Splice(spliced, c.pattern, c.replacement));
        }
        // Cut after the splice, so cut counts from the end of the edited stream; zero leaves it
        // whole.
        spliced.resize_uninitialized(spliced.size() - c.cut);
        LogCapture log;
        ChainedAllocator allocator(ChainedAllocator::kClipBlockSize);
        ClipMuscleConstant* read = nullptr;
        EXPECT_FALSE(MuscleRead(spliced, allocator, read));
        // At least one message: the number of reports for one bad count is not fixed.
        EXPECT_GE(log.Count(), 1u);
        EXPECT_FALSE(log.Contains("out of memory"));
        // A request larger than a block gets a block of its own size, so a larger block here would
        // show that memory was taken for the bad count.
        for (const ChainedAllocator::Block* block = allocator.GetBegin(); block != nullptr; block = block->next)
            EXPECT_LE(block->size, ChainedAllocator::kClipBlockSize);
    }
}

TEST(AnimationBlobMuscleTest, TypeTreeDescribesADefaultConstant)
{
    ChainedAllocator allocator(ChainedAllocator::kClipBlockSize);
    ClipMuscleConstant constant;
    // The holder gets a constant from the stack, so its Transfer does not make one in allocator
    // and the block count below can stay zero.
    MuscleHolder holder(allocator, &constant);
    TypeTree tree;
    TypeTreeBuilder builder(tree, 0);
    // The root node is opened and closed by hand because the holder's Transfer adds only what lies
    // below it. Paths passed to FindByPath start under this root, at m_MuscleClip.
    builder.BeginTransfer("Base", "Holder", &holder, 0);
    holder.Transfer(builder);
    builder.EndTransfer();
    EXPECT_EQ(allocator.GetBlockCount(), 0u); // described, nothing allocated
    // The clip's fields appear in the tree although the pointer stays null, so describing a
    // pointed-to type needs no object.
    EXPECT_TRUE(constant.m_Clip.IsNull());

    struct Case
    {
        // In these paths the element of an array is reached by Array.data, and the target of an
        // OffsetPtr by data alone.
        const char* path;
        const char* type;
    };
    const Case cases[] = {
        {"m_MuscleClip", "ClipMuscleConstant"},
        {"m_MuscleClip.m_DeltaPose", "HumanPose"},
        {"m_MuscleClip.m_DeltaPose.m_GoalArray", "staticvector"},
        {"m_MuscleClip.m_DeltaPose.m_GoalArray.Array.data", "HumanGoal"},
        {"m_MuscleClip.m_DeltaPose.m_LeftHandPose.m_DoFArray", "staticvector"},
        {"m_MuscleClip.m_StartX.t.x", "float"},
        {"m_MuscleClip.m_AverageSpeed", "float4"},
        {"m_MuscleClip.m_Clip", "OffsetPtr"},
        {"m_MuscleClip.m_Clip.data", "Clip"},
        {"m_MuscleClip.m_Clip.data.m_StreamedClip.data", "vector"},
        {"m_MuscleClip.m_Clip.data.m_StreamedClip.data.Array.data", "unsigned int"},
        {"m_MuscleClip.m_Clip.data.m_DenseClip.m_SampleArray", "vector"},
        {"m_MuscleClip.m_Clip.data.m_ConstantClip.data.Array.data", "float"},
        {"m_MuscleClip.m_Clip.data.m_Binding", "OffsetPtr"},
        {"m_MuscleClip.m_Clip.data.m_Binding.data", "ValueArrayConstant"},
        {"m_MuscleClip.m_Clip.data.m_Binding.data.m_ValueArray.Array.data", "ValueConstant"},
        {"m_MuscleClip.m_IndexArray", "staticvector"},
        {"m_MuscleClip.m_IndexArray.Array.data", "int"},
        {"m_MuscleClip.m_ValueArrayDelta.Array.data", "ValueDelta"},
        {"m_MuscleClip.m_HeightFromFeet", "bool"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.path);
        const TypeTree* node = TypeTree::FindByPath(tree, c.path);
        ASSERT_NE(node, nullptr);
        EXPECT_EQ(node->m_Type, c.type);
    }
    // The result is used without a null check: the table's first row asserts this same path, and a
    // failed assertion there ends the test.
    EXPECT_EQ(TypeTree::FindByPath(tree, "m_MuscleClip")->m_Version, 2);
    // The last child being this flag shows that the field list was described to its end.
    EXPECT_EQ(TypeTree::FindByPath(tree, "m_MuscleClip")->m_Children.back().m_Name, "m_HeightFromFeet");
}

} // namespace
} // namespace blobtest
