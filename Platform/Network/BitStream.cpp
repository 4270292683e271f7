/*
 * Turns numbers, strings and addresses into a growing byte vector and back, each Read method
 * mirroring the Write method of the same name. Wider integers are built from narrower ones, so the
 * 16-bit methods alone settle the byte order. When reading, Take checks the bounds but does not
 * move the position; its callers advance m_Position once they have used the bytes.
 */
#include "Platform/Network/BitStream.h"
#include <cstring>

namespace network
{
void BitStreamWriter::WriteU16(uint16_t v)
{
    // The high byte goes first and the casts drop the rest: 0x1234 becomes 0x12, 0x34.
    WriteU8(static_cast<uint8_t>(v >> 8));
    WriteU8(static_cast<uint8_t>(v));
}

void BitStreamWriter::WriteU32(uint32_t v)
{
    WriteU16(static_cast<uint16_t>(v >> 16));
    WriteU16(static_cast<uint16_t>(v));
}

void BitStreamWriter::WriteF64(double v)
{
    // memcpy carries over the exact bit pattern; reading the double through an integer pointer
    // would be undefined behaviour.
    uint64_t bits;
    memcpy(&bits, &v, sizeof(bits));
    WriteU32(static_cast<uint32_t>(bits >> 32));
    WriteU32(static_cast<uint32_t>(bits));
}

void BitStreamWriter::WriteBytes(const void* bytes, size_t count)
{
    const uint8_t* p = static_cast<const uint8_t*>(bytes);
    m_Data.insert(m_Data.end(), p, p + count);
}

void BitStreamWriter::WriteBlob(const std::string& bytes)
{
    WriteU32(static_cast<uint32_t>(bytes.size()));
    WriteBytes(bytes.data(), bytes.size());
}

void BitStreamWriter::WriteShortString(const std::string& text)
{
    const size_t length = text.size() < 255 ? text.size() : 255;
    WriteU8(static_cast<uint8_t>(length));
    WriteBytes(text.data(), length);
}

void BitStreamWriter::WriteAddress(const SystemAddress& address)
{
    WriteU32(~address.binaryAddress);
    WriteU16(address.port);
}

bool BitStreamReader::Take(size_t count)
{
    // m_Position never passes m_Size, so the subtraction cannot wrap, whereas m_Position + count
    // could for a huge count.
    if (m_Failed || count > m_Size - m_Position)
    {
        m_Failed = true;
        return false;
    }
    return true;
}

bool BitStreamReader::ReadU8(uint8_t& v)
{
    if (!Take(1))
        return false;
    v = m_Data[m_Position++];
    return true;
}

bool BitStreamReader::ReadU16(uint16_t& v)
{
    if (!Take(2))
        return false;
    v = static_cast<uint16_t>(m_Data[m_Position] << 8 | m_Data[m_Position + 1]);
    m_Position += 2;
    return true;
}

bool BitStreamReader::ReadU32(uint32_t& v)
{
    uint16_t high, low;
    // With three bytes left the high half is consumed before the low half fails; v stays
    // untouched.
    if (!ReadU16(high) || !ReadU16(low))
        return false;
    v = static_cast<uint32_t>(high) << 16 | low;
    return true;
}

bool BitStreamReader::ReadF64(double& v)
{
    uint32_t high, low;
    if (!ReadU32(high) || !ReadU32(low))
        return false;
    const uint64_t bits = static_cast<uint64_t>(high) << 32 | low;
    memcpy(&v, &bits, sizeof(v));
    return true;
}

bool BitStreamReader::ReadBytes(void* out, size_t count)
{
    if (!Take(count))
        return false;
    memcpy(out, m_Data + m_Position, count);
    m_Position += count;
    return true;
}

bool BitStreamReader::ReadBlob(std::string& bytes)
{
    uint32_t length;
    // The length is checked against the bytes left before the string grows, so a huge length in a
    // short packet allocates nothing.
    if (!ReadU32(length) || !Take(length))
        return false;
    bytes.assign(reinterpret_cast<const char*>(m_Data + m_Position), length);
    m_Position += length;
    return true;
}

bool BitStreamReader::ReadShortString(std::string& text)
{
    uint8_t length;
    if (!ReadU8(length) || !Take(length))
        return false;
    text.assign(reinterpret_cast<const char*>(m_Data + m_Position), length);
    m_Position += length;
    return true;
}

bool BitStreamReader::ReadAddress(SystemAddress& address)
{
    uint32_t inverted;
    uint16_t port;
    if (!ReadU32(inverted) || !ReadU16(port))
        return false;
    address.binaryAddress = ~inverted;
    address.port = port;
    return true;
}

bool BitStreamReader::Skip(size_t count)
{
    if (!Take(count))
        return false;
    m_Position += count;
    return true;
}
}  // namespace network
