/*
 * Checks the exact bytes a BlobWriter leaves in its buffer: pointer width, offsets, alignment
 * padding, byte swapping and the sharing of equal targets. The helpers follow the call order the
 * writer needs: push a block of known size, let each pointer field reserve its place, then push,
 * fill and pop the block it points to, and last offer that block for sharing. The tests read the
 * raw buffer back; an offset counts from the position of the pointer field itself, not from the
 * start of the buffer.
 */
#include <gtest/gtest.h>
#include <vector>
#include "Runtime/Core/Tests/LogCapture.h"
#include "Runtime/Serialize/BlobWriter.h"

namespace
{
// A field list as the animation code writes them: a structure holding one
// offset pointer to an array of 4-byte values.
struct ValueArray
{
    std::vector<UInt32> values;
};

// Writes one pointer field and its target. The info filled by TransferOffsetPtr has to live until
// ReduceCopy, which comes after PopBlock because the target's bytes are complete only then. An
// empty array is written as a null pointer and pushes no block.
void TransferArrayTarget(BlobWriter& writer, const ValueArray& array)
{
    BlobReduceInfo info;
    bool hasTarget = !array.values.empty();
    writer.TransferOffsetPtr(hasTarget, info, 4);
    if (hasTarget)
    {
        EXPECT_TRUE(writer.ShouldStartNewBlock());
        writer.Push(static_cast<UInt32>(array.values.size() * 4), array.values.data(), 4);
        for (UInt32 v : array.values)
            writer.Transfer(v);
        writer.PopBlock();
        // The second argument is the step of the search. With 4, a match may begin at any 4-byte
        // value, which is how {2,3} can be found 4 bytes into {1,2,3}.
        writer.ReduceCopy(info, 4);
    }
}

// Root structure: the given pointers, one after the other.
void WriteRoot(BlobWriter& writer, const std::vector<ValueArray>& arrays)
{
    ASSERT_TRUE(writer.ShouldStartNewBlock());
    // The root's size is fixed before its fields are written, so the targets land behind all the
    // pointers: three 4-byte pointers put the first array at 12.
    writer.Push(writer.OffsetPtrSize() * static_cast<UInt32>(arrays.size()), &arrays, 4);
    for (const ValueArray& a : arrays)
        TransferArrayTarget(writer, a);
    writer.PopBlock();
}

UInt32 Word(const dynamic_array<UInt8>& b, size_t at)
{
    UInt32 v;
    // Copied with memcpy because the offset need not be aligned for a UInt32. The word comes out
    // in host byte order, so this suits unswapped buffers.
    std::memcpy(&v, b.data() + at, 4);
    return v;
}

std::vector<UInt8> BufferBytes(const dynamic_array<UInt8>& b)
{
    return std::vector<UInt8>(b.begin(), b.end());
}
}

TEST(BlobWriter, PointerOnTheRunningDeviceTakesEightBytes)
{
    dynamic_array<UInt8> buffer;
    BlobWriter writer(buffer, 0, -2);
    EXPECT_TRUE(writer.HasNoTargetPlatform());
    WriteRoot(writer, {ValueArray{{10, 11, 12}}});

    // 8 bytes of pointer and three 4-byte values.
    ASSERT_EQ(buffer.size(), 20u);
    EXPECT_EQ(Word(buffer, 0), 8u); // the pointer's 8 bytes end where the array starts
    EXPECT_EQ(Word(buffer, 4), 0u);
    EXPECT_EQ(Word(buffer, 8), 10u);
    EXPECT_EQ(Word(buffer, 12), 11u);
    EXPECT_EQ(Word(buffer, 16), 12u);
    EXPECT_EQ(writer.BlockDepth(), 0u);
}

TEST(BlobWriter, NullPointerWritesZeroAndOpensNoBlock)
{
    dynamic_array<UInt8> buffer;
    BlobWriter writer(buffer, 0, 9);
    writer.Push(4, nullptr, 4);
    BlobReduceInfo info;
    writer.TransferOffsetPtr(false, info, 4);
    EXPECT_FALSE(writer.ShouldStartNewBlock());
    // With no target, the three positions stay at kBlobNoTarget, so nothing in the info can be
    // mistaken for a place in the buffer.
    EXPECT_EQ(info.fieldPosition, kBlobNoTarget);
    EXPECT_EQ(info.targetStart, kBlobNoTarget);
    EXPECT_EQ(info.sizeBeforeTarget, kBlobNoTarget);
    writer.PopBlock();
    ASSERT_EQ(buffer.size(), 4u);
    EXPECT_EQ(Word(buffer, 0), 0u);
}

TEST(BlobWriter, EightByteOffsetPlatformsAndSwapping)
{
    struct Case
    {
        SInt32 platform;
        UInt32 flags;
        std::vector<UInt8> pointer;
        std::vector<UInt8> firstValue;
    };
    // Platform 20 swaps the offset as one 8-byte number, so the 8 moves to the last byte. Platform
    // -2 also takes 8 bytes but swaps the low word by itself: the 8 ends in byte 3 and the zero
    // upper word still follows.
    const Case cases[] = {
        {20, 0, {8, 0, 0, 0, 0, 0, 0, 0}, {10, 0, 0, 0}},
        {20, kBlobSwapFlag, {0, 0, 0, 0, 0, 0, 0, 8}, {0, 0, 0, 10}},
        {9, 0, {4, 0, 0, 0}, {10, 0, 0, 0}},
        {9, kBlobSwapFlag, {0, 0, 0, 4}, {0, 0, 0, 10}},
        {-2, kBlobSwapFlag, {0, 0, 0, 8, 0, 0, 0, 0}, {0, 0, 0, 10}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "platform " << c.platform << " flags " << c.flags);
        dynamic_array<UInt8> buffer;
        BlobWriter writer(buffer, c.flags, c.platform);
        WriteRoot(writer, {ValueArray{{10, 11, 12}}});
        std::vector<UInt8> bytes = BufferBytes(buffer);
        ASSERT_EQ(bytes.size(), c.pointer.size() + 12);
        EXPECT_EQ(std::vector<UInt8>(bytes.begin(), bytes.begin() + c.pointer.size()), c.pointer);
        EXPECT_EQ(std::vector<UInt8>(bytes.begin() + c.pointer.size(), bytes.begin() + c.pointer.size() + 4), c.firstValue);
    }
}

TEST(BlobWriter, TargetsAreAlignedAfterTheData)
{
    dynamic_array<UInt8> buffer;
    BlobWriter writer(buffer, 0, 9);
    writer.Push(5, nullptr, 4); // a pointer and a byte
    BlobReduceInfo info;
    // The target's start comes from the end of the whole block, not from what has been written so
    // far: the block ends at 5, and 5 rounded up to the alignment 8 is 8. Bytes 5 to 7 are
    // padding.
    writer.TransferOffsetPtr(true, info, 8);
    writer.Transfer(UInt8(0x7F));
    EXPECT_EQ(info.fieldPosition, 0u);
    EXPECT_EQ(info.targetStart, 8u);
    EXPECT_EQ(info.sizeBeforeTarget, 5u);
    // Pushed with the same alignment as the pointer was given, so that the block begins at the 8
    // already stored in the field.
    writer.Push(4, nullptr, 8);
    writer.Transfer(UInt32(3));
    writer.PopBlock();
    writer.PopBlock();
    ASSERT_EQ(buffer.size(), 12u);
    EXPECT_EQ(Word(buffer, 0), 8u);
    EXPECT_EQ(buffer[4], 0x7F);
    EXPECT_EQ(Word(buffer, 8), 3u);
}

TEST(BlobWriter, DeduplicationSharesEqualTargets)
{
    const std::vector<ValueArray> arrays = {ValueArray{{1, 2, 3}}, ValueArray{{1, 2, 3}}, ValueArray{{2, 3}}};

    dynamic_array<UInt8> plain;
    {
        BlobWriter writer(plain, 0, 9);
        WriteRoot(writer, arrays);
    }
    EXPECT_EQ(plain.size(), 12u + 12u + 12u + 8u);

    dynamic_array<UInt8> shared;
    BlobWriter writer(shared, 0, 9);
    // Switched on before the first write, so that each array is compared with the bytes already in
    // the buffer.
    writer.SetDeduplication(true);
    WriteRoot(writer, arrays);
    // Root of three 4-byte pointers, then {1,2,3} once; {2,3} is found inside it.
    ASSERT_EQ(shared.size(), 24u);
    EXPECT_EQ(Word(shared, 0), 12u);                      // field 0 -> 12
    EXPECT_EQ(Word(shared, 4), 8u);                       // field 4 -> 12 as well
    EXPECT_EQ(Word(shared, 8), 8u);                       // field 8 -> 16: the {2,3} inside {1,2,3}
    EXPECT_EQ(Word(shared, 12), 1u);
    EXPECT_EQ(Word(shared, 16), 2u);
    EXPECT_EQ(Word(shared, 20), 3u);
}

TEST(BlobWriter, DeduplicatedBackwardPointerKeepsAZeroUpperWord)
{
    dynamic_array<UInt8> buffer;
    BlobWriter writer(buffer, 0, 20);
    writer.SetDeduplication(true);
    // A 4-byte value 7, then a pointer to an array {7}: the array is found at 0.
    writer.Push(12, nullptr, 4);
    writer.Transfer(UInt32(7));
    TransferArrayTarget(writer, ValueArray{{7}});
    writer.PopBlock();
    // The array's own copy of 7 is dropped again, which leaves the 12 bytes of the root. The field
    // is at 4 and its target at 0, so the offset is 0 - 4 = -4, and the sign is not carried into
    // the upper word.
    ASSERT_EQ(buffer.size(), 12u);
    EXPECT_EQ(Word(buffer, 4), static_cast<UInt32>(-4));
    EXPECT_EQ(Word(buffer, 8), 0u);
}

TEST(BlobWriter, MisuseIsReportedNotWritten)
{
    LogCapture log;
    dynamic_array<UInt8> buffer;
    BlobWriter writer(buffer, 0, 9);
    writer.Transfer(UInt32(1)); // no block
    writer.Push(4, nullptr, 4);
    writer.Transfer(UInt32(1));
    writer.Transfer(UInt32(2)); // past the block
    writer.PopBlock();
    writer.PopBlock();
    EXPECT_EQ(buffer.size(), 4u);
    EXPECT_EQ(Word(buffer, 0), 1u);
    // One message each for the write without a block, the write past the 4-byte block and the
    // second PopBlock, which has no block left to close.
    EXPECT_EQ(log.Count(), 3u);

    BlobReduceInfo info{0, 0, 0};
    writer.SetDeduplication(true);
    writer.ReduceCopy(info, 0); // a zero step would never advance
    // The size must still be 4. The messages were counted before this call, so whether it reports
    // anything is not tested.
    EXPECT_EQ(buffer.size(), 4u);
}
