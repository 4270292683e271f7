/*
 * Keeps a growable byte vector and a separate position that may lie past its end. Every write ends
 * in the span form of Write, which grows the bytes; reads copy what lies between the position and
 * the end. Arguments are checked before bytes or position change.
 */
#include "Platform/Managed/MemoryStream.h"

#include "Platform/Managed/ClassBuilder.h"
#include "Platform/Managed/Collections.h"
#include "Platform/Managed/Exception.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>

namespace managed {

namespace {

[[noreturn]] void RaiseOutOfRange(const char* name)
{
    RegisterCollectionClasses();
    Raise(New<ArgumentOutOfRangeException>(std::string("Non-negative number required.\nParameter name: ") + name));
}

// The checks shared by Write and Read.
void CheckBuffer(const Array<uint8_t>* buffer, int32_t offset, int32_t count)
{
    if (!buffer)
        Raise(New<ArgumentNullException>("Buffer cannot be null.\nParameter name: buffer"));
    if (offset < 0)
        RaiseOutOfRange("offset");
    if (count < 0)
        RaiseOutOfRange("count");
    // Both values are non-negative here, so subtracting cannot overflow, while offset + count
    // could. With length 10 and offset 8, a count of 3 exceeds 2 and raises.
    if (count > buffer->GetLength() - offset)
        Raise(New<ArgumentException>("Offset and length were out of bounds for the array."));
}

} // namespace

MemoryStream::MemoryStream(int32_t capacity)
{
    if (capacity < 0)
        RaiseOutOfRange("capacity");
    m_Bytes.reserve(static_cast<size_t>(capacity));
}

void MemoryStream::Write(std::span<const uint8_t> bytes)
{
    // Arrays are indexed by int32: the stream stays within one.
    if (m_Position + static_cast<int64_t>(bytes.size()) > INT32_MAX)
        Raise(New<NotSupportedException>("Stream was too long."));
    const size_t at = static_cast<size_t>(m_Position);
    // Grows only when the write ends past the current bytes. With 4 bytes and position 6, writing
    // 2 resizes to 8, and bytes 4 and 5 become zero.
    if (m_Bytes.size() < at + bytes.size())
        m_Bytes.resize(at + bytes.size());
    // An empty span may hold a null pointer, which memcpy does not accept even for zero bytes.
    if (!bytes.empty())
        std::memcpy(m_Bytes.data() + at, bytes.data(), bytes.size());
    m_Position += static_cast<int64_t>(bytes.size());
}

void MemoryStream::Write(Ref<Array<uint8_t>> buffer, int32_t offset, int32_t count)
{
    CheckBuffer(buffer.Get(), offset, count);
    Write(buffer->AsSpan().subspan(static_cast<size_t>(offset), static_cast<size_t>(count)));
}

void MemoryStream::WriteByte(uint8_t value)
{
    Write(std::span<const uint8_t>(&value, 1));
}

int32_t MemoryStream::Read(Ref<Array<uint8_t>> buffer, int32_t offset, int32_t count)
{
    CheckBuffer(buffer.Get(), offset, count);
    // Past the end the difference is negative; the clamp turns it into a read of 0 bytes.
    const int64_t available = std::max<int64_t>(0, get_Length() - m_Position);
    const int32_t read = static_cast<int32_t>(std::min<int64_t>(available, count));
    if (read > 0)
        std::memcpy(buffer->begin() + offset, m_Bytes.data() + m_Position, static_cast<size_t>(read));
    m_Position += read;
    return read;
}

int32_t MemoryStream::ReadByte()
{
    if (m_Position >= get_Length())
        return -1;
    // The byte widens to 0..255, so it cannot be confused with -1.
    return m_Bytes[static_cast<size_t>(m_Position++)];
}

void MemoryStream::set_Position(int64_t value)
{
    if (value < 0)
        RaiseOutOfRange("value");
    m_Position = value;
}

Ref<Array<uint8_t>> MemoryStream::ToArray() const
{
    return Array<uint8_t>::Create(std::span<const uint8_t>(m_Bytes));
}

namespace detail {

Class* DeclareMemoryStreamClass()
{
    if (ClassSlot<MemoryStream>::value)
        return ClassSlot<MemoryStream>::value;
    return ClassBuilder<MemoryStream>(GetCollectionsImage(), "System.IO", "MemoryStream").Members()
        .GetClass();
}

} // namespace detail

} // namespace managed
