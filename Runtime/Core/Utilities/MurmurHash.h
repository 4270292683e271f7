#pragma once
// MurmurHash2A (32-bit, incremental variant of MurmurHash2) and MurmurHash64A
// (64-bit). Bytes are read little-endian whatever the processor, so hashes are
// the same on every platform. Property blocks and the script method cache hash
// with MurmurHash2A; the particle plane cache with MurmurHash64A.
#include <cstddef>
#include "Runtime/Core/Misc/BaseTypes.h"

UInt32 MurmurHash2A(const void* bytes, size_t length, UInt32 seed);
UInt64 MurmurHash64A(const void* bytes, size_t length, UInt64 seed);
