/*
 * Every block is laid out as prefix, then user bytes, and Finish is the one place that writes the
 * prefix and steps over it. Realloc, Free and GetSize step back by kPrefixSize, so they accept
 * only pointers that came from here.
 */
#include "Runtime/Core/Memory/LowLevelAllocator.h"
#include <cstdlib>
#include <cstring>

// Largest size whose sum with the prefix still fits 32 bits.
static const size_t kMaxBlock = 0xFFFFFFFFu - LowLevelAllocator::kPrefixSize;

static void* Finish(void* raw, size_t size)
{
    if (raw == nullptr)
        return nullptr;
    UInt32 word = static_cast<UInt32>(size);
    std::memcpy(raw, &word, sizeof(word));
    return static_cast<char*>(raw) + LowLevelAllocator::kPrefixSize;
}

void* LowLevelAllocator::Malloc(size_t size)
{
    if (size > kMaxBlock)
        return nullptr;
    return Finish(std::malloc(size + kPrefixSize), size);
}

void* LowLevelAllocator::Calloc(size_t count, size_t size)
{
    // Dividing avoids the overflow a product could have: 3 items of 0x60000000 bytes are refused
    // because the quotient is 2.
    if (size != 0 && count > kMaxBlock / size)
        return nullptr;
    size_t bytes = count * size;
    return Finish(std::calloc(1, bytes + kPrefixSize), bytes);
}

void* LowLevelAllocator::Realloc(void* pointer, size_t size)
{
    if (pointer == nullptr)
        return Malloc(size);
    if (size > kMaxBlock)
        return nullptr;
    void* raw = static_cast<char*>(pointer) - kPrefixSize;
    // Finish records the new size, since realloc carried the old prefix along.
    return Finish(std::realloc(raw, size + kPrefixSize), size);
}

void LowLevelAllocator::Free(void* pointer)
{
    if (pointer == nullptr)
        return;
    std::free(static_cast<char*>(pointer) - kPrefixSize);
}

UInt32 LowLevelAllocator::GetSize(const void* pointer)
{
    UInt32 word;
    std::memcpy(&word, static_cast<const char*>(pointer) - kPrefixSize, sizeof(word));
    return word;
}
