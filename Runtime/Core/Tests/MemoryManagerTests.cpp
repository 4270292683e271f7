/*
 * Checks the labelled allocation functions from static initialisation through normal use to
 * clean-up. A label picks the allocator for a new block, while release searches for the allocator
 * that owns the address, so a block may be freed under another label. Except for the lifecycle
 * test, which builds its own manager because clean-up can't be undone, the tests share the
 * process-wide one and get it through InitializedMemoryManager. Several therefore compare counters
 * with values read beforehand, and blocks have to be returned before a test ends. Error text is
 * read through LogCapture.
 */
#include <gtest/gtest.h>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include "Runtime/Core/Containers/EngineString.h"
#include "Runtime/Core/Memory/BaseAllocator.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Core/Memory/StackAllocator.h"
#include "Runtime/Core/Memory/TLSAllocator.h"
#include "Runtime/Core/Tests/LogCapture.h"
#include "Runtime/Core/Tests/MemoryTestSupport.h"

// Nothing returns memory of the label allocators after clean-up, by design;
// kept here so the leak checker sees it referenced.
void* g_MemoryKeptAfterCleanup = nullptr;

// Made by a static initialiser, before the runtime starts.
static void* s_EarlyBlock = MallocWithLabel(200, 16, kMemTexture, 0, __FILE__, __LINE__);
// Statics in one source file are initialised from top to bottom, so this records the routing state
// right after the early allocation and before main.
static bool s_EarlyRouting = GetMemoryManager().IsRouting();

static size_t CountOf(const std::string& text, const std::string& piece)
{
    size_t count = 0;
    // Resumes one character after the last match, so overlapping matches are counted too.
    for (size_t at = text.find(piece); at != std::string::npos; at = text.find(piece, at + 1))
        ++count;
    return count;
}

TEST(MemoryManager, AllocationBeforeFullInitialisationIsOwnedByFallbackAndFreedUnderAnyLabel)
{
    MemoryManager& mm = InitializedMemoryManager();
    EXPECT_FALSE(s_EarlyRouting);
    // The block exists once per process. The test clears the pointer after freeing it, so a
    // repeated run has nothing left to check.
    if (s_EarlyBlock == nullptr)
        GTEST_SKIP() << "the early block was released by an earlier repetition";
    ASSERT_EQ(mm.FindOwningAllocator(s_EarlyBlock), mm.GetFallbackAllocator());
    EXPECT_STREQ(mm.GetFallbackAllocator()->GetName(), "ALLOC_FALLBACK");

    UInt32 used = mm.GetFallbackAllocator()->GetUsedBytes();
    SInt32 count = mm.GetFallbackAllocator()->GetAllocationCount();
    // kMemParticles belongs to ALLOC_DEFAULT, so the block can only be released properly by
    // looking up its address.
    FreeWithLabel(s_EarlyBlock, kMemParticles);
    s_EarlyBlock = nullptr;
    // The drop is exactly the 200 bytes requested, so the used count leaves out any overhead per
    // block.
    EXPECT_EQ(mm.GetFallbackAllocator()->GetUsedBytes(), used - 200);
    EXPECT_EQ(mm.GetFallbackAllocator()->GetAllocationCount(), count - 1);
}

TEST(MemoryManager, LabelTableAfterFullInitialisation)
{
    MemoryManager& mm = InitializedMemoryManager();
    // An ASSERT, because the loop below dereferences the entry at each of the five indexes.
    ASSERT_EQ(mm.GetAllocatorCount(), 5);
    const char* const order[] = {"ALLOC_DEFAULT", "IOS new_delete", "ALLOC_GAMEOBJECT", "ALLOC_GFX", "ALLOC_PROFILER"};
    for (int i = 0; i < 5; ++i)
        EXPECT_STREQ(mm.GetRegisteredAllocator(i)->GetName(), order[i]);

    struct Row
    {
        MemLabelId label;
        const char* allocator;
    };
    // kMemStaticString and kMemTempAlloc lead to allocators outside the five registered ones, so a
    // label may have an allocator that the registry doesn't list.
    const Row rows[] = {
        {kMemDefault, "ALLOC_DEFAULT"}, {kMemParticles, "ALLOC_DEFAULT"}, {kMemTempOverflow, "ALLOC_DEFAULT"},
        {kMemNewDelete, "IOS new_delete"}, {kMemDynamicGeometry, "ALLOC_GFX"}, {kMemVertexData, "ALLOC_GFX"},
        {kMemImmediateGeometry, "ALLOC_GFX"}, {kMemGeometry, "ALLOC_GFX"}, {kMemBatchedGeometry, "ALLOC_GFX"},
        {kMemTexture, "ALLOC_GFX"}, {kMemBaseObject, "ALLOC_GAMEOBJECT"}, {kMemProfiler, "ALLOC_PROFILER"},
        {kMemMemoryProfiler, "ALLOC_PROFILER"}, {kMemMemoryProfilerString, "ALLOC_PROFILER"},
        {kMemStaticString, "ALLOC_FALLBACK"}, {kMemTempAlloc, "ALLOC_TEMP_THREAD"}, {kMemWinRTTLS, "ALLOC_DEFAULT"},
    };
    for (const Row& row : rows)
    {
        ASSERT_NE(mm.GetAllocator(row.label), nullptr) << GetMemLabelName(row.label);
        EXPECT_STREQ(mm.GetAllocator(row.label)->GetName(), row.allocator) << GetMemLabelName(row.label);
    }
    // 86 and -1 are outside the label table. The lookup gives null, while the name function still
    // returns a printable name for 86.
    EXPECT_EQ(mm.GetAllocator(86), nullptr);
    EXPECT_EQ(mm.GetAllocator(-1), nullptr);
    EXPECT_STREQ(GetMemLabelName(86), "Custom");
    EXPECT_STREQ(GetMemLabelName(kMemTempAlloc), "TempAlloc");
}

// A manager of its own goes through every state: constructed, initialised, shut down.
TEST(MemoryManager, LifecycleFromConstructionToCleanup)
{
    // Declared before the manager, so it catches what initialisation logs and is destroyed after
    // the manager.
    LogCapture log;
    MemoryTestManager test;
    MemoryManager& mm = test.manager;
    BaseAllocator* fallback = mm.GetFallbackAllocator();

    EXPECT_FALSE(mm.IsRouting());
    // Until routing starts, even the temp label is served by the fallback.
    void* early = mm.Allocate(64, 16, kMemTempAlloc, 0, "", 0);
    EXPECT_EQ(mm.FindOwningAllocator(early), fallback);

    mm.ThreadInitialize();
    EXPECT_TRUE(mm.IsInitialized());
    EXPECT_TRUE(mm.IsRouting());
    EXPECT_EQ(mm.GetAllocatorCount(), 5);
    ASSERT_NE(mm.GetTemporaryAllocator(), nullptr);
    EXPECT_EQ(mm.GetTemporaryAllocator()->GetReservedBytes(), MemoryManager::kMainThreadStackSize);
    // The message about a second TLS allocator is only a report: initialisation has gone through,
    // as the checks above show.
    EXPECT_TRUE(log.Contains("Only one instance of the TLS allocator is allowed because of TLS implementation"));

    // Initialising the same thread again changes nothing.
    mm.ThreadInitialize();
    EXPECT_EQ(mm.GetTemporaryAllocator()->GetReservedBytes(), MemoryManager::kMainThreadStackSize);

    // Allocated before routing and freed after it under a different label, the block must still
    // find its way back to the fallback.
    mm.Deallocate(early, kMemDefault);
    // An absolute zero works here because nobody else uses this manager.
    EXPECT_EQ(fallback->GetAllocationCount(), 0);

    // This block and temp are both still live when clean-up runs; older is released afterwards,
    // temp never is.
    void* older = mm.Allocate(48, 16, kMemDefault, 0, "", 0);
    BaseAllocator* defaultAllocator = mm.GetAllocator(kMemDefault);
    ASSERT_TRUE(defaultAllocator->Contains(older));
    void* temp = mm.Allocate(32, 16, kMemTempAlloc, 0, "", 0);
    EXPECT_TRUE(mm.GetTemporaryAllocator()->Contains(temp));

    mm.ThreadCleanup();
    EXPECT_FALSE(mm.IsRouting());
    EXPECT_EQ(mm.GetTemporaryAllocator(), nullptr);
    EXPECT_EQ(mm.GetAllocatorCount(), 0);
    // After clean-up, labels lead to the fallback instead of null, so late callers still get
    // memory.
    for (MemLabelId label : {kMemDefault, kMemNewDelete, kMemTexture, kMemTempAlloc})
        EXPECT_EQ(mm.GetAllocator(label), fallback);

    // Allocation still works, from the fallback; older memory is left alone.
    void* late = mm.Allocate(100, 16, kMemTempAlloc, 0, "", 0);
    ASSERT_NE(late, nullptr);
    EXPECT_TRUE(fallback->Contains(late));
    log.Clear();
    // Read after late was allocated, so the comparison below shows whether releasing older touches
    // the fallback.
    UInt32 fallbackUsed = fallback->GetUsedBytes();
    // The allocator that owned this block is no longer registered. The call must neither report an
    // error nor charge the block to the fallback.
    mm.Deallocate(older, kMemDefault);
    EXPECT_EQ(fallback->GetUsedBytes(), fallbackUsed);
    EXPECT_EQ(log.Count(), 0u);
    g_MemoryKeptAfterCleanup = older;
    mm.Deallocate(late, kMemDefault);
    EXPECT_EQ(fallback->GetAllocationCount(), 0);
    // Full initialisation runs at most once.
    mm.ThreadInitialize();
    EXPECT_FALSE(mm.IsRouting());
}

TEST(MemoryManager, TempAllocOnThreadWithoutStackIsServedUnderDefault)
{
    MemoryManager& mm = InitializedMemoryManager();
    // Each flag starts at the opposite of what is expected, so a worker that never set them would
    // fail the test.
    bool servedByDefault = false, releasedByDefault = false, stackAssigned = true;
    std::thread worker([&] {
        stackAssigned = mm.GetTemporaryAllocator()->IsAssigned();
        void* p = MallocWithLabel(64, 16, kMemTempAlloc, 0, __FILE__, __LINE__);
        servedByDefault = mm.GetAllocator(kMemDefault)->Contains(p);
        // The label still says temp although the block came from the default allocator; ownership
        // decides where it goes.
        FreeWithLabel(p, kMemTempAlloc);
        releasedByDefault = !mm.GetAllocator(kMemDefault)->Contains(p);
    });
    // The flags are read only after the join, which makes the worker's writes visible here.
    worker.join();
    EXPECT_FALSE(stackAssigned);
    EXPECT_TRUE(servedByDefault);
    EXPECT_TRUE(releasedByDefault);

    // The main thread has its own stack.
    void* p = MallocWithLabel(64, 16, kMemTempAlloc, 0, __FILE__, __LINE__);
    StackAllocator* stack = mm.GetTemporaryAllocator()->GetCurrentThreadStack();
    ASSERT_NE(stack, nullptr);
    EXPECT_TRUE(stack->IsInBlock(p));
    FreeWithLabel(p, kMemTempAlloc);
}

TEST(MemoryManager, OutOfMemoryReportOrSilentNull)
{
    InitializedMemoryManager();
    LogCapture log;
    // 2^31 bytes, one more than the largest signed 32-bit value.
    const size_t tooBig = size_t(0x80000000u);
    EXPECT_EQ(MallocWithLabel(tooBig, 4, kMemTexture, kAllocateOptionReturnNullIfOutOfMemory, "Tex.cpp", 7), nullptr);
    EXPECT_EQ(log.Count(), 0u);
    EXPECT_EQ(log.Console(), "");

    // The caller asks for an alignment of 4, and the report shows the 16 it is raised to.
    EXPECT_EQ(MallocWithLabel(tooBig, 4, kMemTexture, 0, "Tex.cpp", 42), nullptr);
    std::string console = log.Console();
    const std::string head =
        "Could not allocate memory: System out of memory!\n"
        "Trying to allocate: 2147483648B with 16 alignment. MemoryLabel: Texture\n"
        "Allocation happend at: Line:42 in Tex.cpp\n"
        "Memory overview\n\n"
        "\n[ ALLOC_DEFAULT ] used: ";
    // Only the beginning is compared, since the byte counts that follow depend on earlier
    // allocations.
    EXPECT_EQ(console.compare(0, head.size(), head), 0) << console;
    // Printed once, reported once: five overview lines each time.
    EXPECT_EQ(CountOf(console, "\n[ "), 10u);
    for (const char* name : {"ALLOC_DEFAULT", "IOS new_delete", "ALLOC_GAMEOBJECT", "ALLOC_GFX", "ALLOC_PROFILER"})
        EXPECT_EQ(CountOf(console, std::string("[ ") + name + " ] used: "), 2u) << name;
    // The overview covers registered allocators only, so the fallback and the temp allocator are
    // absent.
    EXPECT_EQ(CountOf(console, "ALLOC_FALLBACK"), 0u);
    EXPECT_EQ(CountOf(console, "ALLOC_TEMP_THREAD"), 0u);
    ASSERT_EQ(log.Count(), 1u);
    EXPECT_EQ(log.Entries()[0].type, kLogTypeError);
    // 49 is the length of that first line with its newline.
    EXPECT_EQ(log.Entries()[0].message.compare(0, 49, "Could not allocate memory: System out of memory!\n"), 0);

    struct Case
    {
        size_t alignment;
        MemLabelId label;
        const char* line;
    };
    // Alignment 0 is raised to 16 and 32 is kept. Label 200 lies outside the table, yet the
    // request is still reported, with the name Custom.
    const Case cases[] = {
        {32, kMemDefault, "with 32 alignment. MemoryLabel: Default\n"},
        {0, kMemBaseObject, "with 16 alignment. MemoryLabel: BaseObject\n"},
        {16, 200, "with 16 alignment. MemoryLabel: Custom\n"},
    };
    for (const Case& c : cases)
    {
        log.Clear();
        EXPECT_EQ(MallocWithLabel(tooBig, c.alignment, c.label, 0, "", 0), nullptr);
        EXPECT_TRUE(log.Contains(c.line)) << c.line << log.Console();
    }

    // Sizes beyond 32 bits are refused before narrowing.
    log.Clear();
    // The size is 4294967296 + 16. Cut to 32 bits it would be 16, and the caller would receive a
    // block far too small. The result is null, so this function doesn't throw as the standard
    // operator new does.
    EXPECT_EQ(GlobalOperatorNew(size_t(1) << 32 | 16), nullptr);
    EXPECT_TRUE(log.Contains("Trying to allocate: 4294967312B with 16 alignment. MemoryLabel: NewDelete\n"));
    EXPECT_TRUE(log.Contains("Allocation happend at: Line:0 in Overloaded New\n"));
}

TEST(MemoryManager, OverviewListsRegisteredAllocators)
{
    MemoryManager& mm = InitializedMemoryManager();
    MemoryReportText text;
    mm.AppendMemoryOverview(text);
    std::string overview(text.c_str());
    EXPECT_EQ(overview.compare(0, 17, "Memory overview\n\n"), 0);
    EXPECT_EQ(CountOf(overview, " ] used: "), 5u);
    EXPECT_NE(overview.find("\n[ ALLOC_PROFILER ] used: "), std::string::npos);
    // The text ends with a space and a newline after the last allocator's entry.
    EXPECT_EQ(overview.substr(overview.size() - 2), " \n");
}

TEST(MemoryManager, AlignmentIsRoundedToMultiplesOfSixteen)
{
    InitializedMemoryManager();
    struct Case
    {
        size_t requested;
        size_t guaranteed;
    };
    // Anything up to 16 gives 16, and larger powers of two are honoured as they are. Each request
    // runs under four labels, the temp stack included.
    const Case cases[] = {{0, 16}, {1, 16}, {4, 16}, {16, 16}, {32, 32}, {64, 64}, {4096, 4096}};
    for (MemLabelId label : {kMemDefault, kMemNewDelete, kMemTempAlloc, kMemBaseObject})
        for (const Case& c : cases)
        {
            void* p = MallocWithLabel(1, c.requested, label, 0, __FILE__, __LINE__);
            ASSERT_NE(p, nullptr);
            EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % c.guaranteed, 0u) << c.requested << " " << label;
            FreeWithLabel(p, label);
        }

    // Not a power of two after rounding: refused with an error.
    LogCapture log;
    // 48 is a multiple of 16, so rounding leaves it alone and the power-of-two check has to refuse
    // it.
    EXPECT_EQ(MallocWithLabel(8, 48, kMemDefault, 0, __FILE__, __LINE__), nullptr);
    EXPECT_TRUE(log.Contains("Allocation alignment 48 is not a power of two up to 65536"));
}

TEST(MemoryManager, ReallocationIntoAnotherAllocatorCopiesOnlyTheOldBlock)
{
    MemoryManager& mm = InitializedMemoryManager();
    BaseAllocator* gameObjects = mm.GetAllocator(kMemBaseObject);
    BaseAllocator* defaults = mm.GetAllocator(kMemDefault);

    struct Case
    {
        MemLabelId from;
        UInt32 oldSize;
        UInt32 newSize;
    };
    // Growing reads only the old bytes (the sanitizer build checks no more are read),
    // shrinking copies only the new size.
    const Case cases[] = {{kMemBaseObject, 16, 4096}, {kMemNewDelete, 10, 100}, {kMemTempAlloc, 24, 64}, {kMemBaseObject, 64, 8}};
    for (const Case& c : cases)
    {
        unsigned char* p = static_cast<unsigned char*>(MallocWithLabel(c.oldSize, 16, c.from, 0, __FILE__, __LINE__));
        ASSERT_NE(p, nullptr);
        // Writes 1, 2, 3 and so on. The largest block here has 64 bytes, so no value is zero and
        // cleared memory can't pass for copied data.
        for (UInt32 i = 0; i < c.oldSize; ++i)
            p[i] = static_cast<unsigned char>(i + 1);
        // Looked up before the reallocation, because afterwards p no longer belongs to anyone.
        BaseAllocator* owner = mm.FindOwningAllocator(p);
        unsigned char* q = static_cast<unsigned char*>(ReallocWithLabel(p, c.newSize, 16, kMemDefault, 0, __FILE__, __LINE__));
        ASSERT_NE(q, nullptr);
        EXPECT_TRUE(defaults->Contains(q));
        EXPECT_EQ(defaults->GetAllocationSize(q), c.newSize);
        // The temp stack is left out of this check; its used bytes are compared with zero after
        // the loop instead.
        if (owner != mm.GetTemporaryAllocator())
        {
            EXPECT_FALSE(owner->Contains(p));
        }
        // The smaller of the two sizes: 16 to 4096 keeps 16 bytes, and 64 to 8 keeps 8.
        UInt32 kept = c.oldSize < c.newSize ? c.oldSize : c.newSize;
        for (UInt32 i = 0; i < kept; ++i)
            ASSERT_EQ(q[i], static_cast<unsigned char>(i + 1)) << i;
        FreeWithLabel(q, kMemDefault);
    }
    EXPECT_EQ(mm.GetTemporaryAllocator()->GetUsedBytes(), 0u);

    // Within the same allocator it is that allocator's reallocation.
    SInt32 count = gameObjects->GetAllocationCount();
    void* p = MallocWithLabel(100, 16, kMemBaseObject, 0, __FILE__, __LINE__);
    void* q = ReallocWithLabel(p, 3000, 16, kMemBaseObject, 0, __FILE__, __LINE__);
    EXPECT_TRUE(gameObjects->Contains(q));
    // One allocation and one reallocation add a single block, so the old one must not stay
    // counted.
    EXPECT_EQ(gameObjects->GetAllocationCount(), count + 1);
    FreeWithLabel(q, kMemBaseObject);

    // A refused size leaves the old block as it was.
    LogCapture log;
    p = MallocWithLabel(40, 16, kMemDefault, 0, __FILE__, __LINE__);
    // On failure the old block still belongs to the caller. Overwriting the only pointer to it
    // with the null result would leak it.
    EXPECT_EQ(ReallocWithLabel(p, size_t(0x80000000u), 16, kMemDefault, kAllocateOptionReturnNullIfOutOfMemory, "", 0), nullptr);
    EXPECT_TRUE(defaults->Contains(p));
    EXPECT_EQ(defaults->GetAllocationSize(p), 40u);
    FreeWithLabel(p, kMemDefault);
    EXPECT_EQ(log.Count(), 0u);
}

TEST(MemoryManager, BaseObjectMemoryFreedUnderDefaultIsReleasedByItsOwner)
{
    MemoryManager& mm = InitializedMemoryManager();
    BaseAllocator* gameObjects = mm.GetAllocator(kMemBaseObject);
    ASSERT_STREQ(gameObjects->GetName(), "ALLOC_GAMEOBJECT");
    // Baselines, because other code in the process may hold blocks in this allocator.
    SInt32 count = gameObjects->GetAllocationCount();
    UInt32 used = gameObjects->GetUsedBytes();

    void* p = LabelNew(72, kMemBaseObject, 16, __FILE__, __LINE__);
    EXPECT_EQ(gameObjects->GetAllocationCount(), count + 1);
    EXPECT_EQ(mm.FindOwningAllocator(p), gameObjects);
    // The default label names a different allocator. Both counters return to the baseline only if
    // the real owner does the release.
    FreeWithLabel(p, kMemDefault);
    EXPECT_EQ(gameObjects->GetAllocationCount(), count);
    EXPECT_EQ(gameObjects->GetUsedBytes(), used);
    EXPECT_FALSE(gameObjects->Contains(p));
}

TEST(MemoryManager, GlobalOperatorNewOfZeroGivesDistinctFourByteBlocks)
{
    MemoryManager& mm = InitializedMemoryManager();
    BaseAllocator* newDelete = mm.GetAllocator(kMemNewDelete);
    // Both blocks are alive at the same time, so they must have different addresses even though no
    // bytes were requested.
    void* a = GlobalOperatorNew(0);
    void* b = GlobalOperatorNewArray(0);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_NE(a, b);
    EXPECT_EQ(mm.FindOwningAllocator(a), newDelete);
    EXPECT_EQ(newDelete->GetAllocationSize(a), 4u);
    // All four bytes of a zero-size request can be written.
    std::memset(a, 0x5A, 4);
    GlobalOperatorDelete(a);
    GlobalOperatorDeleteArray(b);
    EXPECT_FALSE(newDelete->Contains(a));
    // It keeps no statistics.
    EXPECT_EQ(newDelete->GetUsedBytes(), 0u);
    EXPECT_EQ(newDelete->GetAllocationCount(), 0);

    // Any allocator's memory may be released through the global delete.
    void* object = LabelNew(32, kMemBaseObject, 16, __FILE__, __LINE__);
    // The block comes from ALLOC_GAMEOBJECT, while global delete has no label to tell it so.
    GlobalOperatorDelete(object);
    EXPECT_FALSE(mm.GetAllocator(kMemBaseObject)->Contains(object));
}

TEST(MemoryManager, MemoryFromOutsideIsHandedToTheCLibrary)
{
    InitializedMemoryManager();
    // No allocator owns it: the C library frees it (the sanitizer build sees a leak otherwise).
    void* outside = std::malloc(24);
    FreeWithLabel(outside, kMemDefault);
    // Freeing null must be accepted quietly, as with the C library.
    FreeWithLabel(nullptr, kMemDefault);
}

TEST(MemoryManager, GfxAllocationRegistryReportsDuplicates)
{
    InitializedMemoryManager();
    LogCapture log;
    // A key is just a number here and is never dereferenced; the cast further down only formats
    // it.
    const uintptr_t key = 0x5000;
    RegisterGfxAllocation(key, 100, nullptr, "Buffers.cpp", 10);
    EXPECT_EQ(log.Count(), 0u);

    RegisterGfxAllocation(key, 200, nullptr, "Textures.cpp", 20);
    ASSERT_EQ(log.Count(), 1u);
    EXPECT_EQ(log.Entries()[0].type, kLogTypeError);
    char expected[256];
    // Built with the same %p conversion instead of a literal, since its output differs between
    // platforms.
    snprintf(expected, sizeof(expected), "allocation 0x%p already registered @ Buffers.cpp:l10 size 100; now calling from Textures.cpp:l20 size 200?",
             reinterpret_cast<void*>(key));
    EXPECT_EQ(log.Entries()[0].message, expected);

    // The first entry stays.
    log.Clear();
    RegisterGfxAllocation(key, 300, nullptr, "Other.cpp", 30);
    EXPECT_TRUE(log.Contains("already registered @ Buffers.cpp:l10 size 100;"));

    // The first call removes the entry. The second finds nothing, and neither it nor key 0 may
    // disturb the registry. The silent registration that follows shows the key is free again.
    UnregisterGfxAllocation(key);
    UnregisterGfxAllocation(key);
    UnregisterGfxAllocation(0);
    log.Clear();
    RegisterGfxAllocation(key, 400, nullptr, "Again.cpp", 40);
    EXPECT_EQ(log.Count(), 0u);
    UnregisterGfxAllocation(key);
}

TEST(MemoryManager, GfxAllocationSizesAre64Bit)
{
    InitializedMemoryManager();
    // A 16384 x 16384 half-float target: 2 GiB, past int32.
    const uintptr_t key = 0x5EED0001;
    // 2^14 * 2^14 * 2^3 = 2^31. The cast on the first factor makes the whole product 64-bit; in
    // plain int it would overflow.
    const SInt64 bytes = SInt64(16384) * 16384 * 8;
    RegisterGfxAllocation(key, bytes, nullptr, "Targets.cpp", 1);
    EXPECT_EQ(GetMemoryManager().GetGfxAllocationSize(key), bytes);
    UnregisterGfxAllocation(key);
    // -1 stands for a key that isn't registered, so it can't be confused with a real size.
    EXPECT_EQ(GetMemoryManager().GetGfxAllocationSize(key), -1);
}
