/*
 * Pins the text forms of identifiers and of SHA-1 digests against fixed strings, then samples
 * freshly generated identifiers for shape and uniqueness.
 */
#include <gtest/gtest.h>
#include <set>
#include <string>
#include "Runtime/Core/Utilities/GUID.h"
#include "Runtime/Core/Utilities/Sha1.h"

TEST(GUIDToString, WritesEachWordLeastSignificantDigitFirst)
{
    struct Case { VelmoGUID guid; const char* text; };
    // Each 32-bit word becomes eight digits, lowest four bits first, and the words keep their
    // order. So 0x12345678 is written as 87654321, and 0xA as a0000000, with its zeros trailing.
    const Case cases[] = {
        {{{0, 0, 0, 0}}, "00000000000000000000000000000000"},
        {{{0x12345678u, 0x9ABCDEF0u, 0x00000001u, 0xF0000000u}}, "876543210fedcba9100000000000000f"},
        {{{0xFFFFFFFFu, 0xA, 0xB0, 0xC00}}, "ffffffffa00000000b00000000c00000"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(GUIDToString(c.guid), c.text);
}

TEST(GUIDToString, NewIdentifiersAreDistinctLowerCaseHex)
{
    std::set<std::string> seen;
    for (int i = 0; i < 200; ++i)
    {
        const std::string text = GUIDToString();
        ASSERT_EQ(text.size(), 32u);
        EXPECT_EQ(text.find_first_not_of("0123456789abcdef"), std::string::npos) << text;
        EXPECT_NE(text, "00000000000000000000000000000000");
        seen.insert(text);
    }
    // A repeated identifier would collapse in the set and leave it smaller than 200.
    EXPECT_EQ(seen.size(), 200u);
    EXPECT_TRUE(VelmoGUID::CreateRandom().IsValid());
}

TEST(Sha1ToHex, MatchesKnownDigests)
{
    struct Case { std::string input; const char* digest; };
    // The row with an embedded zero byte passes its length, 3, because a std::string built from
    // the bare literal would stop after "a".
    const Case cases[] = {
        {"", "da39a3ee5e6b4b0d3255bfef95601890afd80709"},
        {"abc", "a9993e364706816aba3e25717850c26c9cd0d89d"},
        {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq", "84983e441c3bd26ebaae4aa1f95129e5e54670f1"},
        {std::string(1000000, 'a'), "34aa973cd4c4daa4f61eeb2bdbad27316534016f"},
        {std::string("a\0b", 3), "4a3dec2d1f8245280855c42db0ee4239f917fdb8"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Sha1ToHex(c.input.data(), c.input.size()), c.digest) << c.input.substr(0, 20);
    // A null pointer is accepted when the length is zero and hashes like the empty input.
    EXPECT_EQ(Sha1ToHex(nullptr, 0), "da39a3ee5e6b4b0d3255bfef95601890afd80709");
}
