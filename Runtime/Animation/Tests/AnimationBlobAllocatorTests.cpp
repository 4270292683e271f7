// The block allocators behind the animation constants.
#include <gtest/gtest.h>
#include <cstring>
#include <vector>
#include "Runtime/Animation/Memory/ChainedAllocator.h"
#include "Runtime/Animation/Memory/TavrinAllocator.h"
#include "Runtime/Core/Tests/LogCapture.h"

namespace blobtest
{
namespace
{
using tavrin::memory::ChainedAllocator;

// The chain's data sizes in order.
std::vector<size_t> BlobChain(const ChainedAllocator& allocator)
{
    // Follows the next links from GetBegin, so a chain with no blocks gives an empty vector, which
    // the reserve cases compare with {}.
    std::vector<size_t> sizes;
    for (const ChainedAllocator::Block* block = allocator.GetBegin(); block != nullptr; block = block->next)
        sizes.push_back(block->size);
    return sizes;
}

TEST(AnimationBlobAllocatorTest, BlockHeaderIsRoundedToSixteenBeforeTheData)
{
    // The block reports 4096 although its data starts 32 bytes in, so the header comes on top of
    // the block size and does not eat into it.
    ChainedAllocator allocator(ChainedAllocator::kClipBlockSize);
    void* first = allocator.Allocate(16, 16);
    const ChainedAllocator::Block* block = allocator.GetBegin();
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(first, block->data);
    EXPECT_EQ(block->data - reinterpret_cast<const char*>(block), 32);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(block->data) % 16, 0u);
    EXPECT_EQ(BlobChain(allocator), std::vector<size_t>{4096});
}

// Each case: the requests in order (size, alignment) and the chain after them.
TEST(AnimationBlobAllocatorTest, RequestsCarveBlocksInOrder)
{
    struct Case
    {
        const char* name;
        std::vector<std::pair<size_t, size_t>> requests;
        std::vector<size_t> chain;
    };
    // Slack example: after 4088 bytes the next multiple of 16 is 4096, the end of the block, so
    // even 4 bytes open a second one. The row with 5000 first shows that an empty chain still
    // starts with a normal block and only then adds one of the request's exact size.
    const Case cases[] = {
        {"one small request", {{16, 16}}, {4096}},
        {"a request larger than a block gets exactly its size", {{16, 4}, {10000, 4}}, {4096, 10000}},
        {"a first request larger than a block", {{5000, 16}}, {4096, 5000}},
        {"what fits stays in the block", {{2000, 4}, {2000, 4}}, {4096}},
        {"what does not fit opens a block", {{3000, 4}, {2000, 4}}, {4096, 4096}},
        {"an earlier block with room is not revisited", {{3000, 4}, {3000, 4}, {100, 4}}, {4096, 4096}},
        {"the alignment slack counts", {{4096 - 8, 4}, {4, 16}}, {4096, 4096}},
        {"size zero takes nothing", {{0, 1}, {4096, 1}}, {4096}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        ChainedAllocator allocator(ChainedAllocator::kClipBlockSize);
        for (const auto& [size, alignment] : c.requests)
        {
            char* p = static_cast<char*>(allocator.Allocate(size, alignment));
            ASSERT_NE(p, nullptr);
            EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % alignment, 0u);
            // A request of size zero must still return an aligned, non-null pointer, but it covers
            // no bytes, so ownership is not asked of it.
            EXPECT_TRUE(size == 0 || allocator.Owns(p, size));
            std::memset(p, 0xAB, size); // the whole request is usable
        }
        EXPECT_EQ(BlobChain(allocator), c.chain);
    }
}

TEST(AnimationBlobAllocatorTest, DeallocateKeepsMemoryAndResetFreesEverything)
{
    ChainedAllocator allocator(64);
    int* value = static_cast<int*>(allocator.Allocate(sizeof(int), alignof(int)));
    *value = 7;
    char* cursor = allocator.GetCursor();
    allocator.Deallocate(value);
    // Reading through value after Deallocate is valid here only because this allocator leaves
    // single records in place until Reset.
    EXPECT_EQ(*value, 7);
    EXPECT_EQ(allocator.GetCursor(), cursor);
    // 200 bytes cannot fit a block of 64, so Reset has more than one block to free.
    allocator.Allocate(200, 8);
    EXPECT_EQ(allocator.GetBlockCount(), 2u);
    // From here on value and the saved cursor dangle and must not be read.
    allocator.Reset();
    EXPECT_EQ(allocator.GetBegin(), nullptr);
    EXPECT_EQ(allocator.GetCurrent(), nullptr);
    EXPECT_EQ(allocator.GetCursor(), nullptr);
    allocator.Reset(); // an empty chain: nothing
    EXPECT_EQ(allocator.GetBlockCount(), 0u);
    // The chain starts again after a reset.
    EXPECT_NE(allocator.Allocate(8, 8), nullptr);
    // The new first block has the constructor's size again, not the 200 of the last large block.
    EXPECT_EQ(BlobChain(allocator), std::vector<size_t>{64});
}

TEST(AnimationBlobAllocatorTest, ReserveMakesOneBlockForWhatFollows)
{
    struct Case
    {
        const char* name;
        size_t before;  // bytes allocated first (0: empty chain)
        size_t reserve;
        std::vector<size_t> chain;
    };
    // On a chain in use the new block is the larger of the request and the block size, and it is
    // opened even when the current one has room: 100 bytes used leave 3996 free, yet reserving 100
    // adds a second 4096.
    const Case cases[] = {
        {"zero changes nothing", 0, 0, {}},
        {"zero on a chain changes nothing", 100, 0, {4096}},
        {"an empty chain gets exactly the size", 0, 100, {100}},
        {"an empty chain, larger than a block", 0, 9000, {9000}},
        {"a chain gets at least a block", 100, 100, {4096, 4096}},
        {"a chain, larger than a block", 100, 9000, {4096, 9000}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        ChainedAllocator allocator(ChainedAllocator::kClipBlockSize);
        if (c.before > 0)
            allocator.Allocate(c.before, 4);
        char* cursor = allocator.GetCursor();
        EXPECT_TRUE(allocator.Reserve(c.reserve));
        EXPECT_EQ(BlobChain(allocator), c.chain);
        // After a real reservation the cursor stands at the start of the new block, so all of it
        // is still available.
        if (c.reserve == 0)
            EXPECT_EQ(allocator.GetCursor(), cursor);
        else
            EXPECT_EQ(allocator.GetCursor(), allocator.GetCurrent()->data);
    }
    // Reserved bytes then come from the one block (a request counts its
    // alignment slack, so an exact fit needs alignment 1).
    ChainedAllocator allocator(ChainedAllocator::kClipBlockSize);
    // On an empty chain this makes a block of exactly 96 bytes, which the two requests of 48 fill
    // to the end.
    allocator.Reserve(96);
    void* a = allocator.Allocate(48, 16);
    void* b = allocator.Allocate(48, 1);
    EXPECT_EQ(allocator.GetBlockCount(), 1u);
    EXPECT_EQ(static_cast<char*>(b) - static_cast<char*>(a), 48);
}

TEST(AnimationBlobAllocatorTest, BadRequestsAreRefusedWithAnError)
{
    struct Case
    {
        const char* name;
        size_t size;
        size_t alignment;
    };
    // The wrap row: the largest size_t minus 4, plus 15 for rounding to 16, comes out as 10, which
    // would seem to fit. Shifting by 40 needs a 64-bit size_t.
    const Case cases[] = {
        {"alignment zero", 16, 0},
        {"alignment not a power of two", 16, 12},
        {"a size the heap cannot give", size_t(1) << 40, 4},
        {"a size that would wrap", ~size_t(0) - 4, 16},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // A capture per case ties the count of one to this refusal alone; the small allocation
        // before it must log nothing.
        LogCapture log;
        ChainedAllocator allocator(ChainedAllocator::kClipBlockSize);
        allocator.Allocate(8, 8);
        EXPECT_EQ(allocator.Allocate(c.size, c.alignment), nullptr);
        EXPECT_EQ(log.Count(), 1u);
        // The one block is from the 8 bytes before, so the refused request added none.
        EXPECT_EQ(allocator.GetBlockCount(), 1u);
        EXPECT_NE(allocator.Allocate(8, 8), nullptr); // the allocator goes on
    }
    LogCapture log;
    ChainedAllocator allocator(ChainedAllocator::kClipBlockSize);
    EXPECT_FALSE(allocator.Reserve(size_t(1) << 40));
    EXPECT_EQ(allocator.GetBlockCount(), 0u);
}

TEST(AnimationBlobAllocatorTest, HeapAllocatorServesAlignedRequests)
{
    tavrin::memory::TavrinAllocator heap(kMemAnimation);
    // The calls go through the base interface, as code that is handed an Allocator makes them.
    tavrin::memory::Allocator& allocator = heap;
    for (size_t alignment : {4u, 16u, 64u})
    {
        void* p = allocator.Allocate(100, alignment);
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % alignment, 0u);
        std::memset(p, 1, 100);
        allocator.Deallocate(p);
    }
    // Deallocating null must be accepted.
    allocator.Deallocate(nullptr);
    EXPECT_EQ(heap.GetLabel(), kMemAnimation);
}

} // namespace
} // namespace blobtest
