#pragma once
// Typed arrays through a tavrin allocator for the controller binding code:
// value-initialised on allocation, destroyed on release. Count 0 allocates
// nothing and gives null.
#include <cstddef>
#include <new>
#include "Runtime/Animation/Constant/OffsetPtr.h"
#include "Runtime/Animation/Memory/TavrinAllocator.h"
#include "Runtime/Core/Misc/BaseTypes.h"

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

// count links to the given records (referenced, not copied); false when the memory cannot be had.
template<class T>
bool LinkRecords(T* const* targets, UInt32 count, UInt32& storedCount, tavrin::OffsetPtr<tavrin::OffsetPtr<T>>& links,
                 tavrin::memory::Allocator& allocator)
{
    if (count == 0)
        return true;
    tavrin::OffsetPtr<T>* array = NewArray<tavrin::OffsetPtr<T>>(allocator, count);
    if (array == nullptr)
        return false;
    for (UInt32 i = 0; i < count; ++i)
        array[i] = targets[i];
    links = array;
    storedCount = count;
    return true;
}
} // namespace ctrlmem
