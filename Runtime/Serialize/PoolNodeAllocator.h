#pragma once
// Standard-library allocator that takes single nodes from a MemoryPool, so
// that the node-based maps and lists of the persistent manager never touch the
// general heap per entry. Requests the pool cannot serve (arrays, nodes larger
// than its blocks) go to the heap under the pool's fallback label. The pool
// outlives every container that uses it and is used under the owner's lock.
#include <cstddef>
#include <new>
#include "Runtime/Core/Containers/MemoryPool.h"
#include "Runtime/Core/Memory/MemoryManager.h"

template<class T>
class PoolNodeAllocator
{
public:
    typedef T value_type;
    template<class U> struct rebind { typedef PoolNodeAllocator<U> other; };

    explicit PoolNodeAllocator(MemoryPool* pool, MemLabelId fallbackLabel = kMemSerialization) noexcept
        : m_Pool(pool), m_FallbackLabel(fallbackLabel) {}
    template<class U>
    PoolNodeAllocator(const PoolNodeAllocator<U>& other) noexcept
        : m_Pool(other.GetPool()), m_FallbackLabel(other.GetFallbackLabel()) {}

    T* allocate(size_t count)
    {
        void* p;
        if (UsesPool(count))
            p = m_Pool->Allocate(sizeof(T));
        else
            p = MallocWithLabel(count * sizeof(T), alignof(T) > 16 ? alignof(T) : 16, m_FallbackLabel, 0, __FILE__, __LINE__);
        if (p == nullptr)
            throw std::bad_alloc();
        return static_cast<T*>(p);
    }
    void deallocate(T* p, size_t count) noexcept
    {
        if (UsesPool(count))
            m_Pool->Deallocate(p);
        else
            FreeWithLabel(p, m_FallbackLabel);
    }

    MemoryPool* GetPool() const { return m_Pool; }
    MemLabelId GetFallbackLabel() const { return m_FallbackLabel; }

    template<class U> bool operator==(const PoolNodeAllocator<U>& o) const noexcept { return m_Pool == o.GetPool(); }
    template<class U> bool operator!=(const PoolNodeAllocator<U>& o) const noexcept { return m_Pool != o.GetPool(); }

private:
    // Pool blocks are only pointer-aligned in general; keep over-aligned
    // types on the heap.
    bool UsesPool(size_t count) const
    {
        return m_Pool != nullptr && count == 1 && sizeof(T) <= static_cast<size_t>(m_Pool->GetBlockSize()) &&
               alignof(T) <= alignof(void*);
    }

    MemoryPool* m_Pool;
    MemLabelId m_FallbackLabel;
};
