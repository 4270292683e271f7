#pragma once
// Page source of the heap allocators: the C library's heap, with a 16-byte
// prefix in front of every block whose first word holds the requested size.
// Callers get the address just behind the prefix and own the block.
#include "Runtime/Core/Misc/BaseTypes.h"

class LowLevelAllocator
{
public:
    static constexpr UInt32 kPrefixSize = 16;

    // Null on failure (also for sizes that would not fit the prefix's 32-bit word).
    static void* Malloc(size_t size);
    // count * size bytes, all zeroed; null on failure or overflow.
    static void* Calloc(size_t count, size_t size);
    // Null on failure, the old block then stays valid. A null pointer allocates.
    static void* Realloc(void* pointer, size_t size);
    static void Free(void* pointer); // null is ignored
    // The size recorded in the prefix.
    static UInt32 GetSize(const void* pointer);
};
