/*
 * Serves a request from the front pool of one of two lists; failing that, a small enough one tries
 * the list's other pools and then a new pool, and the last resort is a block of its own. Release
 * and resize first find the owner by address and only then read the block's header. Changes to the
 * pool lists lock m_Mutex even when a thread-safe operation already holds it, so the mutex has to
 * allow nested locking by one thread.
 */
#pragma once
// Pool allocator used before and after the engine runs: header blocks inside
// TLSF pools drawn from a page source (LowLevelAllocator in the engine), and
// requests too big for a pool as separate large blocks. Pools go back to the
// source as soon as their last block is released.
#include <initializer_list>
#include "Platform/Tlsf/Tlsf.h"
#include "Runtime/Core/Log/Log.h"
#include "Runtime/Core/Memory/AllocationHeader.h"
#include "Runtime/Core/Memory/BaseAllocator.h"
#include "Runtime/Core/Memory/LowLevelAllocator.h"
#include "Runtime/Core/Threads/CurrentThread.h"
#include "Runtime/Core/Threads/Mutex.h"

template<class Source>
class DynamicHeapAllocator : public BaseAllocator
{
public:
    // Equals the alignment + 3 bytes that RawSize adds at 16-byte alignment. The same figure is
    // charged whatever the alignment, so a release can take back exactly what was added.
    static constexpr UInt32 kBlockOverhead = 19;

    // Requests whose rounded size is below smallRequestThreshold use their own
    // pool list. threadSafe: hold the lock around every operation.
    DynamicHeapAllocator(UInt32 poolSize, UInt32 smallRequestThreshold, bool threadSafe, const char* name);
    // Returns every pool and large block to the source.
    ~DynamicHeapAllocator() override;

    void* Allocate(UInt32 size, UInt32 alignment) override;
    void* Reallocate(void* pointer, UInt32 size, UInt32 alignment) override;
    // A pointer it cannot place is reported and changes nothing.
    void Deallocate(void* pointer) override;
    bool Contains(const void* pointer) override;
    // TLSF consistency check and a full block walk of every pool.
    bool CheckIntegrity() override;
    void CountFreeBlocks(int* histogram, int bucketCount) override;
    void CountUsedBlocks(int* histogram, int bucketCount) override;
    // Reads the word before the pointer without looking for an owner, so the pointer must be a
    // live block of this allocator.
    UInt32 GetAllocationSize(const void* pointer) override { return AllocationHeader::GetSize(pointer); }
    void* GetAllocationHeader(void* pointer) override { return pointer; }

    // size + alignment + 3, rounded to the size class TLSF uses for it.
    static size_t RoundedRequestSize(UInt32 size, UInt32 alignment);
    int GetPoolCount();
    int GetLargeAllocationCount();

private:
    // Descriptor in its own Source block, apart from the memory it describes. allocationCount
    // decides when the pool is released; byteCount sums requested sizes without header or padding.
    struct Pool
    {
        Pool* prev;
        Pool* next;
        tlsf::Pool tlsf;
        char* memory;
        UInt32 size;
        SInt32 allocationCount;
        UInt32 byteCount;
    };
    // The front holds the pool most recently created or moved up by Allocate, which tries it first
    // and searches the others from the back.
    struct PoolList
    {
        Pool* first = nullptr;
        Pool* last = nullptr;
    };
    // raw is what Source::Free needs, user is what lookups compare, and size is the rounded byte
    // count added to m_ReservedBytes.
    struct LargeAllocation
    {
        LargeAllocation* next;
        void* raw;
        void* user;
        UInt32 size;
    };
    // Takes the lock only when asked to.
    class OptionalLock
    {
    public:
        OptionalLock(Mutex& mutex, bool take) : m_Mutex(take ? &mutex : nullptr) { if (m_Mutex) m_Mutex->Lock(); }
        ~OptionalLock() { if (m_Mutex) m_Mutex->Unlock(); }
    private:
        Mutex* m_Mutex;
    };

    Pool* FindPool(const void* pointer, PoolList** list);
    LargeAllocation** FindLarge(const void* user);
    // Takes memory (bytes from the source); null, with memory returned, when TLSF refuses it.
    Pool* CreatePool(char* memory, UInt32 bytes);
    void PushFront(PoolList& list, Pool* pool);
    void Unlink(PoolList& list, Pool* pool);
    void ReleasePool(PoolList& list, Pool* pool);
    void Walk(tlsf::Walker walker, void* user);

    UInt32 m_SmallRequestThreshold;
    PoolList m_SmallPools;
    PoolList m_LargePools;
    Mutex m_Mutex;
    bool m_ThreadSafe;
    UInt32 m_PoolSize;
    LargeAllocation* m_LargeAllocations = nullptr;
};

// ---- implementation ----

template<class Source>
DynamicHeapAllocator<Source>::DynamicHeapAllocator(UInt32 poolSize, UInt32 smallRequestThreshold, bool threadSafe, const char* name)
    : BaseAllocator(name), m_SmallRequestThreshold(smallRequestThreshold), m_ThreadSafe(threadSafe), m_PoolSize(poolSize)
{
}

template<class Source>
DynamicHeapAllocator<Source>::~DynamicHeapAllocator()
{
    while (m_SmallPools.first)
        ReleasePool(m_SmallPools, m_SmallPools.first);
    while (m_LargePools.first)
        ReleasePool(m_LargePools, m_LargePools.first);
    while (LargeAllocation* large = m_LargeAllocations)
    {
        // The next link is read out before the node holding it is freed.
        m_LargeAllocations = large->next;
        Source::Free(large->raw);
        Source::Free(large);
    }
}

template<class Source>
size_t DynamicHeapAllocator<Source>::RoundedRequestSize(UInt32 size, UInt32 alignment)
{
    size_t r = AllocationHeader::RawSize(size, alignment);
    // Each power-of-two range above 32 is cut into 32 steps. Size 1000 with alignment 16 gives r =
    // 1019, h = 9 and step = 16, so the result is 1024. r > 32 makes h at least 5, so the shift is
    // never negative.
    if (r > 32)
    {
        int h = 63 - __builtin_clzll(static_cast<unsigned long long>(r));
        size_t step = size_t(1) << (h - 5);
        r = (r + step - 1) & ~(step - 1);
    }
    return r;
}

template<class Source>
void DynamicHeapAllocator<Source>::PushFront(PoolList& list, Pool* pool)
{
    // Taken even when the allocator is not thread-safe, because Contains on other threads and the
    // block walks follow these links under the same mutex.
    MutexLock lock(m_Mutex);
    pool->prev = nullptr;
    pool->next = list.first;
    if (list.first)
        list.first->prev = pool;
    else
        list.last = pool;
    list.first = pool;
}

template<class Source>
void DynamicHeapAllocator<Source>::Unlink(PoolList& list, Pool* pool)
{
    MutexLock lock(m_Mutex);
    if (pool->prev)
        pool->prev->next = pool->next;
    else
        list.first = pool->next;
    if (pool->next)
        pool->next->prev = pool->prev;
    else
        list.last = pool->prev;
}

template<class Source>
void DynamicHeapAllocator<Source>::ReleasePool(PoolList& list, Pool* pool)
{
    // Unlinked first, so that a walk under the mutex cannot reach a pool already freed. The pool
    // must be in the given list.
    Unlink(list, pool);
    Source::Free(pool->memory);
    m_ReservedBytes -= pool->size;
    Source::Free(pool);
}

template<class Source>
typename DynamicHeapAllocator<Source>::Pool* DynamicHeapAllocator<Source>::CreatePool(char* memory, UInt32 bytes)
{
    Pool* pool = static_cast<Pool*>(Source::Malloc(sizeof(Pool)));
    tlsf::Pool handle = pool != nullptr ? tlsf::Create(memory, bytes) : nullptr;
    if (handle == nullptr)
    {
        // Reached when either the descriptor or the TLSF pool could not be made. pool may be null
        // here, so Source::Free has to accept null.
        Source::Free(pool);
        Source::Free(memory);
        return nullptr;
    }
    *pool = Pool{nullptr, nullptr, handle, memory, bytes, 0, 0};
    // The pool is counted but not yet in a list; the caller links it with PushFront, and
    // ReleasePool takes the same bytes off again.
    m_ReservedBytes += bytes;
    return pool;
}

template<class Source>
typename DynamicHeapAllocator<Source>::Pool* DynamicHeapAllocator<Source>::FindPool(const void* pointer, PoolList** list)
{
    // Matches by address range, end excluded, so a pointer anywhere inside pool memory finds its
    // pool. The lists must not change during the search.
    const char* p = static_cast<const char*>(pointer);
    for (PoolList* l : {&m_SmallPools, &m_LargePools})
        for (Pool* pool = l->first; pool; pool = pool->next)
            if (p >= pool->memory && p < pool->memory + pool->size)
            {
                if (list)
                    *list = l;
                return pool;
            }
    return nullptr;
}

template<class Source>
typename DynamicHeapAllocator<Source>::LargeAllocation** DynamicHeapAllocator<Source>::FindLarge(const void* user)
{
    // Returns the link that points at the entry, so Deallocate can cut it out of the singly linked
    // chain without a predecessor. Only the exact user pointer matches.
    for (LargeAllocation** link = &m_LargeAllocations; *link; link = &(*link)->next)
        if ((*link)->user == user)
            return link;
    return nullptr;
}

template<class Source>
void* DynamicHeapAllocator<Source>::Allocate(UInt32 size, UInt32 alignment)
{
    if (!IsValidAllocationRequest(size, alignment))
        return nullptr;
    OptionalLock lock(m_Mutex, m_ThreadSafe);
    // r includes header and alignment and picks the list, while the pool-size limits below compare
    // the plain size.
    size_t r = RoundedRequestSize(size, alignment);
    PoolList& list = r < m_SmallRequestThreshold ? m_SmallPools : m_LargePools;

    Pool* pool = nullptr;
    void* raw = nullptr;
    if (list.first && (raw = tlsf::Allocate(list.first->tlsf, r)) != nullptr)
        pool = list.first;
    // A request of a quarter of the pool size or more may use the front pool but never searches
    // further or creates a pool. With a 1024 KB pool size, that starts at 256 KB.
    if (raw == nullptr && size < m_PoolSize / 4)
    {
        for (Pool* p = list.last; p && raw == nullptr; p = p->prev)
        {
            if ((raw = tlsf::Allocate(p->tlsf, r)) != nullptr)
            {
                pool = p;
                // Moved to the front so that the next request for this list tries the pool with
                // room first. PushFront clears p->prev, but raw is set by now and ends the loop.
                Unlink(list, p);
                PushFront(list, p);
            }
        }
        // A new pool; when the source cannot give a full one, try halves of it
        // while they stay above twice the request.
        for (UInt32 bytes = m_PoolSize; raw == nullptr && bytes > 2 * size; bytes /= 2)
        {
            char* memory = static_cast<char*>(Source::Malloc(bytes));
            // Goes on to the halved size. With a 1024 KB pool size and a 200 KB request, 1024 and
            // 512 are tried, and 256 ends the loop because it is not above 400.
            if (memory == nullptr)
                continue;
            Pool* created = CreatePool(memory, bytes);
            if (created == nullptr)
                break;
            PushFront(list, created);
            // A new pool can still be too small once alignment is added, as with a few bytes at
            // alignment 65536 in a 65536-byte pool. It is then released at once, so no empty pool
            // stays listed, and the request gets a large block.
            if ((raw = tlsf::Allocate(created->tlsf, r)) != nullptr)
                pool = created;
            else
                ReleasePool(list, created);
            break;
        }
    }

    void* user;
    if (raw != nullptr)
    {
        ++pool->allocationCount;
        pool->byteCount += size;
        user = AllocationHeader::Write(raw, size, alignment);
    }
    else
    {
        LargeAllocation* large = static_cast<LargeAllocation*>(Source::Malloc(sizeof(LargeAllocation)));
        void* block = large != nullptr ? Source::Malloc(r) : nullptr;
        if (block == nullptr)
        {
            Source::Free(large);
            PrintConsole("%s\n", "DynamicHeapAllocator out of memory - Could not get memory for large allocation");
            return nullptr;
        }
        // The largest accepted size and alignment round to 0x84000000, so r fits the 32-bit size
        // field.
        user = AllocationHeader::Write(block, size, alignment);
        *large = LargeAllocation{nullptr, block, user, static_cast<UInt32>(r)};
        m_ReservedBytes += large->size;
        // Needed when OptionalLock took nothing, since Contains on another thread reads this chain
        // under the mutex.
        MutexLock listLock(m_Mutex);
        large->next = m_LargeAllocations;
        m_LargeAllocations = large;
    }
    CountAllocation(size, kBlockOverhead);
    return user;
}

template<class Source>
void DynamicHeapAllocator<Source>::Deallocate(void* pointer)
{
    if (pointer == nullptr)
        return;
    OptionalLock lock(m_Mutex, m_ThreadSafe);
    // Find the owner before touching any counter: a foreign pointer changes nothing.
    PoolList* list = nullptr;
    if (Pool* pool = FindPool(pointer, &list))
    {
        // Read before tlsf::Free, after which the header bytes no longer belong to the block.
        UInt32 size = AllocationHeader::GetSize(pointer);
        UncountAllocation(size, kBlockOverhead);
        --pool->allocationCount;
        pool->byteCount -= size;
        tlsf::Free(pool->tlsf, AllocationHeader::GetRaw(pointer));
        // Listed pools hold at least one block between operations, so the last release ends the
        // pool. pool is dangling after this call.
        if (pool->allocationCount == 0)
            ReleasePool(*list, pool);
        return;
    }
    if (LargeAllocation** link = FindLarge(pointer))
    {
        LargeAllocation* large = *link;
        // The header lies inside raw, so its size is read before raw is freed.
        UncountAllocation(AllocationHeader::GetSize(pointer), kBlockOverhead);
        Source::Free(large->raw);
        m_ReservedBytes -= large->size;
        {
            MutexLock listLock(m_Mutex);
            *link = large->next;
        }
        Source::Free(large);
        return;
    }
    ReportMessage("Could not find reallocpointer in LargeAllocationlist", 0, __FILE__, __LINE__, kLogModeError, nullptr, 0);
}

template<class Source>
void* DynamicHeapAllocator<Source>::Reallocate(void* pointer, UInt32 size, UInt32 alignment)
{
    if (pointer == nullptr)
        return Allocate(size, alignment);
    if (!IsValidAllocationRequest(size, alignment))
        return nullptr;
    UInt32 oldSize;
    {
        // Covers only the lookup and the attempt inside the pool. The copying path below runs
        // after it is released, so the caller must not free the old block meanwhile. Large blocks
        // always take that path.
        OptionalLock lock(m_Mutex, m_ThreadSafe);
        Pool* pool = FindPool(pointer, nullptr);
        if (pool == nullptr && FindLarge(pointer) == nullptr)
        {
            ReportMessage("Could not find reallocpointer in LargeAllocationlist", 0, __FILE__, __LINE__, kLogModeError, nullptr, 0);
            return nullptr;
        }
        oldSize = AllocationHeader::GetSize(pointer);
        if (pool != nullptr)
        {
            UInt32 oldPad = AllocationHeader::GetPad(pointer);
            UInt32 kept = oldSize < size ? oldSize : size;
            size_t rawSize = AllocationHeader::RawSize(size, alignment);
            // TLSF must carry over everything up to oldPad + 4 + kept. A 100-byte block with pad
            // 60, kept at 100 bytes but alignment 16, would ask for 119 bytes and lose its tail;
            // 164 preserves it.
            if (size_t(oldPad) + 4 + kept > rawSize)
                rawSize = size_t(oldPad) + 4 + kept; // a smaller alignment than before
            void* raw = tlsf::Reallocate(pool->tlsf, AllocationHeader::GetRaw(pointer), rawSize);
            if (raw != nullptr)
            {
                // A moved raw block can need another pad, so the data shifts within it, with
                // memmove because the ranges may overlap. The header is written afterwards, as its
                // words could land on data not yet moved.
                UInt32 pad = AllocationHeader::PadFor(raw, alignment);
                if (pad != oldPad)
                    std::memmove(static_cast<char*>(raw) + pad + 4, static_cast<char*>(raw) + oldPad + 4, kept);
                void* user = AllocationHeader::Write(raw, size, alignment);
                // Uncounted first so the peak never includes both sizes: with 100 bytes in use,
                // growing a block from 40 to 60 gives 120, not 160.
                UncountAllocation(oldSize, kBlockOverhead);
                CountAllocation(size, kBlockOverhead);
                // Unsigned wrap-around handles shrinking: going from 100 to 40 adds 2^32 - 60,
                // which takes off 60.
                pool->byteCount += size - oldSize;
                return user;
            }
        }
    }
    // Failure leaves the old block untouched. On success both blocks are counted until Deallocate,
    // so the peak can include both.
    void* fresh = Allocate(size, alignment);
    if (fresh == nullptr)
        return nullptr;
    std::memcpy(fresh, pointer, oldSize < size ? oldSize : size);
    Deallocate(pointer);
    return fresh;
}

template<class Source>
bool DynamicHeapAllocator<Source>::Contains(const void* pointer)
{
    // Off the main thread the lock is taken in either mode, so the links cannot change under the
    // search.
    OptionalLock lock(m_Mutex, m_ThreadSafe || !CurrentThreadIsMainThread());
    return FindPool(pointer, nullptr) != nullptr || FindLarge(pointer) != nullptr;
}

template<class Source>
void DynamicHeapAllocator<Source>::Walk(tlsf::Walker walker, void* user)
{
    // Visits blocks inside pools only, so the histograms leave large allocations out.
    MutexLock lock(m_Mutex);
    for (PoolList* l : {&m_SmallPools, &m_LargePools})
        for (Pool* pool = l->first; pool; pool = pool->next)
            tlsf::Walk(pool->tlsf, walker, user);
}

template<class Source>
bool DynamicHeapAllocator<Source>::CheckIntegrity()
{
    MutexLock lock(m_Mutex);
    bool ok = true;
    for (PoolList* l : {&m_SmallPools, &m_LargePools})
        for (Pool* pool = l->first; pool; pool = pool->next)
        {
            // Check stands left of && so that one failed pool does not keep later pools from being
            // checked.
            ok = tlsf::Check(pool->tlsf) && ok;
            tlsf::Walk(pool->tlsf, [](void*, size_t, bool, void*) {}, nullptr);
        }
    return ok;
}

namespace dynamic_heap_detail
{
struct Histogram
{
    int* buckets;
    int count;
    bool used;
};
inline void AddBlock(void*, size_t size, bool used, void* user)
{
    Histogram* h = static_cast<Histogram*>(user);
    // A size of zero is skipped because __builtin_clzll(0) is undefined, and a count of zero would
    // index before the array.
    if (used != h->used || h->count <= 0 || size == 0)
        return;
    // The size is that of the TLSF block, header and padding included. 120 bytes go to bucket 6,
    // or to bucket 3 when there are four buckets.
    int bucket = 63 - __builtin_clzll(static_cast<unsigned long long>(size));
    h->buckets[bucket < h->count ? bucket : h->count - 1] += 1;
}
} // namespace dynamic_heap_detail

template<class Source>
void DynamicHeapAllocator<Source>::CountFreeBlocks(int* histogram, int bucketCount)
{
    for (int i = 0; i < bucketCount; ++i)
        histogram[i] = 0;
    dynamic_heap_detail::Histogram h{histogram, bucketCount, false};
    Walk(&dynamic_heap_detail::AddBlock, &h);
}

template<class Source>
void DynamicHeapAllocator<Source>::CountUsedBlocks(int* histogram, int bucketCount)
{
    // Adds to the counts already in histogram, where CountFreeBlocks starts from zero, so the
    // caller sets the starting values.
    dynamic_heap_detail::Histogram h{histogram, bucketCount, true};
    Walk(&dynamic_heap_detail::AddBlock, &h);
}

template<class Source>
int DynamicHeapAllocator<Source>::GetPoolCount()
{
    MutexLock lock(m_Mutex);
    int count = 0;
    for (PoolList* l : {&m_SmallPools, &m_LargePools})
        for (Pool* pool = l->first; pool; pool = pool->next)
            ++count;
    return count;
}

template<class Source>
int DynamicHeapAllocator<Source>::GetLargeAllocationCount()
{
    MutexLock lock(m_Mutex);
    int count = 0;
    for (LargeAllocation* large = m_LargeAllocations; large; large = large->next)
        ++count;
    return count;
}

// Keeps including files from instantiating these members implicitly; the single explicit
// instantiation supplies them.
extern template class DynamicHeapAllocator<LowLevelAllocator>;
