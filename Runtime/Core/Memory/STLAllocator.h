/*
 * Containers reach MallocWithLabel and FreeWithLabel through this type, with label and alignment
 * fixed at compile time. It holds no data, so a block taken through one instance can be released
 * through another with the same label.
 */
#pragma once
// Standard-library allocator that allocates under a fixed memory label.
#include <cstddef>
#include <new>
#include "Runtime/Core/Memory/MemoryManager.h"

template<class T, MemLabelId Label = kMemSTL, size_t Align = 16>
class stl_allocator
{
public:
    typedef T value_type;
    // Spelled out because allocator_traits can derive a rebind by itself only when the further
    // template parameters are types.
    template<class U> struct rebind { typedef stl_allocator<U, Label, Align> other; };

    stl_allocator() noexcept = default;
    template<class U> stl_allocator(const stl_allocator<U, Label, Align>&) noexcept {}

    T* allocate(size_t count)
    {
        void* p = MallocWithLabel(count * sizeof(T), Align, Label, 0, __FILE__, __LINE__);
        if (p == nullptr)
            throw std::bad_alloc();
        return static_cast<T*>(p);
    }
    void deallocate(T* p, size_t) noexcept { FreeWithLabel(p, Label); }

    template<class U> bool operator==(const stl_allocator<U, Label, Align>&) const noexcept { return true; }
    template<class U> bool operator!=(const stl_allocator<U, Label, Align>&) const noexcept { return false; }
};
