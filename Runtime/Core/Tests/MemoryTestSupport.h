#pragma once
// Helpers of the memory tests: the process manager fully initialised on the
// main thread, managers of their own for the other states, and page sources
// whose addresses and failures a test controls.
#include <cstdint>
#include <cstring>
#include "Runtime/Core/Memory/LowLevelAllocator.h"
#include "Runtime/Core/Memory/MemoryManager.h"

// The Core test main initialises the runtime; this makes the memory tests
// independent of that order.
inline MemoryManager& InitializedMemoryManager()
{
    if (!GetMemoryManager().IsInitialized())
        GetMemoryManager().ThreadInitialize();
    return GetMemoryManager();
}

// A manager with its own arena, for states the process manager must not enter.
struct MemoryTestManager
{
    alignas(64) unsigned char arena[MemoryManager::kArenaBytes];
    MemoryManager manager{arena, sizeof(arena)};
};

// Page source over a fixed, 8 KB aligned buffer: bump allocation, addresses
// known to the test, and refusals on request. Free returns nothing.
struct MemoryBumpSource
{
    static const size_t kBytes = 1 << 20;
    alignas(8192) static inline unsigned char s_Buffer[kBytes];
    static inline size_t s_Used = 0;
    static inline size_t s_RefuseAbove = SIZE_MAX; // blocks larger than this are refused
    static inline int s_Calls = 0;

    static void Reset()
    {
        s_Used = 0;
        s_RefuseAbove = SIZE_MAX;
        s_Calls = 0;
    }
    static void* Malloc(size_t size)
    {
        ++s_Calls;
        size_t start = (s_Used + 16 + 15) & ~size_t(15);
        if (size > s_RefuseAbove || start + size > kBytes)
            return nullptr;
        std::memcpy(s_Buffer + start - 16, &size, sizeof(size));
        s_Used = start + size;
        return s_Buffer + start;
    }
    static void* Calloc(size_t count, size_t size)
    {
        void* p = Malloc(count * size);
        if (p != nullptr)
            std::memset(p, 0, count * size);
        return p;
    }
    static void* Realloc(void* pointer, size_t size)
    {
        if (pointer == nullptr)
            return Malloc(size);
        void* p = Malloc(size);
        if (p == nullptr)
            return nullptr;
        size_t old;
        std::memcpy(&old, static_cast<unsigned char*>(pointer) - 16, sizeof(old));
        std::memcpy(p, pointer, old < size ? old : size);
        return p;
    }
    static void Free(void*) {}
};

// The C library's heap through LowLevelAllocator, refusing blocks above a limit.
struct MemoryLimitedSource
{
    static inline size_t s_RefuseAbove = SIZE_MAX;
    static inline int s_Refused = 0;

    static void* Malloc(size_t size)
    {
        if (size > s_RefuseAbove)
        {
            ++s_Refused;
            return nullptr;
        }
        return LowLevelAllocator::Malloc(size);
    }
    static void* Calloc(size_t count, size_t size) { return count * size > s_RefuseAbove ? nullptr : LowLevelAllocator::Calloc(count, size); }
    static void* Realloc(void* p, size_t size) { return size > s_RefuseAbove ? nullptr : LowLevelAllocator::Realloc(p, size); }
    static void Free(void* p) { LowLevelAllocator::Free(p); }
};
