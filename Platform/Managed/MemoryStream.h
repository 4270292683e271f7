#pragma once

// System.IO.MemoryStream: a growable byte buffer with a position, written and read in place.

#include "Platform/Managed/Array.h"
#include "Platform/Managed/Object.h"
#include "Platform/Managed/MemberLists.h"

#include <cstdint>
#include <span>
#include <vector>

namespace managed {

class MemoryStream final : public Object
{
    VELMO_MEMBERS(MemoryStream)
    VELMO_OVERLOADS(Write, void(managed::Ref<Array<uint8_t>>, int32_t, int32_t))
    VELMO_METHODS(WriteByte, Read, ReadByte, ToArray)
    VELMO_GETTERS(Length)
    VELMO_PROPERTIES(Position)
    VELMO_GETTERS(Capacity)

public:
    MemoryStream() = default;
    // A negative capacity raises ArgumentOutOfRangeException (from New, in the caller).
    explicit MemoryStream(int32_t capacity);

    // count bytes of buffer from offset, at the position (the stream grows as needed; a position past the end
    // fills the gap with zeros); the position moves past them. Null raises ArgumentNullException, a negative
    // offset or count ArgumentOutOfRangeException, a range past the array ArgumentException.
    void Write(Ref<Array<uint8_t>> buffer, int32_t offset, int32_t count);
    void WriteByte(uint8_t value);
    // Up to count bytes from the position into buffer at offset; the number read (0 at the end). Argument checks
    // as Write.
    int32_t Read(Ref<Array<uint8_t>> buffer, int32_t offset, int32_t count);
    // The byte at the position, -1 at the end.
    int32_t ReadByte();

    int64_t get_Length() const { return static_cast<int64_t>(m_Bytes.size()); }
    int64_t get_Position() const { return m_Position; }
    // A negative position raises ArgumentOutOfRangeException.
    void set_Position(int64_t value);
    int32_t get_Capacity() const { return static_cast<int32_t>(m_Bytes.capacity()); }
    // A new array of the stream's bytes (not its capacity).
    Ref<Array<uint8_t>> ToArray() const;

    // C++ writers' form of Write.
    void Write(std::span<const uint8_t> bytes);
    std::span<const uint8_t> GetBytes() const { return m_Bytes; }

private:
    std::vector<uint8_t> m_Bytes;
    int64_t m_Position = 0;
};

namespace detail {
Class* DeclareMemoryStreamClass();
template <>
struct ClassSlot<MemoryStream>
{
    static inline Class* value = DeclareMemoryStreamClass();
};
} // namespace detail

} // namespace managed
