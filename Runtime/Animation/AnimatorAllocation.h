#pragma once
// Typed arrays through a tavrin allocator for the controller binding code:
// value-initialised on allocation, destroyed on release. Count 0 allocates
// nothing and gives null.
#include <cstddef>
#include <new>
#include "Runtime/Animation/Memory/TavrinAllocator.h"

namespace ctrlmem
{
template<class T>
T* NewArray(tavrin::memory::Allocator& allocator, size_t count)
{
    if (count == 0)
        return nullptr;
    void* memory = allocator.Allocate(sizeof(T) * count, alignof(T));
    if (memory == nullptr)
        return nullptr;
    T* items = static_cast<T*>(memory);
    for (size_t i = 0; i < count; ++i)
        new (items + i) T();
    return items;
}

template<class T>
T* NewObject(tavrin::memory::Allocator& allocator)
{
    return NewArray<T>(allocator, 1);
}

template<class T>
void DeleteArray(tavrin::memory::Allocator& allocator, T* items, size_t count)
{
    if (items == nullptr)
        return;
    for (size_t i = 0; i < count; ++i)
        items[i].~T();
    allocator.Deallocate(items);
}

template<class T>
void DeleteObject(tavrin::memory::Allocator& allocator, T* item)
{
    DeleteArray(allocator, item, 1);
}
} // namespace ctrlmem
