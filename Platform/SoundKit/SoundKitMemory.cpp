// The kit's heap: the caller's callbacks for the memory types it asked for,
// else malloc. Each block carries a 16-byte header saying which heap it came
// from, so a block outlives a change of callbacks safely.
#include "Platform/SoundKit/SoundKitSystemImpl.h"

#include <cstdlib>
#include <cstring>

namespace soundkit
{

namespace
{
struct KitHeap
{
    std::mutex mutex;
    MemoryAllocCallback alloc = nullptr;
    MemoryReallocCallback realloc = nullptr;
    MemoryFreeCallback free = nullptr;
    uint32_t types = 0;
};
KitHeap& KitHeapState()
{
    static KitHeap heap;
    return heap;
}

struct alignas(16) KitBlockHeader
{
    uint32_t fromCallbacks;
    uint32_t type;
    uint64_t size;
};
static_assert(sizeof(KitBlockHeader) == 16, "blocks stay 16-byte aligned");

bool KitTypeMatches(uint32_t flags, uint32_t type)
{
    // Type 0 ("other") goes to the callbacks only when they take every type.
    return flags == kMemoryAll || (type != 0 && (flags & type) == type);
}

} // namespace

Result Memory_Initialize(void* pool, int poolLength, MemoryAllocCallback alloc, MemoryReallocCallback realloc,
                         MemoryFreeCallback free, uint32_t memoryTypeFlags)
{
    SOUNDKIT_ENTER("Memory_Initialize");
    if (pool != nullptr || poolLength != 0)
        return kErrInvalidParam; // no fixed pools
    if ((alloc == nullptr) != (free == nullptr))
        return kErrInvalidParam;
    // Callers set the heap before their first system; later is safe too, as
    // each block remembers the heap it came from.
    KitHeap& heap = KitHeapState();
    std::lock_guard<std::mutex> lock(heap.mutex);
    heap.alloc = alloc;
    heap.realloc = realloc;
    heap.free = free;
    heap.types = alloc ? memoryTypeFlags : 0;
    return kOK;
}

void* KitAlloc(size_t size, uint32_t memoryType)
{
    if (size > 0x7fffffffu - sizeof(KitBlockHeader))
        return nullptr;
    const uint32_t total = uint32_t(size + sizeof(KitBlockHeader));
    KitHeap& heap = KitHeapState();
    MemoryAllocCallback alloc = nullptr;
    {
        std::lock_guard<std::mutex> lock(heap.mutex);
        if (heap.alloc && KitTypeMatches(heap.types, memoryType))
            alloc = heap.alloc;
    }
    void* raw = alloc ? alloc(total, memoryType, "soundkit") : std::malloc(total);
    if (raw == nullptr)
        return nullptr;
    auto* header = static_cast<KitBlockHeader*>(raw);
    header->fromCallbacks = alloc ? 1u : 0u;
    header->type = memoryType;
    header->size = size;
    return header + 1;
}

void KitFree(void* pointer, uint32_t)
{
    if (pointer == nullptr)
        return;
    auto* header = static_cast<KitBlockHeader*>(pointer) - 1;
    if (header->fromCallbacks)
    {
        MemoryFreeCallback free = nullptr;
        {
            KitHeap& heap = KitHeapState();
            std::lock_guard<std::mutex> lock(heap.mutex);
            free = heap.free;
        }
        if (free)
            free(header, header->type, "soundkit");
        // Callbacks withdrawn since: the block is the caller's to lose.
        return;
    }
    std::free(header);
}

void* KitRealloc(void* pointer, size_t size, uint32_t memoryType)
{
    if (pointer == nullptr)
        return KitAlloc(size, memoryType);
    auto* header = static_cast<KitBlockHeader*>(pointer) - 1;
    void* moved = KitAlloc(size, header->type);
    if (moved == nullptr)
        return nullptr;
    std::memcpy(moved, pointer, size < header->size ? size : size_t(header->size));
    KitFree(pointer, header->type);
    return moved;
}

void KitBuffer::Reset(size_t count)
{
    if (m_Data)
        KitFree(m_Data, kMemoryDSPBuffer);
    m_Data = nullptr;
    m_Size = 0;
    if (count == 0)
        return;
    m_Data = static_cast<float*>(KitAlloc(count * sizeof(float), kMemoryDSPBuffer));
    if (m_Data)
    {
        m_Size = count;
        std::memset(m_Data, 0, count * sizeof(float));
    }
}

} // namespace soundkit
