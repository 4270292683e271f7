/*
 * Exercises StackAllocator, first on its own over a 65536-byte block, then through the per-thread
 * stacks of TLSAllocator that serve kMemTempAlloc. Blocks leave from the top down: a release below
 * the top is only flagged and takes effect once everything above it has gone. Requests that do not
 * fit go to the manager's kMemTempOverflow allocator but stay in the same chain. The manager lives
 * on between tests, so its counters are compared with a starting value instead of zero.
 */
#include <gtest/gtest.h>
#include <cstring>
#include <thread>
#include "Runtime/Core/Memory/BaseAllocator.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Core/Memory/StackAllocator.h"
#include "Runtime/Core/Memory/TLSAllocator.h"
#include "Runtime/Core/Tests/LogCapture.h"
#include "Runtime/Core/Tests/MemoryTestSupport.h"

namespace
{
class MemoryStack : public testing::Test
{
protected:
    MemoryStack() : m_Manager(InitializedMemoryManager()), m_Stack(65536, "ALLOC_TEMP_THREAD", &m_Manager) {}

    UInt32 OverflowUsed() { return m_Manager.GetAllocator(kMemTempOverflow)->GetUsedBytes(); }

    // Declared before m_Stack because members are initialised in declaration order, and the
    // stack's constructor takes the address of the manager bound here.
    MemoryManager& m_Manager;
    StackAllocator m_Stack;
};
} // namespace

TEST(MemoryStackAllocator, HeaderArea)
{
    // With 8-byte pointers the header is 24 bytes. HeaderSize rounds it up to a multiple of the
    // alignment, which gives 32 for 16 and 32, and 64 for 64.
    EXPECT_EQ(StackAllocator::kHeaderBytes, 3 * sizeof(void*));
    EXPECT_EQ(StackAllocator::HeaderSize(16), 32u);
    EXPECT_EQ(StackAllocator::HeaderSize(32), 32u);
    EXPECT_EQ(StackAllocator::HeaderSize(64), 64u);
}

TEST_F(MemoryStack, OutOfOrderReleasesAreReclaimedWithTheTop)
{
    void* a = m_Stack.Allocate(100, 16);
    void* b = m_Stack.Allocate(200, 16);
    void* c = m_Stack.Allocate(300, 16);
    EXPECT_EQ(m_Stack.GetUsedBytes(), 600u);
    // The overhead counts the bare header of each block without alignment padding: 600 + 3 * 24 =
    // 672 with 8-byte pointers.
    EXPECT_EQ(m_Stack.GetUsedBytesWithOverhead(), 600u + 3 * StackAllocator::kHeaderBytes);
    EXPECT_EQ(m_Stack.GetAllocationSize(b), 200u);

    m_Stack.Deallocate(b); // only flagged
    EXPECT_EQ(m_Stack.GetTop(), c);
    EXPECT_EQ(m_Stack.GetUsedBytes(), 600u);
    m_Stack.Deallocate(c); // takes b with it
    EXPECT_EQ(m_Stack.GetTop(), a);
    EXPECT_EQ(m_Stack.GetUsedBytes(), 100u);
    void* again = m_Stack.Allocate(8, 16);
    EXPECT_EQ(again, b); // b's space is free again
    m_Stack.Deallocate(again);

    m_Stack.Deallocate(a);
    EXPECT_EQ(m_Stack.GetTop(), nullptr);
    EXPECT_EQ(m_Stack.GetUsedBytes(), 0u);

    // A, B; release A: flagged; release B: empty.
    a = m_Stack.Allocate(10, 16);
    b = m_Stack.Allocate(10, 16);
    m_Stack.Deallocate(a);
    EXPECT_EQ(m_Stack.GetTop(), b);
    m_Stack.Deallocate(b);
    EXPECT_EQ(m_Stack.GetTop(), nullptr);
}

TEST_F(MemoryStack, AllocationsAreAlignedAndPacked)
{
    char* a = static_cast<char*>(m_Stack.Allocate(1, 16));
    char* b = static_cast<char*>(m_Stack.Allocate(1, 64));
    char* c = static_cast<char*>(m_Stack.Allocate(1, 16));
    EXPECT_EQ(reinterpret_cast<uintptr_t>(a) % 16, 0u);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(b) % 64, 0u);
    EXPECT_TRUE(m_Stack.IsInBlock(a) && m_Stack.IsInBlock(b) && m_Stack.IsInBlock(c));
    EXPECT_LT(a, b);
    EXPECT_LT(b, c);
    // 16 + 32 = 48 at most; a larger gap would mean that b's 64-byte alignment had carried over to
    // the block after it.
    EXPECT_LE(c - b, 16 + 32); // b's byte, rounded, and c's header
    m_Stack.Deallocate(c);
    m_Stack.Deallocate(b);
    m_Stack.Deallocate(a);
}

TEST_F(MemoryStack, ReallocationGrowsTheTopInPlace)
{
    char* a = static_cast<char*>(m_Stack.Allocate(100, 16));
    std::memset(a, 7, 100);
    // Nothing lies above the top, so it can grow where it is while the block has room, and 20000
    // is well under 65536.
    EXPECT_EQ(m_Stack.Reallocate(a, 20000, 16), a);
    EXPECT_EQ(m_Stack.GetAllocationSize(a), 20000u);
    EXPECT_EQ(m_Stack.GetUsedBytes(), 20000u);

    char* b = static_cast<char*>(m_Stack.Allocate(10, 16));
    // Not the top: shrinking stays, growing moves (the old one is only flagged).
    EXPECT_EQ(m_Stack.Reallocate(a, 50, 16), a);
    // After the shrink the old block holds only 50 bytes, so the copy is checked for those and no
    // more.
    char* moved = static_cast<char*>(m_Stack.Reallocate(a, 200, 16));
    ASSERT_NE(moved, nullptr);
    EXPECT_NE(moved, a);
    EXPECT_GT(moved, b);
    for (int i = 0; i < 50; ++i)
        ASSERT_EQ(moved[i], 7);
    EXPECT_EQ(m_Stack.GetTop(), moved);

    // A top that would leave the block moves to the heap.
    char* big = static_cast<char*>(m_Stack.Reallocate(moved, 60000, 16));
    // b still sits above the 20000 bytes that a once took, which leaves less than 45536 bytes of
    // the block, too few for 60000.
    ASSERT_NE(big, nullptr);
    EXPECT_FALSE(m_Stack.IsInBlock(big));
    for (int i = 0; i < 50; ++i)
        ASSERT_EQ(big[i], 7);
    m_Stack.Deallocate(big);
    // a and the first moved block were released by the reallocations that replaced them, so
    // freeing b is enough to empty the stack.
    m_Stack.Deallocate(b);
    EXPECT_EQ(m_Stack.GetTop(), nullptr);
}

TEST_F(MemoryStack, RequestsThatDoNotFitOverflowUnderTempOverflow)
{
    UInt32 overflowBefore = OverflowUsed();
    char* small = static_cast<char*>(m_Stack.Allocate(64, 16));
    char* big = static_cast<char*>(m_Stack.Allocate(100 * 1024, 16));
    ASSERT_NE(big, nullptr);
    EXPECT_FALSE(m_Stack.IsInBlock(big));
    // At least, not exactly: the overflow block may need a header and padding besides its 102400
    // bytes.
    EXPECT_GE(OverflowUsed(), overflowBefore + 100 * 1024);
    std::memset(big, 1, 100 * 1024);

    // While the overflow block is the top, the next small request overflows too.
    char* next = static_cast<char*>(m_Stack.Allocate(16, 16));
    EXPECT_FALSE(m_Stack.IsInBlock(next));
    EXPECT_TRUE(m_Stack.Contains(next));
    EXPECT_TRUE(m_Stack.Contains(big));
    int onStack = 0;
    EXPECT_FALSE(m_Stack.Contains(&onStack));

    m_Stack.Deallocate(next);
    m_Stack.Deallocate(big);
    EXPECT_EQ(OverflowUsed(), overflowBefore);
    EXPECT_EQ(m_Stack.GetTop(), small);
    // Back in the block.
    char* inside = static_cast<char*>(m_Stack.Allocate(16, 16));
    EXPECT_TRUE(m_Stack.IsInBlock(inside));
    m_Stack.Deallocate(inside);
    m_Stack.Deallocate(small);
}

TEST_F(MemoryStack, OverflowReallocationKeepsTheChain)
{
    UInt32 overflowBefore = OverflowUsed();
    char* big = static_cast<char*>(m_Stack.Allocate(70000, 16));
    // 100 bytes would fit the block, but the top is now big, outside it, so this one overflows
    // too.
    char* above = static_cast<char*>(m_Stack.Allocate(100, 16));
    std::memset(big, 3, 70000);
    ASSERT_FALSE(m_Stack.IsInBlock(big));
    ASSERT_FALSE(m_Stack.IsInBlock(above));

    LogCapture log;
    char* grown = static_cast<char*>(m_Stack.Reallocate(big, 300000, 64)); // not the top, new alignment
    ASSERT_NE(grown, nullptr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(grown) % 64, 0u);
    // The stride samples 71 bytes spread over the whole old size.
    for (int i = 0; i < 70000; i += 997)
        ASSERT_EQ(grown[i], 3);
    EXPECT_EQ(log.Count(), 0u);
    EXPECT_TRUE(m_Stack.Contains(grown));
    // The heap may extend the block where it is; only after a move must the old address drop out
    // of the chain.
    if (grown != big)
    {
        EXPECT_FALSE(m_Stack.Contains(big));
    }

    // Releasing in order walks the repaired link.
    m_Stack.Deallocate(above);
    EXPECT_EQ(m_Stack.GetTop(), grown);
    m_Stack.Deallocate(grown);
    EXPECT_EQ(m_Stack.GetTop(), nullptr);
    EXPECT_EQ(OverflowUsed(), overflowBefore);
}

TEST_F(MemoryStack, ContainsCoversTheBlockWhileNotEmpty)
{
    char* a = static_cast<char*>(m_Stack.Allocate(32, 16));
    EXPECT_TRUE(m_Stack.Contains(a));
    EXPECT_TRUE(m_Stack.Contains(a + 40000)); // anywhere in the block
    m_Stack.Deallocate(a);
    EXPECT_FALSE(m_Stack.Contains(a));
}

TEST_F(MemoryStack, DestructionReleasesWhatIsLeft)
{
    UInt32 overflowBefore = OverflowUsed();
    {
        // The inner scope runs the destructor with three blocks still live. The 10-byte one
        // overflows as well, because the 100000-byte one below it is outside the block, so two
        // overflow blocks have to be returned.
        StackAllocator stack(65536, "ALLOC_TEMP_THREAD", &m_Manager);
        stack.Allocate(100, 16);
        stack.Allocate(100000, 16);
        stack.Allocate(10, 16);
        EXPECT_GT(OverflowUsed(), overflowBefore);
        EXPECT_EQ(stack.GetReservedBytes(), 65536u);
    }
    EXPECT_EQ(OverflowUsed(), overflowBefore);
}

// ---------------------------------------------------------------------------

TEST(MemoryTLSAllocator, EachThreadHasItsOwnStack)
{
    MemoryManager& mm = InitializedMemoryManager();
    TLSAllocator<StackAllocator>* temp = mm.GetTemporaryAllocator();
    ASSERT_NE(temp, nullptr);
    void* mainBlock = MallocWithLabel(256, 16, kMemTempAlloc, 0, __FILE__, __LINE__);
    StackAllocator* mainStack = temp->GetCurrentThreadStack();
    ASSERT_TRUE(mainStack->IsInBlock(mainBlock));
    EXPECT_EQ(mainStack->GetReservedBytes(), MemoryManager::kMainThreadStackSize);
    UInt32 reservedBefore = temp->GetReservedBytes();

    // Each starts at a value the checks reject, so a step the worker did not reach shows up as a
    // failure. The worker only records; the checks run on the main thread after join.
    bool seesMain = true, ownsOwn = false, mainSeesWorker = true, releasedOwn = false;
    UInt32 workerReserved = 0, reservedDuring = 0;
    void* workerBlock = nullptr;
    std::thread worker([&] {
        // Gives this thread its stack. The reserve is larger by kThreadStackSize from here until
        // ThreadCleanup, so reservedDuring has to be read between the two.
        mm.ThreadInitialize();
        StackAllocator* stack = temp->GetCurrentThreadStack();
        workerReserved = stack != nullptr ? stack->GetReservedBytes() : 0;
        seesMain = temp->Contains(mainBlock);
        workerBlock = MallocWithLabel(128, 16, kMemTempAlloc, 0, __FILE__, __LINE__);
        ownsOwn = stack != nullptr && stack->IsInBlock(workerBlock) && temp->Contains(workerBlock);
        reservedDuring = temp->GetReservedBytes();
        // Asks the main thread's stack directly, whereas temp->Contains answers for the calling
        // thread's stack.
        mainSeesWorker = mainStack->Contains(workerBlock);
        FreeWithLabel(workerBlock, kMemTempAlloc);
        releasedOwn = stack != nullptr && stack->GetTop() == nullptr;
        mm.ThreadCleanup();
    });
    worker.join();
    EXPECT_EQ(workerReserved, MemoryManager::kThreadStackSize);
    EXPECT_FALSE(seesMain);
    EXPECT_TRUE(ownsOwn);
    EXPECT_FALSE(mainSeesWorker);
    EXPECT_TRUE(releasedOwn);
    EXPECT_EQ(reservedDuring, reservedBefore + MemoryManager::kThreadStackSize);
    EXPECT_EQ(temp->GetReservedBytes(), reservedBefore);
    EXPECT_TRUE(temp->Contains(mainBlock));
    FreeWithLabel(mainBlock, kMemTempAlloc);
}

TEST(MemoryTLSAllocator, TempAllocThroughTheManager)
{
    MemoryManager& mm = InitializedMemoryManager();
    StackAllocator* stack = mm.GetTemporaryAllocator()->GetCurrentThreadStack();
    ASSERT_NE(stack, nullptr);
    // Something may already be on this stack, so the test ends by comparing with this top and not
    // with null.
    void* top = stack->GetTop();
    char* p = static_cast<char*>(MallocWithLabel(100, 16, kMemTempAlloc, 0, __FILE__, __LINE__));
    ASSERT_TRUE(stack->IsInBlock(p));
    std::memset(p, 9, 100);
    EXPECT_EQ(ReallocWithLabel(p, 1000, 16, kMemTempAlloc, 0, __FILE__, __LINE__), p);
    EXPECT_EQ(mm.GetTemporaryAllocator()->GetAllocationSize(p), 1000u);
    // Released under another label: the owner search finds the stack.
    FreeWithLabel(p, kMemDefault);
    EXPECT_EQ(stack->GetTop(), top);
}

TEST(MemoryTLSAllocator, OnlyOneInstanceIsAllowed)
{
    InitializedMemoryManager();
    LogCapture log;
    int before = TLSAllocator<StackAllocator>::GetInstanceCount();
    {
        TLSAllocator<StackAllocator> second("ALLOC_TEMP_THREAD", &GetMemoryManager());
        EXPECT_EQ(TLSAllocator<StackAllocator>::GetInstanceCount(), before + 1);
        // It still works, with stacks of its own.
        EXPECT_FALSE(second.IsAssigned());
        // This thread has no stack in the second instance, so the request gives null and does not
        // fall back to the first instance's stack.
        EXPECT_EQ(second.Allocate(16, 16), nullptr);
    }
    EXPECT_EQ(TLSAllocator<StackAllocator>::GetInstanceCount(), before);
    // One entry for the whole life of the second instance: it is reported once, yet still built
    // and counted.
    ASSERT_EQ(log.Count(), 1u);
    EXPECT_EQ(log.Entries()[0].message, "Only one instance of the TLS allocator is allowed because of TLS implementation");
    EXPECT_EQ(log.Entries()[0].type, kLogTypeError);
}
