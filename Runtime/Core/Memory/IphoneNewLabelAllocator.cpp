/*
 * Gets blocks from the C library and keeps each one's size in an open-addressed hash table keyed
 * by address. Allocate makes room with Grow before it inserts; release and resize mark the slot
 * removed before the C library gets the block back. m_Mutex guards the table and its counts.
 */
#include "Runtime/Core/Memory/IphoneNewLabelAllocator.h"
#include <malloc.h>
#include <cstdlib>
#include <cstring>
#include "Runtime/Core/Log/Log.h"

static const uintptr_t kEmpty = 0;
// Marks a slot whose block is gone. Lookups probe past it, since a colliding key may lie further
// on, and stop at kEmpty, which calloc's zeroes provide.
static const uintptr_t kRemoved = 1;
static const UInt32 kCLibAlignment = 16;

static UInt32 HashPointer(uintptr_t key)
{
    // The low four bits are zero in 16-byte aligned addresses and would add nothing. The product's
    // high half mixes in more of the key's bits than its low half.
    UInt64 h = static_cast<UInt64>(key >> 4) * 0x9E3779B97F4A7C15ull;
    return static_cast<UInt32>(h >> 32);
}

IphoneNewLabelAllocator::~IphoneNewLabelAllocator() { std::free(m_Slots); }

IphoneNewLabelAllocator::Slot* IphoneNewLabelAllocator::FindSlot(const void* pointer)
{
    uintptr_t key = reinterpret_cast<uintptr_t>(pointer);
    if (m_Capacity == 0 || key <= kRemoved)
        return nullptr;
    // Capacity starts at 256 and only doubles, so capacity - 1 works as a mask.
    UInt32 mask = m_Capacity - 1;
    for (UInt32 i = HashPointer(key) & mask, probes = 0; probes < m_Capacity; i = (i + 1) & mask, ++probes)
    {
        if (m_Slots[i].key == key)
            return &m_Slots[i];
        if (m_Slots[i].key == kEmpty)
            return nullptr;
    }
    return nullptr;
}

// Never needs to grow: the table always keeps free slots (load below one half).
bool IphoneNewLabelAllocator::Insert(const void* pointer, UInt32 size)
{
    uintptr_t key = reinterpret_cast<uintptr_t>(pointer);
    UInt32 mask = m_Capacity - 1;
    for (UInt32 i = HashPointer(key) & mask, probes = 0; probes < m_Capacity; i = (i + 1) & mask, ++probes)
    {
        // Takes the first free slot without looking for the key, so the pointer must not be in the
        // table already.
        if (m_Slots[i].key == kEmpty || m_Slots[i].key == kRemoved)
        {
            if (m_Slots[i].key == kRemoved)
                --m_Removed;
            m_Slots[i] = Slot{key, size};
            ++m_Live;
            return true;
        }
    }
    return false;
}

bool IphoneNewLabelAllocator::Grow()
{
    // Removed slots count as load because they lengthen probes. At capacity 256, 100 live and 27
    // removed give 258, and the table doubles to 512; 20 live and 107 removed rebuild it at 256,
    // which just drops the removed ones.
    if ((m_Live + m_Removed + 2) * 2 <= m_Capacity)
        return true;
    UInt32 capacity = m_Capacity == 0 ? 256 : ((m_Live + 2) * 4 > m_Capacity ? m_Capacity * 2 : m_Capacity);
    Slot* slots = static_cast<Slot*>(std::calloc(capacity, sizeof(Slot)));
    if (slots == nullptr)
        return false;
    Slot* old = m_Slots;
    UInt32 oldCapacity = m_Capacity;
    m_Slots = slots;
    m_Capacity = capacity;
    m_Live = 0;
    m_Removed = 0;
    for (UInt32 i = 0; i < oldCapacity; ++i)
        if (old[i].key > kRemoved)
            Insert(reinterpret_cast<void*>(old[i].key), old[i].size);
    std::free(old);
    return true;
}

static void* CLibAllocate(size_t size, UInt32 alignment)
{
    // Size 0 becomes 1 because malloc(0) may return null, which would read as failure.
    if (alignment <= kCLibAlignment)
        return std::malloc(size != 0 ? size : 1);
    void* p = nullptr;
    return posix_memalign(&p, alignment, size != 0 ? size : 1) == 0 ? p : nullptr;
}

void* IphoneNewLabelAllocator::Allocate(UInt32 size, UInt32 alignment)
{
    if (!IsValidAllocationRequest(size, alignment))
        return nullptr;
    void* p = CLibAllocate(size, alignment);
    if (p == nullptr)
        return nullptr;
    MutexLock lock(m_Mutex);
    if (!Grow())
    {
        std::free(p);
        return nullptr;
    }
    Insert(p, size);
    return p;
}

void* IphoneNewLabelAllocator::Reallocate(void* pointer, UInt32 size, UInt32 alignment)
{
    if (pointer == nullptr)
        return Allocate(size, alignment);
    if (!IsValidAllocationRequest(size, alignment))
        return nullptr;
    UInt32 oldSize;
    {
        // Untracked while the C library moves it, so a block another thread gets
        // at the freed address is never forgotten by mistake.
        MutexLock lock(m_Mutex);
        Slot* slot = FindSlot(pointer);
        if (slot == nullptr)
        {
            ReportMessage("Reallocating a pointer that this allocator does not own", 0, __FILE__, __LINE__, kLogModeError, nullptr, 0);
            return nullptr;
        }
        // Done before the block is untracked, so failure leaves block and entry as they were. The
        // slot is looked up again because Grow may have replaced the table.
        if (!Grow())
            return nullptr;
        slot = FindSlot(pointer);
        oldSize = slot->size;
        slot->key = kRemoved;
        --m_Live;
        ++m_Removed;
    }
    void* p;
    if (alignment <= kCLibAlignment)
        p = std::realloc(pointer, size != 0 ? size : 1);
    else if ((p = CLibAllocate(size, alignment)) != nullptr)
    {
        // realloc keeps only the C library's own alignment: move by hand.
        std::memcpy(p, pointer, oldSize < size ? oldSize : size);
        std::free(pointer);
    }
    MutexLock lock(m_Mutex);
    // Both paths leave the old block intact on failure, so it is tracked again with its old size.
    if (p == nullptr)
    {
        Insert(pointer, oldSize);
        return nullptr;
    }
    Insert(p, size);
    return p;
}

void IphoneNewLabelAllocator::Deallocate(void* pointer)
{
    if (pointer == nullptr)
        return;
    {
        MutexLock lock(m_Mutex);
        Slot* slot = FindSlot(pointer);
        if (slot == nullptr)
        {
            ReportMessage("Freeing a pointer that this allocator does not own", 0, __FILE__, __LINE__, kLogModeError, nullptr, 0);
            return;
        }
        slot->key = kRemoved;
        --m_Live;
        ++m_Removed;
    }
    // Freed only after its slot is cleared; otherwise another thread could receive the same
    // address and lose its new entry.
    std::free(pointer);
}

bool IphoneNewLabelAllocator::Contains(const void* pointer)
{
    MutexLock lock(m_Mutex);
    return FindSlot(pointer) != nullptr;
}

UInt32 IphoneNewLabelAllocator::GetAllocationSize(const void* pointer)
{
    MutexLock lock(m_Mutex);
    Slot* slot = FindSlot(pointer);
    return slot != nullptr ? slot->size : 0;
}

size_t IphoneNewLabelAllocator::GetCLibBlockSize(const void* pointer)
{
    MutexLock lock(m_Mutex);
    // malloc_usable_size is defined only for C library blocks, so an untracked pointer gives 0.
    // The result can exceed the requested size.
    if (FindSlot(pointer) == nullptr)
        return 0;
    return malloc_usable_size(const_cast<void*>(pointer));
}
