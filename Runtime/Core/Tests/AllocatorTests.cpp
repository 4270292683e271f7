/*
 * Checks the allocators from the bottom up: the size-prefix allocator, the tracked label allocator
 * built on it, the pooled heap, and the allocator over the C library. Most cases allocate, compare
 * the size, count, overhead and reserve counters with worked figures, then free and expect zero.
 * Special memory sources stand in for the low-level one where fixed addresses or refused requests
 * are needed. Their state is static, so each test that changes it restores it before it ends.
 * LogCapture collects messages for the cases that must report an error or stay silent.
 */
#include <gtest/gtest.h>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>
#include "Platform/Tlsf/Tlsf.h"
#include "Runtime/Core/Memory/AllocationHeader.h"
#include "Runtime/Core/Memory/DynamicHeapAllocator.h"
#include "Runtime/Core/Memory/IphoneNewLabelAllocator.h"
#include "Runtime/Core/Memory/LowLevelAllocator.h"
#include "Runtime/Core/Memory/VelmoDefaultAllocator.h"
#include "Runtime/Core/Tests/LogCapture.h"
#include "Runtime/Core/Tests/MemoryTestSupport.h"

typedef VelmoDefaultAllocator<LowLevelAllocator> LabelAllocator;
typedef DynamicHeapAllocator<LowLevelAllocator> HeapAllocator;

static const UInt32 kMB = 1048576;

// The size is stored with the block, so GetSize must follow Malloc, Realloc and Calloc exactly,
// without rounding.
TEST(MemoryLowLevelAllocator, PrefixHoldsTheRequestedSize)
{
    void* p = LowLevelAllocator::Malloc(100);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % 16, 0u);
    EXPECT_EQ(LowLevelAllocator::GetSize(p), 100u);
    p = LowLevelAllocator::Realloc(p, 5000);
    EXPECT_EQ(LowLevelAllocator::GetSize(p), 5000u);
    LowLevelAllocator::Free(p);

    unsigned char* z = static_cast<unsigned char*>(LowLevelAllocator::Calloc(10, 30));
    ASSERT_NE(z, nullptr);
    // Calloc records the product of count and element size: 10 * 30 = 300.
    EXPECT_EQ(LowLevelAllocator::GetSize(z), 300u);
    for (int i = 0; i < 300; ++i)
        ASSERT_EQ(z[i], 0);
    LowLevelAllocator::Free(z);
    LowLevelAllocator::Free(nullptr);
    // The product does not fit in size_t, so the call must fail instead of returning a block of
    // the wrapped size.
    EXPECT_EQ(LowLevelAllocator::Calloc(SIZE_MAX / 2, 4), nullptr);
    // 2^33 cut to 32 bits would be 0, a size that could succeed, so null shows that the full value
    // is examined.
    EXPECT_EQ(LowLevelAllocator::Malloc(size_t(1) << 33), nullptr);
}

// Layout from low to high address: raw block, pad, 4-byte header, user data. GetPad and GetRaw
// walk back from the user pointer, so both depend on the header sitting directly in front of it.
TEST(MemoryVelmoDefaultAllocator, HeaderGivesSizeAndAlignment)
{
    LabelAllocator a("test");
    struct Case
    {
        UInt32 size;
        UInt32 alignment;
    };
    // A zero size must still give a real, tracked block, and the alignments above 16 force a
    // larger pad.
    const Case cases[] = {{1, 16}, {0, 16}, {1000, 32}, {3, 64}, {70000, 4096}};
    for (const Case& c : cases)
    {
        void* p = a.Allocate(c.size, c.alignment);
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % c.alignment, 0u);
        EXPECT_EQ(a.GetAllocationSize(p), c.size);
        EXPECT_EQ(a.GetAllocationHeader(p), p);
        // The raw block is 16-aligned, so there is always a pad word in front.
        UInt32 pad = AllocationHeader::GetPad(p);
        EXPECT_NE(pad, 0u);
        // At alignment 16 the user pointer is raw + 16: 4 bytes of header leave a pad of 12, and p
        // - 4 - 12 is the raw address again.
        EXPECT_EQ(static_cast<char*>(p) - 4 - pad, AllocationHeader::GetRaw(p));
        EXPECT_TRUE(a.Contains(p));
        a.Deallocate(p);
    }
    EXPECT_EQ(a.GetAllocationCount(), 0);
    EXPECT_EQ(a.GetUsedBytes(), 0u);
    EXPECT_EQ(a.GetReservedBytes(), 0u);
    // Blocks are freed one by one, so the peak is the largest single size and not the sum of the
    // cases.
    EXPECT_EQ(a.GetPeakUsedBytes(), 70000u);
    // Sizes the header cannot hold are refused.
    EXPECT_EQ(a.Allocate(0x80000000u, 16), nullptr);
}

// Used bytes count what callers asked for, while reserved bytes also include the header and
// alignment cost.
TEST(MemoryVelmoDefaultAllocator, StatisticsCountRequestedSizes)
{
    LabelAllocator a("test");
    void* p = a.Allocate(100, 16);
    void* q = a.Allocate(50, 16);
    EXPECT_EQ(a.GetUsedBytes(), 150u);
    // Each block costs alignment + 3 extra bytes, 4 for the header and at most 15 of shift at
    // alignment 16. Two blocks give 150 + 38 = 188.
    EXPECT_EQ(a.GetReservedBytes(), 150u + 2 * 19);
    EXPECT_EQ(a.GetAllocationCount(), 2);
    a.Deallocate(p);
    EXPECT_EQ(a.GetUsedBytes(), 50u);
    // Freeing lowers the used bytes but leaves the peak at its highest value.
    EXPECT_EQ(a.GetPeakUsedBytes(), 150u);
    a.Deallocate(q);
}

// Contains accepts only the exact user pointer. An address within the block or in front of it is
// refused, although it is close enough to share the tracking nodes.
TEST(MemoryVelmoDefaultAllocator, ContainsIsExact)
{
    LabelAllocator a("test");
    char* p = static_cast<char*>(a.Allocate(64, 16));
    EXPECT_TRUE(a.Contains(p));
    // Still inside the 64 bytes of the block, but not its start.
    EXPECT_FALSE(a.Contains(p + 16));
    EXPECT_FALSE(a.Contains(p - 16));
    // The same low 32 bits in another 4 GB region: the upper level tells them apart.
    uintptr_t address = reinterpret_cast<uintptr_t>(p);
    // Flipping bit 32 moves the address by 4 GB and keeps the low half the same; the next line
    // does so with bit 44. A lookup that ignored high bits would wrongly find the block.
    EXPECT_FALSE(a.Contains(reinterpret_cast<void*>(address ^ (uintptr_t(1) << 32))));
    EXPECT_FALSE(a.Contains(reinterpret_cast<void*>(address ^ (uintptr_t(1) << 44))));
    EXPECT_FALSE(a.Contains(reinterpret_cast<void*>(address & 0xFFFFFFFFu)));
    int onStack = 0;
    EXPECT_FALSE(a.Contains(&onStack));
    EXPECT_FALSE(a.Contains(nullptr));
    a.Deallocate(p);
    // The freed pointer serves only as a lookup value here and is not read through.
    EXPECT_FALSE(a.Contains(p));
}

// Addresses come from a fixed buffer, so which blocks share a leaf is known.
TEST(MemoryVelmoDefaultAllocator, LeafIsFreedWithItsLastBlock)
{
    // The source is static, so it is reset before use for known addresses and again afterwards for
    // the next test.
    MemoryBumpSource::Reset();
    {
        // The inner scope destroys the allocator before the source under it is reset.
        VelmoDefaultAllocator<MemoryBumpSource> a("test");
        char* first = static_cast<char*>(a.Allocate(100, 16));
        UInt32 withTree = a.GetOverheadBytes();
        // Top table (4 entries), root, second and third level, leaf, one block.
        const UInt32 topTable = 4 * (sizeof(uintptr_t) + sizeof(void*));
        // The first allocation builds the whole path down to one leaf. The last two terms are that
        // leaf, 68 bytes, and the 19 bytes which a block at alignment 16 costs.
        EXPECT_EQ(withTree, topTable + 2 * VelmoDefaultAllocator<MemoryBumpSource>::kUpperBytes +
                                VelmoDefaultAllocator<MemoryBumpSource>::kThirdBytes + 68u + 19u);
        EXPECT_EQ(VelmoDefaultAllocator<MemoryBumpSource>::kLeafBytes, 68u);

        char* second = static_cast<char*>(a.Allocate(100, 16));
        // Shifting by 13 gives the number of the 8192-byte range. Equal numbers mean a shared
        // leaf, on which all later figures depend, so the test stops here if they differ.
        ASSERT_EQ(reinterpret_cast<uintptr_t>(first) >> 13, reinterpret_cast<uintptr_t>(second) >> 13)
            << "both blocks lie in the first 8 KB of the buffer";
        // The second block adds only its own 19 bytes, as the leaf already exists.
        EXPECT_EQ(a.GetOverheadBytes(), withTree + 19);

        a.Deallocate(first);
        EXPECT_EQ(a.GetOverheadBytes(), withTree); // the leaf still holds the second block
        a.Deallocate(second);
        // withTree contains one block and one leaf, so both are subtracted once no block is left.
        EXPECT_EQ(a.GetOverheadBytes(), withTree - 19 - 68); // leaf gone, upper nodes stay
        EXPECT_FALSE(a.Contains(second));

        void* again = a.Allocate(10, 16);
        // The overhead does not depend on the requested size. A new leaf and one block bring it
        // back to the first figure, which shows that the upper nodes were reused.
        EXPECT_EQ(a.GetOverheadBytes(), withTree);
        a.Deallocate(again);
    }
    MemoryBumpSource::Reset();
}

// Growing and shrinking also change the alignment, so the distance from raw block to user data can
// differ between the two. The contents must follow the user pointer, and the tracking must move
// with it.
TEST(MemoryVelmoDefaultAllocator, ReallocationKeepsDataAndTracking)
{
    LabelAllocator a("test");
    unsigned char* p = static_cast<unsigned char*>(a.Allocate(10, 16));
    for (int i = 0; i < 10; ++i)
        p[i] = static_cast<unsigned char>(0xA0 + i);
    unsigned char* q = static_cast<unsigned char*>(a.Reallocate(p, 100000, 64));
    ASSERT_NE(q, nullptr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(q) % 64, 0u);
    for (int i = 0; i < 10; ++i)
        ASSERT_EQ(q[i], 0xA0 + i);
    EXPECT_TRUE(a.Contains(q));
    // The block may stay at the same address, and then p is still tracked.
    if (q != p)
    {
        EXPECT_FALSE(a.Contains(p));
    }
    // The old 10 bytes must leave the count: the total is 100000, not 100010, and there is one
    // block, not two.
    EXPECT_EQ(a.GetUsedBytes(), 100000u);
    EXPECT_EQ(a.GetAllocationCount(), 1);
    // Back to a smaller alignment and size.
    unsigned char* r = static_cast<unsigned char*>(a.Reallocate(q, 5, 16));
    ASSERT_NE(r, nullptr);
    // Only the first 5 bytes survive, since the contents are kept up to the smaller of the two
    // sizes.
    for (int i = 0; i < 5; ++i)
        ASSERT_EQ(r[i], 0xA0 + i);
    EXPECT_EQ(a.GetAllocationSize(r), 5u);
    a.Deallocate(r);
    EXPECT_EQ(a.GetAllocationCount(), 0);
}

// A failed Reallocate returns null and leaves the old block valid, so the caller still owns it and
// must free it.
TEST(MemoryVelmoDefaultAllocator, FailedReallocationLeavesTheBlockTracked)
{
    MemoryBumpSource::Reset();
    {
        VelmoDefaultAllocator<MemoryBumpSource> a("test");
        void* p = a.Allocate(40, 16);
        // Set after the first allocation, so the block and its tracking nodes exist and only the
        // request for 5000 bytes is refused.
        MemoryBumpSource::s_RefuseAbove = 1000;
        EXPECT_EQ(a.Reallocate(p, 5000, 16), nullptr);
        EXPECT_TRUE(a.Contains(p));
        EXPECT_EQ(a.GetAllocationSize(p), 40u);
        EXPECT_EQ(a.GetUsedBytes(), 40u);
        // The limit is static and would reach into later tests if it stayed.
        MemoryBumpSource::s_RefuseAbove = SIZE_MAX;
        a.Deallocate(p);
    }
    MemoryBumpSource::Reset();
}

// A pointer that the allocator did not hand out is logged and otherwise left alone, with no
// counter changed.
TEST(MemoryVelmoDefaultAllocator, ForeignPointerIsReportedAndIgnored)
{
    LabelAllocator a("test");
    void* mine = a.Allocate(8, 16);
    LogCapture log;
    // The pointer used is 32 bytes into the array, so the bytes in front of it, where a header
    // would lie, are valid memory too.
    alignas(16) char foreign[64] = {};
    a.Deallocate(foreign + 32);
    EXPECT_EQ(a.Reallocate(foreign + 32, 100, 16), nullptr);
    // One message from Deallocate and one from Reallocate.
    EXPECT_EQ(log.Count(), 2u);
    EXPECT_EQ(a.GetAllocationCount(), 1);
    EXPECT_EQ(a.GetUsedBytes(), 8u);
    a.Deallocate(mine);
}

// The return value alone tells the caller whether the block was taken. Unlike Deallocate, a
// foreign pointer causes no message, so a caller can offer a pointer without knowing its owner.
TEST(MemoryVelmoDefaultAllocator, DeallocateIfOwnedFreesOnlyItsOwnBlocksQuietly)
{
    LabelAllocator a("test");
    void* mine = a.Allocate(8, 16);
    LogCapture log;
    alignas(16) char foreign[64] = {};
    EXPECT_FALSE(a.DeallocateIfOwned(foreign + 32));
    EXPECT_FALSE(a.DeallocateIfOwned(nullptr));
    EXPECT_EQ(a.GetAllocationCount(), 1);
    EXPECT_TRUE(a.DeallocateIfOwned(mine));
    EXPECT_FALSE(a.Contains(mine));
    EXPECT_EQ(a.GetAllocationCount(), 0);
    EXPECT_EQ(a.GetUsedBytes(), 0u);
    EXPECT_EQ(log.Count(), 0u);
}

// Four threads mix allocation, reallocation and freeing on one allocator. An update lost between
// them would leave a counter off zero at the end.
TEST(MemoryVelmoDefaultAllocator, ThreadsShareItSafely)
{
    LabelAllocator a("test");
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&a, t] {
            void* live[16] = {};
            for (int i = 0; i < 4000; ++i)
            {
                // 7 and 16 share no factor, so 16 rounds in a row visit every slot. An empty slot
                // is filled; a full one is reallocated when i is a multiple of 3 and freed
                // otherwise.
                void*& slot = live[(i * 7 + t) % 16];
                if (slot == nullptr)
                    slot = a.Allocate(static_cast<UInt32>(16 + (i % 300)), 16);
                else if (i % 3 == 0)
                    slot = a.Reallocate(slot, static_cast<UInt32>(8 + (i % 2000)), 16);
                else
                {
                    a.Deallocate(slot);
                    slot = nullptr;
                }
            }
            // Frees what is still live; empty slots pass null, which Deallocate must accept.
            for (void* p : live)
                a.Deallocate(p);
        });
    // The counters are read only after all threads have ended.
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(a.GetAllocationCount(), 0);
    EXPECT_EQ(a.GetUsedBytes(), 0u);
    EXPECT_EQ(a.GetReservedBytes(), 0u);
}

// ---------------------------------------------------------------------------

TEST(MemoryDynamicHeapAllocator, SizeClasses)
{
    struct Case
    {
        UInt32 size;
        UInt32 alignment;
        size_t rounded;
    };
    // size + alignment + 3, then a multiple of 2^(h - 5) above 32.
    const Case cases[] = {
        {13, 16, 32}, {14, 16, 33}, {81, 16, 100}, {981, 16, 1008}, {69981, 16, 71680},
        {1, 64, 68}, {1024 - 19, 16, 1024}, {1024 - 18, 16, 1056},
    };
    // Traced for 981 at alignment 16: 981 + 19 = 1000, whose highest bit is 9, so the step is 2^4
    // = 16 and the result 1008. For 69981 the sum is 70000, the step 2^11 = 2048 and the result 35
    // * 2048 = 71680. At 1024 - 18 the sum is 1025, just over the power of two, so the step
    // becomes 32 and the result 1056.
    for (const Case& c : cases)
        EXPECT_EQ(HeapAllocator::RoundedRequestSize(c.size, c.alignment), c.rounded) << c.size;
}

// Follows the reserve through both ways of serving a request, a shared pool and a separate large
// block, until each has been given back.
TEST(MemoryDynamicHeapAllocator, PoolAndLargeAllocationsOfTheFallback)
{
    HeapAllocator heap(kMB, 0, true, "ALLOC_FALLBACK");
    // Above a quarter of the pool size, with no pool to take it: its own block.
    void* large = heap.Allocate(300000, 16);
    ASSERT_NE(large, nullptr);
    EXPECT_EQ(heap.GetPoolCount(), 0);
    EXPECT_EQ(heap.GetLargeAllocationCount(), 1);
    // 300000 + 19 = 300019 rounds up in steps of 8192 to 303104, and only that much is reserved.
    EXPECT_EQ(heap.GetReservedBytes(), HeapAllocator::RoundedRequestSize(300000, 16));
    std::memset(large, 0x11, 300000);

    void* small = heap.Allocate(100, 16);
    ASSERT_NE(small, nullptr);
    // The large block cannot hold other requests, so the first small one opens a 1 MB pool.
    EXPECT_EQ(heap.GetPoolCount(), 1);
    EXPECT_EQ(heap.GetReservedBytes(), kMB + HeapAllocator::RoundedRequestSize(300000, 16));
    EXPECT_EQ(heap.GetAllocationSize(small), 100u);
    EXPECT_TRUE(heap.Contains(large));
    EXPECT_TRUE(heap.Contains(small));
    EXPECT_EQ(heap.GetUsedBytes(), 300100u);
    EXPECT_EQ(heap.GetAllocationCount(), 2);
    // 19 bytes for each of the two blocks at alignment 16; the overhead counts neither rounding
    // nor free pool space.
    EXPECT_EQ(heap.GetOverheadBytes(), 2u * 19);

    // Once a pool exists, a big request that fits it is served there.
    void* inPool = heap.Allocate(300000, 16);
    // An unchanged count shows that the pool took the request, although it has the size that
    // needed its own block earlier.
    EXPECT_EQ(heap.GetLargeAllocationCount(), 1);
    EXPECT_EQ(heap.GetPoolCount(), 1);
    heap.Deallocate(inPool);

    heap.Deallocate(large);
    EXPECT_EQ(heap.GetLargeAllocationCount(), 0);
    EXPECT_FALSE(heap.Contains(large));
    // Only the pool remains reserved, as a large block goes back as soon as it is freed.
    EXPECT_EQ(heap.GetReservedBytes(), kMB);
    heap.Deallocate(small);
    EXPECT_EQ(heap.GetPoolCount(), 0); // an empty pool goes back at once
    EXPECT_EQ(heap.GetReservedBytes(), 0u);
    EXPECT_EQ(heap.GetUsedBytes(), 0u);
    EXPECT_EQ(heap.GetOverheadBytes(), 0u);
    // Reached while all three blocks were live: 300000 + 100 + 300000.
    EXPECT_EQ(heap.GetPeakUsedBytes(), 600100u);
}

// A second list keeps requests up to the 512-byte threshold in pools of their own.
TEST(MemoryDynamicHeapAllocator, AlignmentAndSmallPoolList)
{
    HeapAllocator heap(64 * 1024, 512, false, "small");
    void* a = heap.Allocate(20, 64);   // rounded 87: small list
    void* b = heap.Allocate(2000, 16); // rounded above the threshold: large list
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(a) % 64, 0u);
    // The two requests fall on either side of the threshold, so neither can share the other's
    // pool, although one pool has room for both.
    EXPECT_EQ(heap.GetPoolCount(), 2);
    EXPECT_TRUE(heap.CheckIntegrity());
    heap.Deallocate(a);
    heap.Deallocate(b);
    EXPECT_EQ(heap.GetPoolCount(), 0);
}

// Follows one block through a move within the pool, a large growth and a shrink. The bytes written
// at the start must survive each step.
TEST(MemoryDynamicHeapAllocator, ReallocationGrowsOrMoves)
{
    HeapAllocator heap(kMB, 0, true, "test");
    unsigned char* a = static_cast<unsigned char*>(heap.Allocate(100, 16));
    void* b = heap.Allocate(100, 16); // right behind a: a cannot grow in place
    for (int i = 0; i < 100; ++i)
        a[i] = static_cast<unsigned char>(i);
    unsigned char* moved = static_cast<unsigned char*>(heap.Reallocate(a, 5000, 16));
    ASSERT_NE(moved, nullptr);
    // The neighbour b blocks growth in place, so the data has to be copied to a new address.
    EXPECT_NE(moved, a);
    for (int i = 0; i < 100; ++i)
        ASSERT_EQ(moved[i], i);
    EXPECT_EQ(heap.GetAllocationSize(moved), 5000u);
    // The 5000 new bytes plus the 100 of b; the old 100 bytes of a are no longer counted.
    EXPECT_EQ(heap.GetUsedBytes(), 5100u);
    EXPECT_EQ(heap.GetAllocationCount(), 2);
    EXPECT_EQ(heap.GetPoolCount(), 1);

    // The pool still has room: TLSF serves it there.
    unsigned char* large = static_cast<unsigned char*>(heap.Reallocate(moved, 400000, 16));
    ASSERT_NE(large, nullptr);
    // 400000 is above a quarter of the pool size, yet it stays in the pool because an existing
    // pool is tried first.
    EXPECT_EQ(heap.GetLargeAllocationCount(), 0);
    EXPECT_EQ(heap.GetPoolCount(), 1);
    for (int i = 0; i < 100; ++i)
        ASSERT_EQ(large[i], i);
    unsigned char* back = static_cast<unsigned char*>(heap.Reallocate(large, 50, 16));
    ASSERT_NE(back, nullptr);
    for (int i = 0; i < 50; ++i)
        ASSERT_EQ(back[i], i);
    // The shrunk 50 bytes plus the 100 of b.
    EXPECT_EQ(heap.GetUsedBytes(), 150u);
    EXPECT_TRUE(heap.CheckIntegrity());
    heap.Deallocate(back);
    heap.Deallocate(b);
    EXPECT_EQ(heap.GetReservedBytes(), 0u);
}

// When the source refuses a pool, half the size is tried next. This stops at the smallest pool or
// when the pool would not exceed twice the request; the request then gets a block of its own.
TEST(MemoryDynamicHeapAllocator, NewPoolShrinksByHalvesWhenTheSourceRefuses)
{
    struct Case
    {
        size_t refuseAbove;
        UInt32 size;
        UInt32 poolBytes; // 0: no pool, a large allocation
    };
    // With a limit of 300000, 1 MB and 512 KB are refused and 262144 is granted. With a limit of
    // 10000 the halving goes on down to 8192.
    const Case cases[] = {
        {SIZE_MAX, 1000, kMB},
        {300000, 1000, 262144},
        {300000, 200000, 0}, // 512 KB refused, 256 KB is not above twice the request
        {10000, 1000, 8192},
        {5000, 1000, 0}, // 4 KB is below the smallest pool
    };
    for (const Case& c : cases)
    {
        // Set before the heap is created, so the limit holds for its very first request.
        MemoryLimitedSource::s_RefuseAbove = c.refuseAbove;
        testing::internal::CaptureStdout();
        {
            DynamicHeapAllocator<MemoryLimitedSource> heap(kMB, 0, true, "test");
            void* p = heap.Allocate(c.size, 16);
            ASSERT_NE(p, nullptr) << c.refuseAbove;
            EXPECT_EQ(heap.GetPoolCount(), c.poolBytes != 0 ? 1 : 0) << c.refuseAbove;
            // Without a pool the request itself still fits the limit: 200000 rounds to 200704,
            // which is below 300000, so it succeeds as one large allocation.
            EXPECT_EQ(heap.GetLargeAllocationCount(), c.poolBytes != 0 ? 0 : 1) << c.refuseAbove;
            if (c.poolBytes != 0)
            {
                EXPECT_EQ(heap.GetReservedBytes(), c.poolBytes) << c.refuseAbove;
            }
            heap.Deallocate(p);
            EXPECT_EQ(heap.GetReservedBytes(), 0u);
        }
        testing::internal::GetCapturedStdout();
    }
    // Lifted again for the tests that follow, since the limit is shared by all users of this
    // source.
    MemoryLimitedSource::s_RefuseAbove = SIZE_MAX;
}

// A pool size that tlsf cannot manage is not fatal: the message is printed and the request is
// served as a large allocation.
TEST(MemoryDynamicHeapAllocator, PoolSizeOutsideTheBoundsIsPrinted)
{
    testing::internal::CaptureStdout();
    void* p;
    {
        // 100 bytes is well below a quarter of 4096, so the large path is taken here because no
        // pool could be made, not because of the request's size.
        HeapAllocator heap(4096, 0, true, "tiny");
        p = heap.Allocate(100, 16);
        EXPECT_NE(p, nullptr);
        EXPECT_EQ(heap.GetPoolCount(), 0);
        EXPECT_EQ(heap.GetLargeAllocationCount(), 1);
        heap.Deallocate(p);
    }
    std::string out = testing::internal::GetCapturedStdout();
    char expected[128];
    // The limits are asked from tlsf at run time, so the expected text follows its configuration.
    snprintf(expected, sizeof(expected), "tlsf_create: Pool size must be between %u and %u bytes.\n",
             unsigned(tlsf::MinPoolSize()), unsigned(tlsf::MaxPoolSize()));
    EXPECT_NE(out.find(expected), std::string::npos) << out;
}

// 500000 is above a quarter of the pool size and no pool exists, so it goes to the large path,
// where the 100-byte limit refuses it. The caller gets null and the counters stay at zero.
TEST(MemoryDynamicHeapAllocator, LargeAllocationFailureIsPrinted)
{
    LogCapture log;
    MemoryLimitedSource::s_RefuseAbove = 100;
    {
        DynamicHeapAllocator<MemoryLimitedSource> heap(kMB, 0, true, "test");
        EXPECT_EQ(heap.Allocate(500000, 16), nullptr);
        EXPECT_EQ(heap.GetAllocationCount(), 0);
        EXPECT_EQ(heap.GetReservedBytes(), 0u);
    }
    MemoryLimitedSource::s_RefuseAbove = SIZE_MAX;
    EXPECT_TRUE(log.Contains("DynamicHeapAllocator out of memory - Could not get memory for large allocation"));
}

// The pointer is looked up before its header is believed. Otherwise the size read from foreign
// bytes would be subtracted from the counters.
TEST(MemoryDynamicHeapAllocator, ForeignPointerIsReportedAndChangesNothing)
{
    HeapAllocator heap(kMB, 0, true, "test");
    void* mine = heap.Allocate(64, 16);
    // Taken before the bad call, so each counter can be compared afterwards.
    UInt32 used = heap.GetUsedBytes(), overhead = heap.GetOverheadBytes(), reserved = heap.GetReservedBytes();
    SInt32 count = heap.GetAllocationCount();

    LogCapture log;
    alignas(16) char foreign[64];
    std::memset(foreign, 0xFF, sizeof(foreign)); // a header that would read as a huge size
    heap.Deallocate(foreign + 32);
    // Stops the test if nothing was logged, because the next lines read entry 0.
    ASSERT_EQ(log.Count(), 1u);
    EXPECT_EQ(log.Entries()[0].message, "Could not find reallocpointer in LargeAllocationlist");
    EXPECT_EQ(log.Entries()[0].type, kLogTypeError);
    EXPECT_EQ(heap.GetUsedBytes(), used);
    EXPECT_EQ(heap.GetOverheadBytes(), overhead);
    EXPECT_EQ(heap.GetReservedBytes(), reserved);
    EXPECT_EQ(heap.GetAllocationCount(), count);
    EXPECT_FALSE(heap.Contains(foreign + 32));
    heap.Deallocate(mine);
}

// Blocks are counted by size in powers of two: bucket n holds sizes from 2^n up to just below
// 2^(n+1).
TEST(MemoryDynamicHeapAllocator, BlockHistograms)
{
    HeapAllocator heap(kMB, 0, false, "test");
    void* blocks[3] = {heap.Allocate(100, 16), heap.Allocate(1000, 16), heap.Allocate(5000, 16)};
    int used[32] = {};
    heap.CountUsedBlocks(used, 32);
    int usedTotal = 0;
    for (int n : used)
        usedTotal += n;
    EXPECT_EQ(usedTotal, 3);
    EXPECT_EQ(used[6], 1);  // 128 bytes
    EXPECT_EQ(used[10], 1); // 1024 bytes
    // 5000 + 19 rounds to 5120, which lies between 4096 = 2^12 and 8192.
    EXPECT_EQ(used[12], 1); // 5120 bytes
    int free[8];
    // Filled with nonzero bytes, so that a bucket which is not cleared shows up.
    std::memset(free, 0x7F, sizeof(free));
    heap.CountFreeBlocks(free, 8); // cleared first; the big rest clamps to the last bucket
    // The unused rest of the 1 MB pool is one free block, far above 2^7, and lands in the last of
    // the 8 buckets.
    EXPECT_EQ(free[7], 1);
    EXPECT_EQ(free[0], 0);
    EXPECT_TRUE(heap.CheckIntegrity());
    for (void* p : blocks)
        heap.Deallocate(p);
}

// ---------------------------------------------------------------------------

TEST(MemoryIphoneNewLabelAllocator, TracksItsOwnBlocksOnly)
{
    IphoneNewLabelAllocator a("IOS new_delete");
    void* p = a.Allocate(10, 16);
    // 256 is more than a plain malloc promises, so this block needs aligned allocation.
    void* aligned = a.Allocate(10, 256);
    ASSERT_NE(p, nullptr);
    ASSERT_NE(aligned, nullptr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(aligned) % 256, 0u);
    EXPECT_TRUE(a.Contains(p));
    EXPECT_EQ(a.GetAllocationSize(p), 10u);
    // The C library may hand out more than was asked for, hence a lower bound and no exact figure.
    EXPECT_GE(a.GetCLibBlockSize(p), 10u);

    // Foreign pointers are answered from the tracking, never asked of the C library.
    void* foreign = std::malloc(10);
    int onStack = 0;
    EXPECT_FALSE(a.Contains(foreign));
    EXPECT_FALSE(a.Contains(&onStack));
    // The C library's size query is only defined for its own heap blocks, so an untracked pointer
    // must give 0 without reaching it.
    EXPECT_EQ(a.GetCLibBlockSize(&onStack), 0u);
    EXPECT_EQ(a.GetAllocationSize(&onStack), 0u);
    std::free(foreign);

    // A plain realloc does not keep an alignment above its default, so the 256 is checked again
    // after growing.
    void* grown = a.Reallocate(aligned, 5000, 256);
    ASSERT_NE(grown, nullptr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(grown) % 256, 0u);
    EXPECT_TRUE(a.Contains(grown));
    a.Deallocate(p);
    a.Deallocate(grown);
    EXPECT_FALSE(a.Contains(p));
    EXPECT_FALSE(a.Contains(grown));
    EXPECT_EQ(a.GetUsedBytes(), 0u);
}

// Enough blocks to make the tracking grow, with removals that leave gaps all over it.
TEST(MemoryIphoneNewLabelAllocator, ManyBlocks)
{
    IphoneNewLabelAllocator a("IOS new_delete");
    const int kCount = 5000;
    // Static, which keeps 5000 pointers off the stack.
    static void* blocks[kCount];
    for (int i = 0; i < kCount; ++i)
        blocks[i] = a.Allocate(static_cast<UInt32>(i % 97), 16);
    for (int i = 0; i < kCount; i += 2)
        a.Deallocate(blocks[i]);
    // Nothing is allocated between the frees and this check, so no freed address can have come
    // back: exactly the odd entries must be found.
    for (int i = 0; i < kCount; ++i)
        ASSERT_EQ(a.Contains(blocks[i]), i % 2 == 1) << i;
    for (int i = 1; i < kCount; i += 2)
    {
        // The recorded sizes must survive the removals around them: block 97 has size 0 and block
        // 99 has size 2.
        ASSERT_EQ(a.GetAllocationSize(blocks[i]), static_cast<UInt32>(i % 97));
        a.Deallocate(blocks[i]);
    }
}
