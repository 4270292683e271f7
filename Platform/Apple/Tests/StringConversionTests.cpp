/*
 * Checks the conversion between UTF-8 and the UTF-16 text held by apple::String, in both
 * directions. Malformed input and buffers that are too small must fail as a whole, without partial
 * text. Sizes passed to GetUTF8 include the terminator; GetMaximumUTF8Size does not.
 */
#include <gtest/gtest.h>
#include <cstring>
#include <string>
#include "Platform/Apple/StringConversion.h"

TEST(StringConversion, RoundTripsUtf8ThroughUtf16)
{
    // ASCII, two-, three- and four-byte sequences.
    const char* text = "Velmo \xC3\xA9t\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x8E\xAE";
    apple::String s;
    ASSERT_TRUE(s.AssignUTF8(text, strlen(text)));
    EXPECT_EQ(u"Velmo \u00E9t\u00E9 \u20AC \U0001F3AE", s.GetCharacters());
    // Three bytes per UTF-16 unit is the upper bound: a four-byte character takes two units, so it
    // needs only 4 of its 6.
    EXPECT_EQ(s.GetLength() * 3, s.GetMaximumUTF8Size());

    char buffer[64];
    ASSERT_TRUE(s.GetUTF8(buffer, sizeof(buffer)));
    EXPECT_STREQ(text, buffer);
}

TEST(StringConversion, MaximumSizeAlwaysFits)
{
    apple::String s(std::u16string(u"\u20AC\u20AC\U0001F3AE"));
    // Filled with 'x' so that strlen below is right only if the terminator was written.
    std::string buffer(s.GetMaximumUTF8Size() + 1, 'x');
    EXPECT_TRUE(s.GetUTF8(buffer.data(), buffer.size()));
    // 3 + 3 + 4 bytes, within the maximum of 4 units * 3 = 12.
    EXPECT_EQ(10u, strlen(buffer.c_str()));
}

TEST(StringConversion, BufferTooSmallFailsWithEmptyText)
{
    apple::String s(std::u16string(u"abcd"));
    char buffer[4] = {'x', 'x', 'x', 'x'};
    EXPECT_FALSE(s.GetUTF8(buffer, sizeof(buffer))); // needs 5 with the terminator
    EXPECT_EQ('\0', buffer[0]);
    char exact[5];
    EXPECT_TRUE(s.GetUTF8(exact, sizeof(exact)));
    EXPECT_STREQ("abcd", exact);
    EXPECT_FALSE(s.GetUTF8(nullptr, 10));
    EXPECT_FALSE(s.GetUTF8(exact, 0));
}

TEST(StringConversion, UnpairedSurrogatesDoNotConvert)
{
    char buffer[32];
    std::u16string lone = u"a";
    // A high surrogate at the end has no partner; the reversed pair below has both halves but in
    // the wrong order.
    lone.push_back(char16_t(0xD800));
    EXPECT_FALSE(apple::String(lone).GetUTF8(buffer, sizeof(buffer)));
    std::u16string reversed;
    reversed.push_back(char16_t(0xDC00));
    reversed.push_back(char16_t(0xD800));
    EXPECT_FALSE(apple::String(reversed).GetUTF8(buffer, sizeof(buffer)));
}

TEST(StringConversion, MalformedUtf8IsRefused)
{
    const char* cases[] = {
        "\x80",             // stray continuation byte
        "\xC3",             // cut short
        "\xC0\xAF",         // overlong '/'
        "\xED\xA0\x80",     // encoded surrogate
        "\xF4\x90\x80\x80", // past U+10FFFF
        "\xFF",
    };
    for (const char* bad : cases)
    {
        // Starts with text to show that a refused assignment leaves the old content in place.
        apple::String s(std::u16string(u"kept"));
        EXPECT_FALSE(s.AssignUTF8(bad, strlen(bad))) << bad;
        EXPECT_EQ(u"kept", s.GetCharacters());
    }
    apple::String empty;
    EXPECT_TRUE(empty.AssignUTF8("", 0));
    // Empty text still needs one byte for the terminator.
    char buffer[1];
    EXPECT_TRUE(empty.GetUTF8(buffer, 1));
    EXPECT_EQ('\0', buffer[0]);
}
