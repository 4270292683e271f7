#pragma once
// The GUI's text: UTF-16 units, the encoding of the scripts' strings. The
// buffer is either owned (allocated under "UTF16String", freed here) or
// borrowed from a string that outlives one call. No terminator is kept.
#include <cstddef>
#include "Runtime/Core/Misc/BaseTypes.h"

struct UTF16String
{
    const UInt16* text = nullptr;
    SInt32 length = 0;
    bool owns = false;

    // The empty string: {null, 0, not owned}.
    UTF16String() = default;
    // A converted copy of NUL-terminated UTF-8 text (null counts as empty).
    // Text that is not valid UTF-8 gives length 0 (the buffer still owned).
    explicit UTF16String(const char* utf8);
    // An owned copy of length units (length 0 or null units: the empty string).
    UTF16String(const UInt16* units, SInt32 length);
    UTF16String(const UTF16String& other);
    UTF16String(UTF16String&& other) noexcept;
    UTF16String& operator=(const UTF16String& other);
    UTF16String& operator=(UTF16String&& other) noexcept;
    ~UTF16String();

    // Borrows units (no copy): valid only while their owner is alive and
    // unchanged. Null units or a length below 1 give the empty string.
    void Borrow(const UInt16* units, SInt32 count);
    // Back to the empty string, freeing an owned buffer.
    void Clear();

    bool IsEmpty() const { return length <= 0 || text == nullptr; }
    UInt16 operator[](SInt32 index) const { return text[index]; }
    // Same units (ownership aside).
    bool operator==(const UTF16String& other) const;
    bool operator!=(const UTF16String& other) const { return !(*this == other); }
};
