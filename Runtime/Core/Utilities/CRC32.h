#pragma once
// The standard CRC-32 (zlib's polynomial, reflected):
// crc = CRC32Final(ComputeCRC32(CRC32Init, ...)), running over any number of updates.
#include <cstddef>
#include "Runtime/Core/Misc/BaseTypes.h"

inline constexpr UInt32 CRC32Init = 0xFFFFFFFFu;
inline constexpr UInt32 CRC32Final(UInt32 crc) { return ~crc; }
// Continues crc over length bytes at data (data may be null when length is 0).
UInt32 ComputeCRC32(UInt32 crc, const void* data, size_t length);
