/*
 * Exercises the pool allocator through its public calls and checks the exact block layout that
 * results. A pool is built inside memory the test supplies; blocks are then allocated, resized and
 * freed, while Walk lists what the pool holds and Check verifies its internal structure. The
 * expected sizes come from the layout constants and InitialBlock, so a change to the allocator's
 * headers or size classes has to be matched there. Byte patterns written by Fill and verified by
 * Holds show whether contents survive resizing and neighbouring activity. The final test mixes all
 * operations at random and expects the pool to end as one free block.
 */
#include "Platform/Tlsf/Tlsf.h"

#include <gtest/gtest.h>

#include <sys/mman.h>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace
{
// Layout numbers the tests rely on: control structure 6,256 bytes, 24 bytes
// of pool overhead, 8 bytes of header between neighbouring blocks.
constexpr size_t kControl = 6256;
// Taken once per pool, on top of the control structure. With the 24-byte minimum block this gives
// the smallest pool: 6256 + 24 + 24 = 6304.
constexpr size_t kPoolOverhead = 24;
// Merging two neighbours gains these bytes: two free blocks of 256 become one of 520.
constexpr size_t kHeader = 8;
constexpr size_t kMinBlock = 24;
constexpr size_t kMaxBlock = size_t(1) << 30;

// One entry as Walk reports it: size is the usable size, without the header.
struct Block
{
    void* pointer;
    size_t size;
    bool used;
};

// Snapshot of the pool in the order Walk visits it. The lambda captures nothing; the vector
// reaches it through the user pointer. The result is a copy and goes stale with the next
// allocation or free.
std::vector<Block> Blocks(tlsf::Pool pool)
{
    std::vector<Block> blocks;
    tlsf::Walk(
        pool, [](void* p, size_t size, bool used, void* user) { static_cast<std::vector<Block>*>(user)->push_back({p, size, used}); },
        &blocks);
    return blocks;
}

// Pointer-aligned memory for a pool.
struct Memory
{
    // The extra word covers the remainder of the division, so there are never fewer than the
    // requested bytes. A vector of uint64_t gives the 8-byte alignment that Create demands. The
    // pool lives inside this vector, so the object must outlive it.
    explicit Memory(size_t bytes) : words(bytes / 8 + 1) {}
    void* data() { return words.data(); }
    std::vector<uint64_t> words;
};

// The size of the single free block a fresh pool of this many bytes holds.
size_t InitialBlock(size_t bytes) { return (bytes - kControl - kPoolOverhead) & ~size_t(7); }

// The heap allocator's rounding of a raw request (size + alignment + 3).
size_t HeapRound(size_t r)
{
    // Below 32 the shift in the next step would be negative, so small requests go through
    // unrounded.
    if (r <= 32)
        return r;
    // Each power-of-two range is cut into 32 steps. For 1000, bit_width is 10, so the step is 1 <<
    // 4 = 16 and the result 1008; for 4097 the step is 128 and the result 4224.
    size_t step = size_t(1) << (std::bit_width(r) - 1 - 5);
    return (r + step - 1) & ~(step - 1);
}

// Each TEST_F gets its own fresh 64 KB pool, which starts as one free block of 65536 - 6256 - 24 =
// 59256 bytes. The memory member must stay declared before pool, because members are initialised
// in that order and Create writes into it.
struct TlsfPool : ::testing::Test
{
    static constexpr size_t kBytes = 64 * 1024;
    Memory memory{kBytes};
    tlsf::Pool pool = tlsf::Create(memory.data(), kBytes);
};

// Byte i holds seed * 31 + i * 7, cut to 8 bits: seed 1 gives 31, 38, 45 and so on. Bytes that are
// shifted, or that belong to a block with a nearby seed, therefore do not match.
void Fill(void* p, size_t n, unsigned seed)
{
    auto* bytes = static_cast<unsigned char*>(p);
    for (size_t i = 0; i < n; ++i)
        bytes[i] = static_cast<unsigned char>(seed * 31 + i * 7);
}

// The formula must stay the same as in Fill. A shorter n than was filled is fine, since each byte
// depends only on its index and the seed; the tests use this after a resize.
bool Holds(const void* p, size_t n, unsigned seed)
{
    auto* bytes = static_cast<const unsigned char*>(p);
    for (size_t i = 0; i < n; ++i)
        if (bytes[i] != static_cast<unsigned char>(seed * 31 + i * 7))
            return false;
    return true;
}
} // namespace

// The bounds are checked both from the layout constants and as literal numbers, so a matching
// change in both constants and allocator still shows up here.
TEST(Tlsf, PoolSizeBoundsFollowTheLayout)
{
    EXPECT_EQ(tlsf::MinPoolSize(), kControl + kPoolOverhead + kMinBlock);
    EXPECT_EQ(tlsf::MinPoolSize(), 6304u);
    EXPECT_EQ(tlsf::MaxPoolSize(), kControl + kPoolOverhead + kMaxBlock);
    EXPECT_EQ(tlsf::MaxPoolSize(), 1073748104u);
}

TEST(Tlsf, CreateAcceptsExactlyTheSizesBetweenTheBounds)
{
    // Untouched pages of a reservation cost nothing, so the largest pool is cheap.
    const size_t reserve = tlsf::MaxPoolSize() + 1;
    void* memory = mmap(nullptr, reserve, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    ASSERT_NE(memory, MAP_FAILED);
    const std::string message = "tlsf_create: Pool size must be between 6304 and 1073748104 bytes.\n";

    const struct
    {
        size_t bytes;
        bool accepted;
    } cases[] = {
        {0, false},
        {tlsf::MinPoolSize() - 1, false},
        {tlsf::MinPoolSize(), true},
        {tlsf::MinPoolSize() + 1, true},
        {tlsf::MaxPoolSize() - 1, true},
        {tlsf::MaxPoolSize(), true},
        {tlsf::MaxPoolSize() + 1, false},
    };
    // Every accepted case builds a new pool over the same mapping, so Create must not depend on
    // the memory being zeroed: earlier cases have left their data in it.
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.bytes);
        ::testing::internal::CaptureStdout();
        tlsf::Pool pool = tlsf::Create(memory, c.bytes);
        std::string out = ::testing::internal::GetCapturedStdout();
        if (!c.accepted)
        {
            EXPECT_EQ(pool, nullptr);
            EXPECT_EQ(out, message);
            continue;
        }
        ASSERT_NE(pool, nullptr);
        EXPECT_EQ(out, "");
        EXPECT_TRUE(tlsf::Check(pool));
        std::vector<Block> blocks = Blocks(pool);
        ASSERT_EQ(blocks.size(), 1u);
        // Sizes that are no multiple of 8 are rounded down: one byte above the minimum leaves 25
        // bytes, hence a block of 24, and one byte below the maximum leaves a block of 2^30 - 8.
        EXPECT_EQ(blocks[0].size, InitialBlock(c.bytes));
        EXPECT_FALSE(blocks[0].used);
        // At both bounds the single block is a class of its own, so it can be
        // handed out whole.
        if (c.bytes == tlsf::MinPoolSize() || c.bytes == tlsf::MaxPoolSize())
        {
            EXPECT_NE(tlsf::Allocate(pool, blocks[0].size), nullptr);
            EXPECT_TRUE(tlsf::Check(pool));
        }
    }
    munmap(memory, reserve);
}

TEST(Tlsf, CreateRefusesNullAndMisalignedMemory)
{
    Memory memory(8192);
    // The second address is 4 bytes into 8-aligned memory. The size passed is valid, so only the
    // address can be the reason for refusal.
    for (void* at : {static_cast<void*>(nullptr), static_cast<void*>(static_cast<char*>(memory.data()) + 4)})
    {
        ::testing::internal::CaptureStdout();
        EXPECT_EQ(tlsf::Create(at, tlsf::MinPoolSize()), nullptr);
        EXPECT_NE(::testing::internal::GetCapturedStdout(), "");
    }
}

TEST(Tlsf, SmallestPoolHoldsOneMinimumBlock)
{
    Memory memory(tlsf::MinPoolSize());
    tlsf::Pool pool = tlsf::Create(memory.data(), tlsf::MinPoolSize());
    ASSERT_NE(pool, nullptr);
    // 25 bytes round up to 32, more than the one 24-byte block. A request for 1 byte is raised to
    // the minimum of 24 and takes the whole pool, so the next request fails.
    EXPECT_EQ(tlsf::Allocate(pool, kMinBlock + 1), nullptr);
    void* p = tlsf::Allocate(pool, 1);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(tlsf::BlockSize(p), kMinBlock);
    EXPECT_EQ(tlsf::Allocate(pool, 1), nullptr);
    tlsf::Free(pool, p);
    EXPECT_TRUE(tlsf::Check(pool));
}

TEST_F(TlsfPool, RefusesZeroAndOversizedRequests)
{
    ASSERT_NE(pool, nullptr);
    size_t all = InitialBlock(kBytes);
    EXPECT_EQ(tlsf::Allocate(pool, 0), nullptr);
    // Covers one byte more than the free block, one more than the largest block, and SIZE_MAX,
    // where adding a rounding step would wrap round to a small number if it were done unchecked.
    EXPECT_EQ(tlsf::Allocate(pool, all + 1), nullptr);
    EXPECT_EQ(tlsf::Allocate(pool, kMaxBlock + 1), nullptr);
    EXPECT_EQ(tlsf::Allocate(pool, SIZE_MAX), nullptr);
    EXPECT_EQ(tlsf::Allocate(nullptr, 16), nullptr);
    EXPECT_TRUE(tlsf::Check(pool));
    // Still one block: a refused request must not have split anything off.
    EXPECT_EQ(Blocks(pool).size(), 1u);
}

TEST_F(TlsfPool, UsableSizeIsTheRoundedClass)
{
    // Up to 512 the sizes go in steps of 8, with a floor of 24. Above that the step is 1/32 of the
    // power of two below: 513 rounds by 16 to 528, 4097 by 128 to 4224, 40000 by 1024 to 40960.
    const struct
    {
        size_t request;
        size_t usable;
    } cases[] = {
        {1, 24}, {24, 24}, {25, 32}, {100, 104}, {255, 256}, {256, 256}, {257, 264},
        {511, 512}, {513, 528}, {1000, 1008}, {4097, 4224}, {40000, 40960},
    };
    for (const auto& c : cases)
    {
        void* p = tlsf::Allocate(pool, c.request);
        ASSERT_NE(p, nullptr) << c.request;
        EXPECT_EQ(tlsf::BlockSize(p), c.usable) << c.request;
        EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % sizeof(void*), 0u);
        tlsf::Free(pool, p);
    }
    EXPECT_TRUE(tlsf::Check(pool));
}

TEST_F(TlsfPool, HeapRoundedRequestsAreClassesExactly)
{
    // What the heap allocator asks for comes back with no slack above 256.
    for (size_t raw = 20; raw < 40000; raw += 7)
    {
        size_t r = HeapRound(raw);
        void* p = tlsf::Allocate(pool, r);
        ASSERT_NE(p, nullptr) << r;
        // Below 256 the allocator works in multiples of 8 with a floor of 24, so a request of 20
        // yields 24. From 256 on, HeapRound's result must already be a class and come back
        // unchanged.
        size_t expected = r < 256 ? std::max<size_t>(kMinBlock, (r + 7) & ~size_t(7)) : r;
        ASSERT_EQ(tlsf::BlockSize(p), expected) << r;
        tlsf::Free(pool, p);
    }
    EXPECT_TRUE(tlsf::Check(pool));
}

TEST_F(TlsfPool, FreeCoalescesWithBothNeighbours)
{
    // Five blocks carved one after another from the low end; the layouts compared below rely on
    // p[0] to p[4] lying in address order.
    void* p[5];
    for (void*& b : p)
    {
        b = tlsf::Allocate(pool, 256);
        ASSERT_NE(b, nullptr);
    }
    ASSERT_TRUE(tlsf::Check(pool));
    // Reduces each block to size and used flag, so that a whole layout can be compared with one
    // literal.
    auto layout = [&] {
        std::vector<std::pair<size_t, bool>> out;
        for (const Block& b : Blocks(pool))
            out.push_back({b.size, b.used});
        return out;
    };
    // Each of the five blocks costs 256 + 8 bytes, which leaves 59256 - 1320 = 57936 in the free
    // rest.
    const size_t tail = InitialBlock(kBytes) - 5 * (256 + kHeader);
    using L = std::vector<std::pair<size_t, bool>>;

    tlsf::Free(pool, p[1]); // no free neighbour
    EXPECT_TRUE(tlsf::Check(pool));
    EXPECT_EQ(layout(), (L{{256, true}, {256, false}, {256, true}, {256, true}, {256, true}, {tail, false}}));

    tlsf::Free(pool, p[3]);
    EXPECT_TRUE(tlsf::Check(pool));

    tlsf::Free(pool, p[2]); // free on both sides
    EXPECT_TRUE(tlsf::Check(pool));
    // Three blocks and the two headers between them: 3 * 256 + 2 * 8 = 784. The outer header stays
    // in use for the merged block.
    EXPECT_EQ(layout(), (L{{256, true}, {3 * 256 + 2 * kHeader, false}, {256, true}, {tail, false}}));

    tlsf::Free(pool, p[0]); // free successor only
    EXPECT_TRUE(tlsf::Check(pool));
    EXPECT_EQ(layout(), (L{{4 * 256 + 3 * kHeader, false}, {256, true}, {tail, false}}));

    tlsf::Free(pool, p[4]); // both sides again, back to one block
    EXPECT_TRUE(tlsf::Check(pool));
    EXPECT_EQ(layout(), (L{{InitialBlock(kBytes), false}}));
}

TEST_F(TlsfPool, FreedBlockIsReusedForItsClass)
{
    void* a = tlsf::Allocate(pool, 300);
    void* b = tlsf::Allocate(pool, 300);
    ASSERT_NE(b, nullptr);
    // The used block b keeps the freed one from merging with the large free rest. The next request
    // of the same class (300 rounds to 304) must prefer this exact fit to splitting the rest.
    tlsf::Free(pool, a);
    EXPECT_EQ(tlsf::Allocate(pool, 300), a);
    EXPECT_TRUE(tlsf::Check(pool));
}

TEST_F(TlsfPool, ReallocateShrinksInPlaceAndFreesTheTail)
{
    void* p = tlsf::Allocate(pool, 1000);
    Fill(p, 1000, 1);
    void* q = tlsf::Reallocate(pool, p, 100);
    EXPECT_EQ(q, p);
    EXPECT_EQ(tlsf::BlockSize(q), 104u);
    EXPECT_TRUE(Holds(q, 100, 1));
    EXPECT_TRUE(tlsf::Check(pool));
    std::vector<Block> blocks = Blocks(pool);
    ASSERT_EQ(blocks.size(), 2u); // the tail merged with the free rest
    // The 1008-byte block is cut to 104, and what is left behind joins the free rest. Only one
    // header remains between the two blocks: 59256 - 104 - 8 = 59144.
    EXPECT_EQ(blocks[1].size, InitialBlock(kBytes) - 104 - kHeader);

    // Within the same class nothing changes.
    EXPECT_EQ(tlsf::Reallocate(pool, q, 97), q);
    EXPECT_EQ(tlsf::BlockSize(q), 104u);
}

TEST_F(TlsfPool, ReallocateGrowsIntoAFreeSuccessor)
{
    void* a = tlsf::Allocate(pool, 256);
    void* b = tlsf::Allocate(pool, 256);
    // Stays in use behind b, so that freeing b leaves a hole of exactly 256 bytes that cannot
    // merge with the free rest.
    void* c = tlsf::Allocate(pool, 256);
    ASSERT_NE(c, nullptr);
    Fill(a, 256, 2);
    tlsf::Free(pool, b);
    void* grown = tlsf::Reallocate(pool, a, 400);
    EXPECT_EQ(grown, a);
    EXPECT_EQ(tlsf::BlockSize(a), 400u);
    EXPECT_TRUE(Holds(a, 256, 2));
    EXPECT_TRUE(tlsf::Check(pool));
    std::vector<Block> blocks = Blocks(pool);
    ASSERT_GE(blocks.size(), 3u);
    // The two blocks and the header between them span 256 + 8 + 256 = 520 bytes. Taking 400 and a
    // new header leaves a free block of 112.
    EXPECT_EQ(blocks[1].size, 256 + kHeader + 256 - 400 - kHeader);
    EXPECT_FALSE(blocks[1].used);
    EXPECT_EQ(blocks[2].pointer, c);

    // Taking the whole successor leaves no free block between a and c.
    EXPECT_EQ(tlsf::Reallocate(pool, a, 512), a);
    EXPECT_EQ(tlsf::BlockSize(a), 520u); // the 8 bytes left over are no block
    EXPECT_TRUE(tlsf::Check(pool));
    EXPECT_EQ(Blocks(pool)[1].pointer, c);
}

TEST_F(TlsfPool, ReallocateMovesWhenItCannotGrow)
{
    void* a = tlsf::Allocate(pool, 256);
    // In use right behind a, so a cannot grow in place and the data has to be copied elsewhere.
    void* b = tlsf::Allocate(pool, 256);
    ASSERT_NE(b, nullptr);
    Fill(a, 256, 3);
    void* moved = tlsf::Reallocate(pool, a, 1000);
    ASSERT_NE(moved, nullptr);
    EXPECT_NE(moved, a);
    EXPECT_TRUE(Holds(moved, 256, 3));
    EXPECT_TRUE(tlsf::Check(pool));
    std::vector<Block> blocks = Blocks(pool);
    // The old place is released after the move. With b still in use it stays a separate free block
    // at the front of the pool.
    EXPECT_EQ(blocks[0].pointer, a);
    EXPECT_FALSE(blocks[0].used);
}

TEST_F(TlsfPool, ReallocateFailureLeavesTheBlockIntact)
{
    void* a = tlsf::Allocate(pool, 500);
    void* b = tlsf::Allocate(pool, 500);
    ASSERT_NE(b, nullptr);
    Fill(a, 500, 4);
    size_t size = tlsf::BlockSize(a);
    // The first size is the whole empty pool, which cannot fit beside b; the other two exceed the
    // largest block. The caller keeps ownership of a after each null result, so size, contents and
    // used flag must all be unchanged.
    for (size_t want : {InitialBlock(kBytes), kMaxBlock + 1, SIZE_MAX})
    {
        EXPECT_EQ(tlsf::Reallocate(pool, a, want), nullptr) << want;
        EXPECT_EQ(tlsf::BlockSize(a), size);
        EXPECT_TRUE(Holds(a, 500, 4));
        EXPECT_TRUE(tlsf::Check(pool));
        EXPECT_TRUE(Blocks(pool)[0].used);
    }
}

TEST_F(TlsfPool, ReallocateNullAllocatesAndZeroFrees)
{
    void* p = tlsf::Reallocate(pool, nullptr, 50);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(tlsf::BlockSize(p), 56u);
    // Here null means that the block was freed, not that the call failed. The two are told apart
    // by the requested size alone.
    EXPECT_EQ(tlsf::Reallocate(pool, p, 0), nullptr);
    EXPECT_TRUE(tlsf::Check(pool));
    std::vector<Block> blocks = Blocks(pool);
    ASSERT_EQ(blocks.size(), 1u);
    EXPECT_FALSE(blocks[0].used);
}

TEST_F(TlsfPool, ExhaustionReturnsNullAndThePoolRecovers)
{
    std::vector<void*> live;
    // Each request occupies 104 + 8 = 112 bytes, so about 529 fit into the 59256; the bound of 500
    // below leaves some slack. The index serves as the seed, so the later check can name the block
    // that was overwritten.
    while (void* p = tlsf::Allocate(pool, 100))
    {
        Fill(p, 100, unsigned(live.size()));
        live.push_back(p);
    }
    ASSERT_GT(live.size(), 500u);
    EXPECT_TRUE(tlsf::Check(pool));
    EXPECT_EQ(tlsf::Allocate(pool, 100), nullptr);
    for (size_t i = 0; i < live.size(); ++i)
        ASSERT_TRUE(Holds(live[i], 100, unsigned(i))) << i;

    // Freeing every second block leaves each hole between used neighbours, so nothing merges. Much
    // is free in total, but no single hole can serve 200 bytes.
    for (size_t i = 0; i < live.size(); i += 2)
        tlsf::Free(pool, live[i]);
    EXPECT_TRUE(tlsf::Check(pool));
    EXPECT_EQ(tlsf::Allocate(pool, 200), nullptr); // only 104-byte holes are left
    void* again = tlsf::Allocate(pool, 100);
    EXPECT_NE(again, nullptr);
    // Has to go back before the last round of frees, or the pool could not end as one block.
    tlsf::Free(pool, again);

    for (size_t i = 1; i < live.size(); i += 2)
        tlsf::Free(pool, live[i]);
    EXPECT_TRUE(tlsf::Check(pool));
    std::vector<Block> blocks = Blocks(pool);
    ASSERT_EQ(blocks.size(), 1u);
    EXPECT_EQ(blocks[0].size, InitialBlock(kBytes));
}

TEST_F(TlsfPool, WalkCoversThePoolInAddressOrder)
{
    std::vector<void*> live;
    size_t usedBytes = 0;
    for (size_t size : {10, 300, 5000, 64, 777, 2048})
    {
        live.push_back(tlsf::Allocate(pool, size));
        usedBytes += tlsf::BlockSize(live.back());
    }
    // The second and fifth of six blocks are freed. Their neighbours are still in use, so each
    // stays a block of its own and four used ones remain.
    tlsf::Free(pool, live[1]);
    usedBytes -= tlsf::BlockSize(live[1]);
    tlsf::Free(pool, live[4]);
    usedBytes -= tlsf::BlockSize(live[4]);

    std::vector<Block> blocks = Blocks(pool);
    size_t total = 0, used = 0, usedCount = 0;
    for (size_t i = 0; i < blocks.size(); ++i)
    {
        total += blocks[i].size;
        if (blocks[i].used)
        {
            used += blocks[i].size;
            ++usedCount;
        }
        if (i > 0)
        {
            // Each pointer must follow the previous block's end by exactly one header: no gap, no
            // overlap and no step backwards.
            EXPECT_EQ(static_cast<char*>(blocks[i].pointer),
                      static_cast<char*>(blocks[i - 1].pointer) + blocks[i - 1].size + kHeader);
        }
    }
    // n blocks have n - 1 headers between them; together they must account for every byte of the
    // initial block.
    EXPECT_EQ(total + kHeader * (blocks.size() - 1), InitialBlock(kBytes));
    EXPECT_EQ(used, usedBytes);
    EXPECT_EQ(usedCount, 4u);
    EXPECT_EQ(blocks[0].pointer, live[0]);
}

TEST_F(TlsfPool, BadFreesAreReportedAndIgnored)
{
    void* a = tlsf::Allocate(pool, 64);
    void* b = tlsf::Allocate(pool, 64);
    ASSERT_NE(b, nullptr);
    tlsf::Free(pool, a);
    // Taken after the valid free of a, so every bad call below must leave exactly this number of
    // blocks.
    std::vector<Block> before = Blocks(pool);
    int local = 0;

    ::testing::internal::CaptureStdout();
    tlsf::Free(pool, nullptr);
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");

    const struct
    {
        void* block;
        // The three pointers fail in different ways: a is a real block that is already free,
        // &local lies outside the pool, and b + 4 lies inside it but is not where a block starts.
        // Only a fragment of each message is compared.
        const char* says;
    } cases[] = {{a, "already free"}, {&local, "not a block of this pool"}, {static_cast<char*>(b) + 4, "not a block"}};
    for (const auto& c : cases)
    {
        ::testing::internal::CaptureStdout();
        tlsf::Free(pool, c.block);
        EXPECT_NE(::testing::internal::GetCapturedStdout().find(c.says), std::string::npos);
        ::testing::internal::CaptureStdout();
        EXPECT_EQ(tlsf::Reallocate(pool, c.block, 10), nullptr);
        EXPECT_NE(::testing::internal::GetCapturedStdout().find(c.says), std::string::npos);
        EXPECT_TRUE(tlsf::Check(pool));
        EXPECT_EQ(Blocks(pool).size(), before.size());
    }
    EXPECT_EQ(tlsf::BlockSize(nullptr), 0u);
}

TEST_F(TlsfPool, CheckFindsCorruptedHeaders)
{
    void* a = tlsf::Allocate(pool, 64);
    void* b = tlsf::Allocate(pool, 64);
    void* c = tlsf::Allocate(pool, 64);
    ASSERT_NE(c, nullptr);
    tlsf::Free(pool, b); // a used, b free, c used
    ASSERT_TRUE(tlsf::Check(pool));

    // A block's size word sits in the 8 bytes before its pointer, with the lowest bit marking it
    // free. A free block keeps a free-list link in its first 8 usable bytes, which is why b had to
    // be freed first.
    char* sizeOfA = static_cast<char*>(a) - 8;
    char* linkOfB = static_cast<char*>(b);
    const struct
    {
        char* at;
        uint64_t value;
    } cases[] = {
        {sizeOfA, 72},                 // size off by one block granule
        {sizeOfA, 64 | 1},             // used block marked free
        {sizeOfA, uint64_t(1) << 40},  // size far past the pool end
        {sizeOfA, 8},                  // below the minimum block
        {linkOfB, 0x1234},             // free-list link into nowhere
        {linkOfB, reinterpret_cast<uintptr_t>(linkOfB) - 16}, // free list loops onto itself
    };
    for (const auto& k : cases)
    {
        uint64_t saved;
        std::memcpy(&saved, k.at, 8);
        std::memcpy(k.at, &k.value, 8);
        EXPECT_FALSE(tlsf::Check(pool)) << k.value;
        // Puts the saved word back so that each case damages one word only. The Check after it
        // shows that the damage, not a lasting change, made the one before fail.
        std::memcpy(k.at, &saved, 8);
        EXPECT_TRUE(tlsf::Check(pool));
    }
}

TEST(Tlsf, RandomizedStressStaysConsistent)
{
    constexpr size_t kBytes = 256 * 1024;
    Memory memory(kBytes);
    tlsf::Pool pool = tlsf::Create(memory.data(), kBytes);
    ASSERT_NE(pool, nullptr);

    // The test's own record of each block: the size asked for, not the rounded one, and the seed
    // of its last Fill.
    struct Live
    {
        void* p;
        size_t size;
        unsigned seed;
    };
    std::vector<Live> live;
    // A fixed seed together with plain remainders, rather than library distributions, gives the
    // same sequence on every run, so a failing op number can be reproduced.
    std::mt19937 rng(20240611);
    // Sizes favour small blocks but reach 20000. They are never 0, so a null from Allocate or
    // Reallocate below can only mean that the pool had no room.
    auto randomSize = [&] {
        switch (rng() % 4)
        {
        case 0: return size_t(1 + rng() % 64);
        case 1: return size_t(1 + rng() % 512);
        case 2: return size_t(1 + rng() % 4096);
        default: return size_t(1 + rng() % 20000);
        }
    };
    unsigned nextSeed = 0;
    size_t failures = 0;
    for (int op = 0; op < 6000; ++op)
    {
        // Out of ten draws four allocate, three free and three reallocate. The surplus of
        // allocations fills the pool: some 600 extra blocks averaging about 3 KB would need far
        // more than 256 KB.
        unsigned kind = rng() % 10;
        if (live.empty() || kind < 4)
        {
            size_t size = randomSize();
            void* p = tlsf::Allocate(pool, size);
            if (!p)
            {
                ++failures;
                continue;
            }
            ASSERT_GE(tlsf::BlockSize(p), size);
            ASSERT_EQ(reinterpret_cast<uintptr_t>(p) % 8, 0u);
            Fill(p, size, ++nextSeed);
            live.push_back({p, size, nextSeed});
        }
        else if (kind < 7)
        {
            size_t i = rng() % live.size();
            ASSERT_TRUE(Holds(live[i].p, live[i].size, live[i].seed)) << op;
            tlsf::Free(pool, live[i].p);
            // Fills the gap with the last entry, which avoids shifting the rest; the order of the
            // list does not matter.
            live[i] = live.back();
            live.pop_back();
        }
        else
        {
            Live& l = live[rng() % live.size()];
            size_t size = randomSize();
            void* q = tlsf::Reallocate(pool, l.p, size);
            if (!q)
            {
                ++failures;
                // A failed reallocation must leave the old block valid, so its record stays as it
                // is and is used again later.
                ASSERT_TRUE(Holds(l.p, l.size, l.seed)) << op;
                continue;
            }
            // Only the part common to the old and new size is preserved. The block is then filled
            // again over its new size, so that the record and the contents agree.
            ASSERT_TRUE(Holds(q, std::min(size, l.size), l.seed)) << op;
            Fill(q, size, ++nextSeed);
            l = {q, size, nextSeed};
        }
        if (op % 50 == 0)
        {
            ASSERT_TRUE(tlsf::Check(pool)) << op;
        }
    }
    EXPECT_GT(failures, 0u); // the pool ran full at times
    ASSERT_TRUE(tlsf::Check(pool));
    for (const Live& l : live)
    {
        ASSERT_TRUE(Holds(l.p, l.size, l.seed));
        tlsf::Free(pool, l.p);
    }
    EXPECT_TRUE(tlsf::Check(pool));
    // With everything freed, the merging must have rebuilt the single initial block; a second one
    // would mean a missed merge or lost memory.
    ASSERT_EQ(Blocks(pool).size(), 1u);
    EXPECT_EQ(Blocks(pool)[0].size, InitialBlock(kBytes));
}
