/*
 * Builds, copies, moves and compares UTF-16 buffers, with the owns flag deciding whether a buffer
 * is freed here. Copies allocate, moves hand the buffer over, and Borrow normally just points at
 * foreign units. Copy assignment runs through the copy constructor and then the move assignment,
 * so the old buffer is released in Clear.
 */
#include "Runtime/IMGUI/UTF16String.h"
#include <cstdint>
#include <cstring>
#include "Runtime/Core/Log/Log.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Core/Utilities/StringUtilities.h"

static UInt16* AllocateUnits(size_t count)
{
    return static_cast<UInt16*>(VELMO_MALLOC(kMemUTF16String, count * sizeof(UInt16)));
}

static void FreeUnits(const UInt16* units)
{
    VELMO_FREE(kMemUTF16String, const_cast<UInt16*>(units));
}

UTF16String::UTF16String(const char* utf8)
{
    const size_t byteLength = utf8 != nullptr ? std::strlen(utf8) : 0;
    if (byteLength == 0)
        return;
    // length is 32-bit: a longer text would not fit its count.
    if (byteLength > static_cast<size_t>(INT32_MAX))
    {
        ReportMessage("UTF-8 text too long to convert to UTF-16.", 0, __FILE__, __LINE__, kLogModeError, nullptr, 0);
        return;
    }
    // One unit per byte is enough: 1 to 3 bytes of UTF-8 decode to one unit and 4 bytes to two. A
    // 2-byte character thus leaves one unit of the buffer unused.
    UInt16* units = AllocateUnits(byteLength);
    size_t count = 0;
    if (!DecodeUTF8ToUTF16(utf8, byteLength, units, count))
        count = 0;
    text = units;
    length = static_cast<SInt32>(count);
    owns = true;
}

UTF16String::UTF16String(const UInt16* units, SInt32 count)
{
    if (units == nullptr || count <= 0)
        return;
    UInt16* copy = AllocateUnits(static_cast<size_t>(count));
    std::memcpy(copy, units, static_cast<size_t>(count) * sizeof(UInt16));
    text = copy;
    length = count;
    owns = true;
}

UTF16String::UTF16String(const UTF16String& other) : UTF16String(other.text, other.length) {}

UTF16String::UTF16String(UTF16String&& other) noexcept : text(other.text), length(other.length), owns(other.owns)
{
    // The source must let go of the buffer, or both destructors would free it.
    other.text = nullptr;
    other.length = 0;
    other.owns = false;
}

UTF16String& UTF16String::operator=(const UTF16String& other)
{
    // Copy before freeing: the source may be this string or borrow from it.
    UTF16String copy(other);
    *this = static_cast<UTF16String&&>(copy);
    return *this;
}

UTF16String& UTF16String::operator=(UTF16String&& other) noexcept
{
    if (this != &other)
    {
        Clear();
        text = other.text;
        length = other.length;
        owns = other.owns;
        other.text = nullptr;
        other.length = 0;
        other.owns = false;
    }
    return *this;
}

UTF16String::~UTF16String()
{
    if (owns)
        FreeUnits(text);
}

void UTF16String::Borrow(const UInt16* units, SInt32 count)
{
    // Units inside the buffer about to be freed stay readable as an own copy.
    if (owns && units != nullptr && count > 0 && units >= text && units < text + length)
    {
        *this = UTF16String(units, count < text + length - units ? count : SInt32(text + length - units));
        return;
    }
    Clear();
    if (units == nullptr || count <= 0)
        return;
    text = units;
    length = count;
}

void UTF16String::Clear()
{
    if (owns)
        FreeUnits(text);
    text = nullptr;
    length = 0;
    owns = false;
}

bool UTF16String::operator==(const UTF16String& other) const
{
    // Any empty form counts as length 0, so an owned buffer of length 0 equals {null, 0} and
    // memcmp never gets a null pointer.
    const SInt32 a = IsEmpty() ? 0 : length;
    const SInt32 b = other.IsEmpty() ? 0 : other.length;
    return a == b && (a == 0 || std::memcmp(text, other.text, static_cast<size_t>(a) * sizeof(UInt16)) == 0);
}
