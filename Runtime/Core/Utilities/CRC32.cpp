/*
 * Computes a CRC-32 one byte at a time through a 256-entry table; the caller supplies the start
 * value and does the final inversion.
 */
#include "Runtime/Core/Utilities/CRC32.h"

namespace
{
UInt32 CRC32ReverseBits(UInt32 value, int bits)
{
    UInt32 result = 0;
    for (int i = 0; i < bits; ++i)
        if (value & (1u << i))
            result |= 1u << (bits - 1 - i);
    return result;
}

struct CRC32Table
{
    UInt32 entries[256];
    CRC32Table()
    {
        for (UInt32 i = 0; i < 256; ++i)
        {
            // The polynomial is written highest bit first, so bits are reversed going in and
            // coming out: entry 128 starts as 0x01000000, meets the polynomial in the last round
            // and is stored as 0xEDB88320.
            UInt32 value = CRC32ReverseBits(i, 8) << 24;
            for (int round = 0; round < 8; ++round)
                value = (value & 0x80000000u) ? (value << 1) ^ 0x04C11DB7u : value << 1;
            entries[i] = CRC32ReverseBits(value, 32);
        }
    }
};
} // namespace

UInt32 ComputeCRC32(UInt32 crc, const void* data, size_t length)
{
    static const CRC32Table table; // built on first use, kept for the process
    const UInt8* bytes = static_cast<const UInt8*>(data);
    for (size_t i = 0; i < length; ++i)
        crc = table.entries[(crc ^ bytes[i]) & 0xFF] ^ (crc >> 8);
    return crc;
}
