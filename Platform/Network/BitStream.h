#pragma once
// Big-endian byte writer and reader for packets. Reads past the end fail and
// leave the reader failed (every later read fails too); nothing throws.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>
#include "Platform/Network/SystemAddress.h"

namespace network
{
class BitStreamWriter
{
public:
    void WriteU8(uint8_t v) { m_Data.push_back(v); }
    void WriteU16(uint16_t v);
    void WriteU32(uint32_t v);
    void WriteF64(double v);
    void WriteBytes(const void* bytes, size_t count);
    // A 32-bit length, then the bytes.
    void WriteBlob(const std::string& bytes);
    // An 8-bit length, then the bytes (names: at most 255 bytes are written).
    void WriteShortString(const std::string& text);
    // The four address bytes in network order, every bit inverted, then the port.
    void WriteAddress(const SystemAddress& address);

    const std::vector<uint8_t>& Data() const { return m_Data; }
    std::vector<uint8_t>& Data() { return m_Data; }

private:
    std::vector<uint8_t> m_Data;
};

class BitStreamReader
{
public:
    BitStreamReader(const uint8_t* data, size_t size) : m_Data(data), m_Size(size) {}

    bool ReadU8(uint8_t& v);
    bool ReadU16(uint16_t& v);
    bool ReadU32(uint32_t& v);
    bool ReadF64(double& v);
    bool ReadBytes(void* out, size_t count);
    bool ReadBlob(std::string& bytes);
    bool ReadShortString(std::string& text);
    bool ReadAddress(SystemAddress& address);
    bool Skip(size_t count);

    bool Failed() const { return m_Failed; }
    size_t Remaining() const { return m_Size - m_Position; }

private:
    bool Take(size_t count);
    const uint8_t* m_Data;
    size_t m_Size;
    size_t m_Position = 0;
    bool m_Failed = false;
};
}  // namespace network
