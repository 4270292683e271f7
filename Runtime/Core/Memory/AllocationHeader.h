#pragma once
// Block header shared by the label and pool allocators. A request (size,
// alignment) takes a raw block of size + alignment + 3 bytes; the user pointer
// is raw + pad + 4, aligned. The 32-bit word before it holds
// (size << 1) | (pad != 0), and when pad is not 0 the word before that holds pad,
// so a user pointer alone gives back its size and its raw block.
#include <cstdint>
#include <cstring>
#include "Runtime/Core/Misc/BaseTypes.h"

struct AllocationHeader
{
    static size_t RawSize(UInt32 size, UInt32 alignment) { return size_t(size) + alignment + 3; }

    static UInt32 PadFor(const void* raw, UInt32 alignment)
    {
        uintptr_t address = reinterpret_cast<uintptr_t>(raw) + 4;
        return static_cast<UInt32>((alignment - 1) & (0 - address));
    }

    // Writes the header into raw and returns the user pointer.
    static void* Write(void* raw, UInt32 size, UInt32 alignment)
    {
        UInt32 pad = PadFor(raw, alignment);
        char* word = static_cast<char*>(raw) + pad;
        UInt32 value = (size << 1) | (pad != 0 ? 1u : 0u);
        std::memcpy(word, &value, 4);
        if (pad != 0)
            std::memcpy(word - 4, &pad, 4);
        return word + 4;
    }

    static UInt32 Word(const void* user)
    {
        UInt32 value;
        std::memcpy(&value, static_cast<const char*>(user) - 4, 4);
        return value;
    }
    static UInt32 GetSize(const void* user) { return Word(user) >> 1; }
    static UInt32 GetPad(const void* user)
    {
        if ((Word(user) & 1) == 0)
            return 0;
        UInt32 pad;
        std::memcpy(&pad, static_cast<const char*>(user) - 8, 4);
        return pad;
    }
    static void* GetRaw(void* user) { return static_cast<char*>(user) - 4 - GetPad(user); }
};
