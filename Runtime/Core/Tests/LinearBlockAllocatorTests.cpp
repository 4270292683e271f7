/*
 * Checks an allocator that hands out memory by moving a fill mark through the last of a chain of
 * blocks. A request is placed at the next aligned offset if it fits there, and otherwise a new
 * block is added, of the usual size or as large as the request. Single requests are not given
 * back; Reset empties the allocator, keeping the first block or freeing that too. The tests follow
 * this through the block count, the fill of a block and the byte counters of the memory labels.
 */
#include <gtest/gtest.h>
#include <cstdint>
#include "Runtime/Core/Memory/BaseAllocator.h"
#include "Runtime/Core/Memory/LinearBlockAllocator.h"
#include "Runtime/Core/Tests/MemoryTestSupport.h"

namespace
{
class LinearBlockAllocatorTest : public testing::Test
{
protected:
    LinearBlockAllocatorTest() { InitializedMemoryManager(); }

    static char* Data(const LinearBlockAllocator::Block* block) { return block->data; }
    // fill points just past the last byte taken, so the difference counts alignment gaps as well.
    static size_t Used(const LinearBlockAllocator::Block* block) { return block->fill - block->data; }

    LinearBlockAllocator m_Allocator{1024, kMemTerrain};
};
} // namespace

TEST_F(LinearBlockAllocatorTest, TreeRecordsFromAFreshBlockFollowEachOther)
{
    char* first = static_cast<char*>(m_Allocator.Allocate(220, 4));
    ASSERT_EQ(m_Allocator.GetBlockCount(), 1u);
    const LinearBlockAllocator::Block* block = m_Allocator.GetFirstBlock();
    EXPECT_EQ(first, Data(block));
    EXPECT_EQ(reinterpret_cast<uintptr_t>(Data(block)) % 16, 0u);
    // 220 is a multiple of 4, so no gaps arise, and four records take 880 of the 1024 bytes.
    for (int i = 1; i < 4; ++i)
        EXPECT_EQ(m_Allocator.Allocate(220, 4), Data(block) + 220 * i);
    EXPECT_EQ(block->label, kMemTerrain);
    EXPECT_EQ(block->size, 1024u);
}

TEST_F(LinearBlockAllocatorTest, ALargerRequestGetsABlockOfExactlyItsSize)
{
    m_Allocator.Allocate(10, 1);
    char* big = static_cast<char*>(m_Allocator.Allocate(5000, 8));
    ASSERT_EQ(m_Allocator.GetBlockCount(), 2u);
    EXPECT_EQ(m_Allocator.GetLastBlock()->size, 5000u);
    EXPECT_EQ(big, Data(m_Allocator.GetLastBlock()));
    // The first block's tail stays empty: only the last block takes requests.
    m_Allocator.Allocate(4, 4);
    // The 5000 byte block is already full, so even 4 bytes need a third block, although the first
    // still has 1014 bytes left.
    EXPECT_EQ(m_Allocator.GetBlockCount(), 3u);
    EXPECT_EQ(Used(m_Allocator.GetFirstBlock()), 10u);
}

TEST_F(LinearBlockAllocatorTest, AlignmentGapsAndOverflowIntoANewAlignedBlock)
{
    struct Case
    {
        size_t fill, size, alignment, expectedOffset;
        bool newBlock;
    };
    // With 1013 bytes taken, alignment 8 moves the start to 1016. There 8 bytes end exactly at
    // 1024, while 9 would end at 1025 and go to offset 0 of a new block.
    const Case cases[] = {
        {3, 8, 4, 4, false},       // gap 1
        {3, 8, 16, 16, false},     // gap 13
        {5, 1, 1, 5, false},       // no gap
        {1013, 8, 8, 1016, false}, // fits exactly with its gap
        {1013, 9, 8, 0, true},     // gap plus size one byte too many
        {1020, 16, 16, 0, true},   // aligned at the start of the new block
    };
    for (const Case& c : cases)
    {
        LinearBlockAllocator allocator(1024, kMemTerrain);
        // Alignment 1 adds no gap, so the fill mark stands exactly at c.fill.
        allocator.Allocate(c.fill, 1);
        char* result = static_cast<char*>(allocator.Allocate(c.size, c.alignment));
        const LinearBlockAllocator::Block* block = allocator.GetLastBlock();
        EXPECT_EQ(allocator.GetBlockCount(), c.newBlock ? 2u : 1u) << c.fill << " " << c.size;
        EXPECT_EQ(result, Data(block) + c.expectedOffset) << c.fill << " " << c.size;
        EXPECT_EQ(reinterpret_cast<uintptr_t>(result) % c.alignment, 0u);
        EXPECT_EQ(Used(block), c.expectedOffset + c.size);
    }
}

TEST_F(LinearBlockAllocatorTest, ResetKeepsOnlyTheFirstBlockEmptiedOrFreesAll)
{
    LinearBlockAllocator empty(1024, kMemTerrain);
    empty.Reset(true);
    empty.Reset(false);
    EXPECT_EQ(empty.GetBlockCount(), 0u);

    // After the first 1000 bytes only 24 are left, so the second request opens a block, and 3000
    // exceeds the usual size and gets its own.
    m_Allocator.Allocate(1000, 4);
    m_Allocator.Allocate(1000, 4);
    m_Allocator.Allocate(3000, 4);
    ASSERT_EQ(m_Allocator.GetBlockCount(), 3u);
    char* firstData = Data(m_Allocator.GetFirstBlock());
    m_Allocator.Reset(false);
    ASSERT_EQ(m_Allocator.GetBlockCount(), 1u);
    EXPECT_EQ(m_Allocator.GetFirstBlock(), m_Allocator.GetLastBlock());
    EXPECT_EQ(Used(m_Allocator.GetFirstBlock()), 0u);
    EXPECT_EQ(m_Allocator.GetFirstBlock()->size, 1024u);
    // The whole first block is free again.
    EXPECT_EQ(m_Allocator.Allocate(1024, 16), firstData);
    EXPECT_EQ(m_Allocator.GetBlockCount(), 1u);

    m_Allocator.Reset(true);
    EXPECT_EQ(m_Allocator.GetBlockCount(), 0u);
    EXPECT_EQ(m_Allocator.GetLastBlock(), nullptr);
    EXPECT_NE(m_Allocator.Allocate(8, 8), nullptr);
}

TEST_F(LinearBlockAllocatorTest, EveryBlockIsReturnedToItsLabels)
{
    // Two labels are watched: the allocator's own, kMemTerrain, and kMemPoolAlloc. Both counters
    // must return to their starting values.
    BaseAllocator* data = GetMemoryManager().GetAllocator(kMemTerrain);
    BaseAllocator* records = GetMemoryManager().GetAllocator(kMemPoolAlloc);
    const size_t dataBefore = data->GetUsedBytes();
    const size_t recordsBefore = records->GetUsedBytes();
    {
        LinearBlockAllocator allocator(256, kMemTerrain);
        // A 256 byte block holds two requests of 100, so the loop makes ten blocks.
        for (int i = 0; i < 20; ++i)
            allocator.Allocate(100, 4);
        EXPECT_GT(data->GetUsedBytes(), dataBefore);
        allocator.Reset(false);
        allocator.Allocate(100, 4);
    }
    EXPECT_EQ(data->GetUsedBytes(), dataBefore);
    EXPECT_EQ(records->GetUsedBytes(), recordsBefore);
}
