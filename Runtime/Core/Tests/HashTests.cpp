/*
 * Checks MurmurHash2A and MurmurHash64A against fixed results and against two slower reference
 * versions written here. The references build words byte by byte, so they depend on neither the
 * host's byte order nor alignment, and the comparison runs over many lengths, start offsets and
 * random seeds. The last test requires the seed, the length and the final byte to affect the
 * result.
 */
#include <gtest/gtest.h>
#include <cstring>
#include <random>
#include <vector>
#include "Runtime/Core/Utilities/MurmurHash.h"

namespace
{
// Independent references: the whole input is first padded into a byte
// vector, and words are assembled by a shift loop over that copy.
UInt32 Reference2A(const std::vector<unsigned char>& in, UInt32 seed)
{
    const UInt32 m = 0x5BD1E995u;
    auto mix = [](UInt32 h, UInt32 k) {
        const UInt32 m = 0x5BD1E995u;
        k = k * m;
        k = k ^ (k >> 24);
        k = k * m;
        return (h * m) ^ k;
    };
    UInt32 h = seed;
    size_t whole = in.size() / 4 * 4;
    for (size_t i = 0; i < whole; i += 4)
    {
        UInt32 k = 0;
        // Going from the highest byte down puts the first byte lowest: 'a', 'b', 'c', 'd' becomes
        // 0x64636261.
        for (int b = 3; b >= 0; --b)
            k = (k << 8) | in[i + b];
        h = mix(h, k);
    }
    UInt32 tail = 0;
    // Collects the 0 to 3 leftover bytes, last one first. The test runs before the decrement takes
    // effect in the body, so the loop visits whole itself and stops there; with no leftover it
    // does nothing.
    for (size_t i = in.size(); i-- > whole;)
        tail = (tail << 8) | in[i];
    // The tail is mixed in even when it is 0, and the length after it. Skipping an empty tail
    // would change the hash of inputs whose size is a multiple of four.
    h = mix(h, tail);
    h = mix(h, static_cast<UInt32>(in.size()));
    h ^= h >> 13;
    h *= m;
    return h ^ (h >> 15);
}

UInt64 Reference64A(const std::vector<unsigned char>& in, UInt64 seed)
{
    const UInt64 m = 0xC6A4A7935BD1E995ull;
    // Here the length goes in at the start, not at the end as in the 32-bit version.
    UInt64 h = seed ^ (in.size() * m);
    size_t whole = in.size() / 8 * 8;
    for (size_t i = 0; i < whole; i += 8)
    {
        UInt64 k = 0;
        for (int b = 7; b >= 0; --b)
            k = (k << 8) | in[i + b];
        k *= m;
        k ^= k >> 47;
        k *= m;
        h = (h ^ k) * m;
    }
    // Unlike the 32-bit version, an empty tail is skipped, since the extra multiplication would
    // alter the result.
    if (in.size() > whole)
    {
        UInt64 tail = 0;
        for (size_t i = in.size(); i-- > whole;)
            tail = (tail << 8) | in[i];
        h = (h ^ tail) * m;
    }
    h ^= h >> 47;
    h *= m;
    return h ^ (h >> 47);
}
}

TEST(MurmurHash, KnownValues)
{
    // Worked out separately from the algorithms' definitions.
    struct Case { const char* text; UInt32 seed; UInt32 hash32; UInt64 hash64; };
    const Case cases[] = {
        {"", 0, 0x00000000u, 0x0000000000000000ull},
        {"a", 0, 0x0803888Bu, 0x071717D2D36B6B11ull},
        {"abcd", 0, 0x5C193C47u, 0xEC1044C45CC5097Aull},
        {"hello world", 0x9747B28Cu, 0xD9DCF393u, 0x5AFE4B039590DED9ull},
        {"The quick brown fox jumps over the lazy dog", 0, 0x53E1B5E5u, 0x5589CA33042A861Bull},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(c.hash32, MurmurHash2A(c.text, strlen(c.text), c.seed)) << c.text;
        EXPECT_EQ(c.hash64, MurmurHash64A(c.text, strlen(c.text), c.seed)) << c.text;
    }
}

TEST(MurmurHash, MatchesReferenceForEveryTailLengthAndUnalignedInput)
{
    std::mt19937 random(12345);
    std::vector<unsigned char> storage(80);
    for (int round = 0; round < 4; ++round)
    {
        for (unsigned char& b : storage)
            b = static_cast<unsigned char>(random());
        UInt64 seed = (UInt64(random()) << 32) | random();
        for (size_t offset = 0; offset < 3; ++offset) // unaligned starts
        {
            for (size_t length = 0; length <= 40; ++length)
            {
                // The reference gets a copy of the bytes, while the tested functions read the
                // original storage at its odd offsets. The furthest read ends at 2 + 40 = 42,
                // inside the 80 bytes.
                std::vector<unsigned char> in(storage.begin() + offset, storage.begin() + offset + length);
                const unsigned char* p = storage.data() + offset;
                // The 32-bit hash takes the low half of the seed on both sides.
                EXPECT_EQ(Reference2A(in, static_cast<UInt32>(seed)), MurmurHash2A(p, length, static_cast<UInt32>(seed)))
                    << "length " << length;
                EXPECT_EQ(Reference64A(in, seed), MurmurHash64A(p, length, seed)) << "length " << length;
            }
        }
    }
}

TEST(MurmurHash, SeedAndEveryByteMatter)
{
    const char text[] = "velmo";
    EXPECT_NE(MurmurHash2A(text, 5, 0), MurmurHash2A(text, 5, 1));
    EXPECT_NE(MurmurHash64A(text, 5, 0), MurmurHash64A(text, 5, 1));
    // Five characters are one whole word and a one-byte tail in the 32-bit hash, so this drops the
    // tail and the next check changes it.
    EXPECT_NE(MurmurHash2A(text, 5, 0), MurmurHash2A(text, 4, 0));
    EXPECT_NE(MurmurHash2A("velmp", 5, 0), MurmurHash2A(text, 5, 0));
}
