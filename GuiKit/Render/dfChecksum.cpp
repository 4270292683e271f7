/*
 * Folds a 32-bit value into a running CRC-32 state, one table lookup per byte, with the table
 * computed at compile time.
 */
#include "GuiKit/Render/dfChecksum.h"

#include <array>

namespace GuiKit {

namespace checksumfile {
// The reflected CRC-32 table (polynomial 0xEDB88320), made at compile time.
constexpr std::array<uint32_t, 256> MakeTable()
{
    std::array<uint32_t, 256> table{};
    for (uint32_t i = 0; i < 256; ++i)
    {
        uint32_t entry = i;
        for (int bit = 0; bit < 8; ++bit)
            entry = (entry & 1u) != 0 ? (entry >> 1) ^ 0xEDB88320u : entry >> 1;
        table[i] = entry;
    }
    return table;
}
constexpr std::array<uint32_t, 256> kTable = MakeTable();
static_assert(kTable[1] == 0x77073096u && kTable[255] == 0x2D02EF8Du);
} // namespace checksumfile

uint32_t dfChecksum::Update(uint32_t checksum, int32_t value)
{
    const uint32_t bits = static_cast<uint32_t>(value);
    for (int shift = 0; shift < 32; shift += 8)
    {
        // Taken by shifts, so the byte order does not depend on the machine: 0x01020304 goes in as
        // 04, 03, 02, 01.
        const uint32_t byte = (bits >> shift) & 0xFFu;
        checksum = checksumfile::kTable[(checksum ^ byte) & 0xFFu] ^ (checksum >> 8);
    }
    return checksum;
}

} // namespace GuiKit
