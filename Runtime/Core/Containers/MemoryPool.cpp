/*
 * Serves fixed-size blocks cut from larger bubbles, with the free blocks chained through their own
 * first bytes. Allocate pops the head of that chain and calls AllocateBubble when it is empty;
 * Deallocate pushes a block back as the new head, so the block freed last is handed out first.
 * Bubbles are released together, by DeallocateAll or by the destructor that calls it. The last
 * part keeps a list of registered pools, which the runtime clean-up deletes along with the list.
 */
#include "Runtime/Core/Containers/MemoryPool.h"
#include <climits>
#include <cstring>
#include <vector>
#include "Runtime/Core/Log/Log.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Core/Memory/STLAllocator.h"
#include "Runtime/Core/Misc/RuntimeInitializeAndCleanup.h"
#include "Runtime/Core/Utilities/StringUtilities.h"

// Free links live in the blocks, which need not be pointer-aligned.
static inline void* ReadLink(const void* block)
{
    void* next;
    // With a block size of 12 the second block starts at offset 12, which a direct 8-byte pointer
    // load could not rely on; a byte copy works at any address.
    std::memcpy(&next, block, sizeof(next));
    return next;
}
static inline void WriteLink(void* block, void* next) { std::memcpy(block, &next, sizeof(next)); }

// Takes no memory yet: the first Allocate makes the first bubble. Integer division drops the
// remainder, so block size 24 and bubble size 100 give 4 blocks and 4 unused bytes. The name is
// kept as a pointer, so the text must outlive the pool.
MemoryPool::MemoryPool(bool threadSafe, const char* name, int blockSize, int bubbleSize, MemLabelId label)
    : m_BlockSize(blockSize < kMinimumBlockSize ? kMinimumBlockSize : blockSize)
    , m_BubbleSize(bubbleSize)
    , m_BlocksPerBubble(bubbleSize > 0 ? bubbleSize / m_BlockSize : 0)
    , m_Bubbles(label)
    , m_Label(label)
    , m_ThreadSafe(threadSafe)
    , m_Name(name ? name : "")
{
}

MemoryPool::~MemoryPool()
{
    DeallocateAll();
}

void* MemoryPool::Allocate(size_t size)
{
    if (size > static_cast<size_t>(m_BlockSize))
    {
        int requested = size > static_cast<size_t>(INT_MAX) ? INT_MAX : static_cast<int>(size);
        ErrorString(FormatString("requested larger amount than block size! requested: %d, blocksize: %d",
                                 requested, m_BlockSize).c_str());
        return nullptr;
    }
    if (m_FreeList == nullptr)
        AllocateBubble();
    // AllocateBubble returns nothing; a list that is still empty is how its failure shows.
    if (m_FreeList == nullptr)
        return nullptr;
    void* block = m_FreeList;
    m_FreeList = ReadLink(block);
    return block;
}

void MemoryPool::Deallocate(void* block)
{
    if (block == nullptr)
        return;
    // The link overwrites the first bytes of the caller's data and must be stored before the head
    // moves, or the rest of the list would be lost.
    WriteLink(block, m_FreeList);
    m_FreeList = block;
}

void MemoryPool::DeallocateAll()
{
    for (void* bubble : m_Bubbles)
        FreeWithLabel(bubble, m_Label);
    m_Bubbles.clear();
    m_Bubbles.shrink_to_fit();
    // The list ran through the memory just freed, so keeping the old head would make the next
    // Allocate read a released bubble.
    m_FreeList = nullptr;
}

void MemoryPool::AllocateBubble()
{
    if (!m_CanGrow)
        return;
    // Threading a bubble that holds no whole block would write past it.
    if (m_BlocksPerBubble < 1)
    {
        ErrorString(FormatString("Memory pool \"%s\": bubble size %d is smaller than the block size %d",
                                 m_Name, m_BubbleSize, m_BlockSize).c_str());
        return;
    }
    char* bubble = static_cast<char*>(MallocWithLabel(static_cast<size_t>(m_BubbleSize), 16, m_Label, 0, __FILE__, __LINE__));
    if (bubble == nullptr)
    {
        ErrorString("out of memory!");
        return;
    }
    m_Bubbles.push_back(bubble);
    const size_t blockSize = static_cast<size_t>(m_BlockSize);
    const int last = m_BlocksPerBubble - 1;
    // Chains the blocks in address order: three blocks of 16 link 0 to 16 to 32, and the last one
    // then links to the old head.
    for (int k = 0; k < last; ++k)
        WriteLink(bubble + k * blockSize, bubble + (k + 1) * blockSize);
    WriteLink(bubble + last * blockSize, m_FreeList);
    m_FreeList = bubble;
}

// The static pool list: pools that live for the whole run.
typedef std::vector<MemoryPool*, stl_allocator<MemoryPool*, kMemPoolAlloc>> StaticPoolList;
static StaticPoolList* s_StaticPools = nullptr;

static void StaticInitializeMemoryPools()
{
    if (s_StaticPools == nullptr)
        s_StaticPools = VELMO_NEW(StaticPoolList, kMemPoolAlloc)();
}

static void StaticDestroyMemoryPools()
{
    if (s_StaticPools == nullptr)
        return;
    for (MemoryPool* pool : *s_StaticPools)
        VELMO_DELETE(pool, kMemPoolAlloc); // releases the bubbles and the bubble array
    VELMO_DELETE(s_StaticPools, kMemPoolAlloc);
    // A null list lets a later registration or initialisation build a new one.
    s_StaticPools = nullptr;
}

static RegisterRuntimeInitializeAndCleanup s_MemoryPoolsRegistration(StaticInitializeMemoryPools, StaticDestroyMemoryPools, 0);

void MemoryPool::RegisterStaticPool(MemoryPool* pool)
{
    if (pool == nullptr)
        return;
    // A pool registered before the runtime initialisation still gets a list.
    StaticInitializeMemoryPools();
    s_StaticPools->push_back(pool);
}
