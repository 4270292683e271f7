#include "Platform/Managed/Class.h"
#include "Platform/Managed/Image.h"
#include "Platform/Managed/String.h"

#include <gtest/gtest.h>

using namespace managed;

TEST(ManagedString, RoundTripsUtf8ThroughUtf16)
{
    const char* texts[] = {"", "abc", "gr\xC3\xBC\xC3\x9F", "\xE2\x82\xAC 5", "\xF0\x9F\x98\x80!", "\xEF\xBF\xBF"};
    for (const char* text : texts)
    {
        Ref<String> s = String::FromUtf8(text);
        EXPECT_EQ(s->ToUtf8(), text);
    }
    Ref<String> emoji = String::FromUtf8("\xF0\x9F\x98\x80");
    EXPECT_EQ(emoji->GetChars(), u"\U0001F600");
    EXPECT_EQ(emoji->GetLength(), 2u); // a surrogate pair
    EXPECT_EQ(String::FromUtf8("\xC3\xA9")->GetChars(), u"\u00E9");
    EXPECT_EQ(emoji->GetClass(), Image::Find("mscorlib")->FindClass("System", "String"));
    EXPECT_EQ(ClassOf<Ref<String>>(), emoji->GetClass());
    EXPECT_EQ(std::string_view("a\0b", 3), String::FromUtf8(std::string_view("a\0b", 3))->ToUtf8());
}

TEST(ManagedString, InvalidUtf8GivesAnEmptyString)
{
    const char* bad[] = {
        "\x80",             // lone continuation byte
        "a\xC3",            // truncated sequence
        "\xC3(",            // bad continuation
        "\xC0\xAF",         // overlong
        "\xE0\x80\xAF",     // overlong
        "\xED\xA0\x80",     // encoded surrogate
        "\xF4\x90\x80\x80", // past U+10FFFF
        "\xFF",
    };
    for (const char* text : bad)
        EXPECT_EQ(String::FromUtf8(text)->GetLength(), 0u) << text;
}

TEST(ManagedString, UnpairedSurrogateBecomesReplacementCharacter)
{
    const char16_t lone[] = {u'a', 0xD800, u'b', 0xDC00, 0};
    EXPECT_EQ(String::FromUtf16(lone)->ToUtf8(), "a\xEF\xBF\xBD" "b\xEF\xBF\xBD");
}

TEST(ManagedString, LowersByItsFixedTableAndKeepsTheOriginal)
{
    Ref<String> mixed = String::FromUtf16(u"Path \u00C9\u0130\u0391\u0416 \u01C4 Z");
    EXPECT_EQ(mixed->ToLower()->GetChars(), u"path \u00E9i\u03B1\u0436 \u01C4 z");
    EXPECT_EQ(mixed->GetChars(), u"Path \u00C9\u0130\u0391\u0416 \u01C4 Z");
}
