// The codec over the edge cases, under each policy: what a well-formed text
// decodes to, and what each kind of ill-formed sequence does (how many U+FFFD
// it becomes, whether a cut at the end is forgiven).
#include "Platform/Text/Utf.h"
#include <gtest/gtest.h>
#include <string>

namespace
{
struct Utf8Case
{
    const char* name;
    std::string bytes;
    bool refuseOk;              // Malformed::Refuse succeeds
    bool stopAtCutOk;           // Malformed::RefuseStopAtCut succeeds...
    std::u16string stopAtCut;   // ...with these units
    std::u16string replaced;    // Malformed::Replace
};

const Utf8Case kUtf8Cases[] = {
    {"ascii", "Ab", true, true, u"Ab", u"Ab"},
    {"two bytes", "\xC3\xA9", true, true, u"\u00E9", u"\u00E9"},
    {"three bytes", "\xE2\x82\xAC", true, true, u"\u20AC", u"\u20AC"},
    {"four bytes", "\xF0\x9F\x98\x80", true, true, u"\U0001F600", u"\U0001F600"},
    {"largest", "\xF4\x8F\xBF\xBF", true, true, u"\U0010FFFF", u"\U0010FFFF"},
    {"byte-order mark", "\xEF\xBB\xBF" "a", true, true, u"\uFEFFa", u"\uFEFFa"},
    {"empty", "", true, true, u"", u""},
    // A byte that starts no sequence is one replacement each.
    {"overlong two bytes", "\xC0\x80", false, false, u"", u"\uFFFD\uFFFD"},
    {"lead F5", "\xF5\x80\x80\x80", false, false, u"", u"\uFFFD\uFFFD\uFFFD\uFFFD"},
    {"lead FF", "\xFF", false, false, u"", u"\uFFFD"},
    {"lone continuation", "a\x80", false, false, u"", u"a\uFFFD"},
    // An overlong form, a surrogate or a value too large is one replacement.
    {"overlong three bytes", "\xE0\x80\x80", false, false, u"", u"\uFFFD"},
    {"overlong four bytes", "\xF0\x80\x80\x80", false, false, u"", u"\uFFFD"},
    {"surrogate", "\xED\xA0\x80", false, false, u"", u"\uFFFD"},
    {"past U+10FFFF", "\xF4\x90\x80\x80", false, false, u"", u"\uFFFD"},
    // A missing continuation: one replacement, and the breaking byte is read anew.
    {"missing continuation", "a\xC3" "b", false, false, u"", u"a\uFFFDb"},
    {"broken after two of three", "\xE2\x82x", false, false, u"", u"\uFFFDx"},
    {"lead before a lead", "\xE2\xC3\xA9", false, false, u"", u"\uFFFD\u00E9"},
    // Cut off by the end: forgiven only while what came was well-formed.
    {"cut after two of three", "a\xE2\x82", false, true, u"a", u"a\uFFFD"},
    {"cut after the lead", "\xE2", false, true, u"", u"\uFFFD"},
    {"cut after three of four", "\xF0\x9F\x98", false, true, u"", u"\uFFFD"},
    {"cut overlong", "a\xE0\x80", false, false, u"", u"a\uFFFD"},
    {"cut surrogate", "\xED\xA0", false, false, u"", u"\uFFFD"},
    {"cut past U+10FFFF", "\xF4\x90\x80", false, false, u"", u"\uFFFD"},
};

std::u16string Decode(const std::string& bytes, utf::Malformed malformed, bool& ok)
{
    std::u16string units;
    ok = utf::Utf8ToUtf16(bytes, malformed, [&](char16_t unit) { units.push_back(unit); });
    return units;
}

TEST(Utf, Utf8ToUtf16UnderEachPolicy)
{
    for (const Utf8Case& c : kUtf8Cases)
    {
        SCOPED_TRACE(c.name);
        bool ok = false;
        const std::u16string refused = Decode(c.bytes, utf::Malformed::Refuse, ok);
        EXPECT_EQ(ok, c.refuseOk);
        if (c.refuseOk)
            EXPECT_EQ(refused, c.replaced);
        EXPECT_EQ(utf::IsValidUtf8(c.bytes), c.refuseOk);

        const std::u16string stopped = Decode(c.bytes, utf::Malformed::RefuseStopAtCut, ok);
        EXPECT_EQ(ok, c.stopAtCutOk);
        if (c.stopAtCutOk)
            EXPECT_EQ(stopped, c.stopAtCut);

        EXPECT_EQ(Decode(c.bytes, utf::Malformed::Replace, ok), c.replaced);
        EXPECT_TRUE(ok);
    }
}

struct Utf16Case
{
    const char* name;
    std::u16string units;
    bool refuseOk;       // Malformed::Refuse succeeds (with the same bytes)
    std::string replaced; // Malformed::Replace
};

const Utf16Case kUtf16Cases[] = {
    {"one to three bytes", u"A\u00E9\u20AC", true, "A\xC3\xA9\xE2\x82\xAC"},
    {"pair", u"\U0001F600", true, "\xF0\x9F\x98\x80"},
    {"byte-order mark", u"\uFEFF", true, "\xEF\xBB\xBF"},
    {"last before the surrogates and after", u"\uD7FF\uE000", true, "\xED\x9F\xBF\xEE\x80\x80"},
    {"empty", u"", true, ""},
    {"lead at the end", u"a\xD800", false, "a\xEF\xBF\xBD"},
    {"lead before another unit", u"\xD800" "b", false, "\xEF\xBF\xBD" "b"},
    {"lone trail", u"\xDC00", false, "\xEF\xBF\xBD"},
    {"pair reversed", u"\xDC00\xD800", false, "\xEF\xBF\xBD\xEF\xBF\xBD"},
};

std::string Encode(const std::u16string& units, utf::Malformed malformed, bool& ok)
{
    std::string bytes;
    ok = utf::Utf16ToUtf8(units, malformed, [&](char byte) { bytes.push_back(byte); });
    return bytes;
}

TEST(Utf, Utf16ToUtf8UnderEachPolicy)
{
    for (const Utf16Case& c : kUtf16Cases)
    {
        SCOPED_TRACE(c.name);
        bool ok = false;
        const std::string refused = Encode(c.units, utf::Malformed::Refuse, ok);
        EXPECT_EQ(ok, c.refuseOk);
        if (c.refuseOk)
            EXPECT_EQ(refused, c.replaced);
        EXPECT_EQ(Encode(c.units, utf::Malformed::Replace, ok), c.replaced);
        EXPECT_TRUE(ok);
    }
}

// The byte counts the bounded writers reserve by: every length's last and first value.
TEST(Utf, Utf8LengthMatchesWhatIsWritten)
{
    for (char32_t code : {0x0u, 0x7Fu, 0x80u, 0x7FFu, 0x800u, 0xFFFFu, 0x10000u, 0x10FFFFu})
    {
        size_t written = 0;
        utf::WriteUtf8(code, [&](char) { ++written; });
        EXPECT_EQ(utf::Utf8Length(code), written) << std::hex << uint32_t(code);
    }
}
} // namespace
