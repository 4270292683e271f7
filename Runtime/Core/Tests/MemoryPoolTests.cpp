/*
 * Pins down what callers may rely on in two allocators: a pool that cuts equal blocks out of
 * larger bubbles, and a free list that hands out integer indices. Each test builds its own
 * instance and judges it from outside, through returned pointers or indices, bubble counts and
 * captured log text. Bubbles are created on demand by allocation, so a fresh pool, or one just
 * emptied, counts none.
 */
#include <gtest/gtest.h>
#include <cstring>
#include <set>
#include "Runtime/Core/Containers/IndexFreeList.h"
#include "Runtime/Core/Containers/MemoryPool.h"
#include "Runtime/Core/Tests/LogCapture.h"

TEST(MemoryPool, SmallestBlockIsPointerSized)
{
    // The requested 2 bytes are raised to 8, and later requests are measured against the raised
    // size: 8 passes, 9 is refused.
    MemoryPool pool(false, "tiny", 2, 1024);
    EXPECT_EQ(8, pool.GetBlockSize());
    EXPECT_NE(nullptr, pool.Allocate(4));
    EXPECT_NE(nullptr, pool.Allocate(8));
    LogCapture log;
    EXPECT_EQ(nullptr, pool.Allocate(9));
    EXPECT_TRUE(log.Contains("requested larger amount than block size! requested: 9, blocksize: 8"));
}

TEST(MemoryPool, BubblesHoldWholeBlocks)
{
    MemoryPool pool(false, "EventManager", 12, 4096);
    // 4096 / 12 leaves 341 whole blocks (4092 bytes); the last 4 bytes stay unused.
    EXPECT_EQ(341, pool.GetBlocksPerBubble());
    std::set<void*> blocks;
    for (int i = 0; i < 341; ++i)
    {
        void* block = pool.Allocate();
        ASSERT_NE(nullptr, block);
        std::memset(block, 0xA5, 12); // every block is writable over its whole size
        blocks.insert(block);
    }
    // The set drops duplicates, so 341 entries mean that no block was handed out twice.
    EXPECT_EQ(341u, blocks.size());
    EXPECT_EQ(1u, pool.GetBubbleCount());
    // The first bubble is full, so the 342nd block forces a second one.
    EXPECT_NE(nullptr, pool.Allocate(12));
    EXPECT_EQ(2u, pool.GetBubbleCount());
}

TEST(MemoryPool, OversizedRequestIsReportedWithBothNumbers)
{
    MemoryPool pool(false, "pool", 32, 32768);
    LogCapture log;
    EXPECT_EQ(nullptr, pool.Allocate(33));
    EXPECT_TRUE(log.Contains("requested larger amount than block size! requested: 33, blocksize: 32"));
    EXPECT_EQ(1u, log.Count());
    EXPECT_EQ(kLogTypeError, log.Entries()[0].type);
    // The size check comes before any bubble is made, so a refused request costs no memory.
    EXPECT_EQ(0u, pool.GetBubbleCount());
}

TEST(MemoryPool, FreedBlocksComeBackLastFirst)
{
    MemoryPool pool(false, "pool", 16, 256);
    void* a = pool.Allocate();
    void* b = pool.Allocate();
    pool.Deallocate(a);
    pool.Deallocate(b);
    // Null must not enter the free list, or the next Allocate would return it instead of b.
    pool.Deallocate(nullptr);
    EXPECT_EQ(b, pool.Allocate());
    EXPECT_EQ(a, pool.Allocate());
}

TEST(MemoryPool, UnalignedBlockSizesKeepLinksIntact)
{
    // 13-byte blocks put most free links at unaligned addresses.
    MemoryPool pool(false, "odd", 13, 13 * 20);
    std::set<void*> seen;
    for (int i = 0; i < 60; ++i)
        seen.insert(pool.Allocate());
    // Each bubble holds 260 / 13 = 20 blocks, so 60 allocations fill exactly three. A damaged link
    // would show up here as a repeated address.
    EXPECT_EQ(60u, seen.size());
    EXPECT_EQ(3u, pool.GetBubbleCount());
}

TEST(MemoryPool, BubbleSmallerThanABlockIsRefused)
{
    MemoryPool pool(false, "broken", 64, 32);
    EXPECT_EQ(0, pool.GetBlocksPerBubble());
    LogCapture log;
    EXPECT_EQ(nullptr, pool.Allocate());
    EXPECT_EQ(0u, pool.GetBubbleCount());
    EXPECT_TRUE(log.Contains("bubble size 32 is smaller than the block size 64"));

    MemoryPool negative(false, "negative", 16, -4096);
    EXPECT_EQ(nullptr, negative.Allocate());
}

TEST(MemoryPool, DeallocateAllStartsOver)
{
    MemoryPool pool(false, "pool", 8, 64);
    for (int i = 0; i < 20; ++i)
        pool.Allocate();
    // 64 / 8 gives 8 blocks per bubble, so 20 blocks need three bubbles.
    EXPECT_EQ(3u, pool.GetBubbleCount());
    pool.DeallocateAll();
    EXPECT_EQ(0u, pool.GetBubbleCount());
    EXPECT_NE(nullptr, pool.Allocate());
    EXPECT_EQ(1u, pool.GetBubbleCount());
}

TEST(MemoryPool, StaticPoolsAreKept)
{
    // Allocated on the heap and not deleted here, so the registered pointer stays valid after the
    // test ends.
    MemoryPool* pool = VELMO_NEW(MemoryPool, kMemPoolAlloc)(true, "static test pool", 24, 1024, kMemPoolAlloc);
    MemoryPool::RegisterStaticPool(pool);
    MemoryPool::RegisterStaticPool(nullptr);
    EXPECT_NE(nullptr, pool->Allocate());
}

TEST(IndexFreeList, HandsOutFromOneAndReusesLastFreed)
{
    IndexFreeList list;
    EXPECT_EQ(1, list.Allocate());
    EXPECT_EQ(2, list.Allocate());
    EXPECT_EQ(3, list.Allocate());
    list.Free(2);
    EXPECT_EQ(2, list.Allocate());
    // With the freed 2 used up, numbering goes on after the highest index handed out so far, 3.
    EXPECT_EQ(4, list.Allocate());
    list.Free(1);
    list.Free(4);
    EXPECT_EQ(4, list.Allocate());
    EXPECT_EQ(1, list.Allocate());
    EXPECT_EQ(5, list.Allocate());
}

TEST(IndexFreeList, IndicesNeverHandedOutAreRefused)
{
    IndexFreeList list;
    list.Allocate();
    LogCapture log;
    list.Free(0);
    list.Free(-3);
    // Only index 1 is out at this point. Accepting 2 would put it on the free list while the
    // counter still had to reach it, and it could be handed out twice.
    list.Free(2);
    list.Free(1000);
    EXPECT_EQ(4u, log.Count());
    EXPECT_EQ(2, list.Allocate());
    EXPECT_EQ(3, list.Allocate());
}
