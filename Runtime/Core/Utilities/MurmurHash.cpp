/*
 * Hashes a byte range in one call, to 32 or 64 bits. Both functions build their words from single
 * bytes, so the data needs no alignment. They take whole words first, then the few bytes left
 * over, and end with shifts and multiplies that spread the last input over the whole result.
 */
#include "Runtime/Core/Utilities/MurmurHash.h"

static inline UInt32 ReadLittle32(const unsigned char* p)
{
    return UInt32(p[0]) | UInt32(p[1]) << 8 | UInt32(p[2]) << 16 | UInt32(p[3]) << 24;
}

static inline UInt64 ReadLittle64(const unsigned char* p)
{
    return UInt64(ReadLittle32(p)) | UInt64(ReadLittle32(p + 4)) << 32;
}

static inline void Mix2A(UInt32& h, UInt32 k)
{
    const UInt32 m = 0x5BD1E995u;
    k *= m;
    k ^= k >> 24;
    k *= m;
    h *= m;
    h ^= k;
}

UInt32 MurmurHash2A(const void* bytes, size_t length, UInt32 seed)
{
    const unsigned char* data = static_cast<const unsigned char*>(bytes);
    const UInt32 totalLength = static_cast<UInt32>(length);
    UInt32 h = seed;
    while (length >= 4)
    {
        Mix2A(h, ReadLittle32(data));
        data += 4;
        length -= 4;
    }
    UInt32 tail = 0;
    switch (length)
    {
    case 3: tail ^= UInt32(data[2]) << 16; [[fallthrough]];
    case 2: tail ^= UInt32(data[1]) << 8; [[fallthrough]];
    case 1: tail ^= UInt32(data[0]);
    }
    Mix2A(h, tail);
    // The length goes in after the tail because zero bytes at the end leave the tail unchanged:
    // the bytes 61 and 61 00 (hexadecimal) both give tail 0x61 and differ only here.
    Mix2A(h, totalLength);
    h ^= h >> 13;
    h *= 0x5BD1E995u;
    h ^= h >> 15;
    return h;
}

UInt64 MurmurHash64A(const void* bytes, size_t length, UInt64 seed)
{
    const UInt64 m = 0xC6A4A7935BD1E995ull;
    const int r = 47;
    const unsigned char* data = static_cast<const unsigned char*>(bytes);
    UInt64 h = seed ^ (UInt64(length) * m);
    for (size_t blocks = length / 8; blocks > 0; --blocks, data += 8)
    {
        UInt64 k = ReadLittle64(data);
        k *= m;
        k ^= k >> r;
        k *= m;
        h ^= k;
        h *= m;
    }
    // Twelve bytes make one block, then enter at case 4 and fall through to the single multiply in
    // case 1; a length divisible by 8 skips both.
    switch (length & 7)
    {
    case 7: h ^= UInt64(data[6]) << 48; [[fallthrough]];
    case 6: h ^= UInt64(data[5]) << 40; [[fallthrough]];
    case 5: h ^= UInt64(data[4]) << 32; [[fallthrough]];
    case 4: h ^= UInt64(data[3]) << 24; [[fallthrough]];
    case 3: h ^= UInt64(data[2]) << 16; [[fallthrough]];
    case 2: h ^= UInt64(data[1]) << 8; [[fallthrough]];
    case 1:
        h ^= UInt64(data[0]);
        h *= m;
    }
    h ^= h >> r;
    h *= m;
    h ^= h >> r;
    return h;
}
