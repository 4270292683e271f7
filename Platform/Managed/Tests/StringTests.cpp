/*
 * Checks managed strings: conversion between UTF-8 and UTF-16, lower-casing, splitting, trimming,
 * replacing and cutting out ranges. Most tests push a table of cases through an operation and
 * compare the UTF-16 units that come back. Text builds the input string, Parts copies a split
 * result into plain vectors and Shown prints text for a failure message. Refused arguments are
 * recognised by the full name of the managed exception, as RaisedName reports it.
 */
#include "Platform/Managed/Array.h"
#include "Platform/Managed/Class.h"
#include "Platform/Managed/Image.h"
#include "Platform/Managed/String.h"
#include "Platform/Managed/Tests/ExceptionTestSupport.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

using namespace managed;

TEST(ManagedString, RoundTripsUtf8ThroughUtf16)
{
    // The samples cover encodings of one to four bytes and end with U+FFFF, the highest code point
    // that still fits in one UTF-16 unit.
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
    // The explicit length of 3 carries the NUL into the string; a bare literal would end at it and
    // leave only the a.
    EXPECT_EQ(std::string_view("a\0b", 3), String::FromUtf8(std::string_view("a\0b", 3))->ToUtf8());
}

TEST(ManagedString, InvalidUtf8GivesAnEmptyString)
{
    // One bad sequence empties the whole result: "a\xC3" gives length 0, not the leading a. Both
    // overlong forms would decode to the slash U+002F, and the sequence starting with \xF4 to
    // U+110000.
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
    // The literal is in two pieces because b is a hex digit and would otherwise be read as part of
    // the escape \xBD.
    EXPECT_EQ(String::FromUtf16(lone)->ToUtf8(), "a\xEF\xBF\xBD" "b\xEF\xBF\xBD");
}

TEST(ManagedString, LowersByItsFixedTableAndKeepsTheOriginal)
{
    // U+0130 becomes one plain i, so the length does not change, and U+01C4 comes back as it was.
    Ref<String> mixed = String::FromUtf16(u"Path \u00C9\u0130\u0391\u0416 \u01C4 Z");
    EXPECT_EQ(mixed->ToLower()->GetChars(), u"path \u00E9i\u03B1\u0436 \u01C4 z");
    EXPECT_EQ(mixed->GetChars(), u"Path \u00C9\u0130\u0391\u0416 \u01C4 Z");
}

namespace {

using managed::testsupport::RaisedName;

Ref<String> Text(std::u16string_view chars)
{
    return String::FromUtf16(chars);
}

std::vector<std::u16string> Parts(const Ref<StringArray>& parts)
{
    std::vector<std::u16string> out;
    for (const Ref<String>& part : *parts)
        out.push_back(part->GetChars());
    return out;
}

// The brackets keep empty parts visible: an a followed by an empty part prints as [a][].
std::string Shown(const std::vector<std::u16string>& parts)
{
    std::string out;
    for (const std::u16string& part : parts)
        out += "[" + String::Utf16ToUtf8(part) + "]";
    return out;
}

} // namespace

TEST(ManagedString, SplitWithoutLimitKeepsEmptyParts)
{
    struct Case { std::u16string_view text; std::u16string_view separators; std::vector<std::u16string> parts; };
    // Each separator ends a part, so two commas in ",a," give three parts, the outer two empty.
    // The separator text is a set of single characters, which is why "=;" cuts k=v;w at both
    // places.
    const Case cases[] = {
        {u"a,b,,c", u",", {u"a", u"b", u"", u"c"}},
        {u",a,", u",", {u"", u"a", u""}},
        {u"", u",", {u""}},
        {u"abc", u",", {u"abc"}},
        {u"k=v;w", u"=;", {u"k", u"v", u"w"}},
        // No separators: white space, the wide set.
        {u"a b\tc\n", u"", {u"a", u"b", u"c", u""}},
        {u"\u3000x\u00A0y", u"", {u"", u"x", u"y"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Parts(Text(c.text)->Split(c.separators)), c.parts) << Shown({std::u16string(c.text)});
    EXPECT_EQ(Parts(Text(u"a=b")->Split(u'=')), (std::vector<std::u16string>{u"a", u"b"}));
}

TEST(ManagedString, SplitWithCountAndRemovedEmptyEntries)
{
    using O = StringSplitOptions;
    struct Case { std::u16string_view text; int32_t count; O options; std::vector<std::u16string> parts; };
    // With RemoveEmptyEntries a dropped empty part does not use up the count: ==a=b with a count
    // of 2 still gives a and b. The last part allowed takes the rest of the text, so key=a=b gives
    // key and a=b.
    const Case cases[] = {
        {u"key=a=b", 2, O::RemoveEmptyEntries, {u"key", u"a=b"}},
        {u"key=", 2, O::RemoveEmptyEntries, {u"key"}},
        {u"=value", 2, O::RemoveEmptyEntries, {u"value"}},
        {u"novalue", 2, O::RemoveEmptyEntries, {u"novalue"}},
        {u"==a=b", 2, O::RemoveEmptyEntries, {u"a", u"b"}},
        // Separators right after the first part are skipped; the rest keeps its own.
        {u"a==b=c", 2, O::RemoveEmptyEntries, {u"a", u"b=c"}},
        {u"a=b=", 2, O::RemoveEmptyEntries, {u"a", u"b="}},
        {u"===", 2, O::RemoveEmptyEntries, {}},
        {u"", 2, O::RemoveEmptyEntries, {}},
        {u"a,,b", INT32_MAX, O::RemoveEmptyEntries, {u"a", u"b"}},
        {u"a=b=c", 2, O::None, {u"a", u"b=c"}},
        {u"a=", 2, O::None, {u"a", u""}},
        {u"a=b", 0, O::None, {}},
        // A count of one answers the whole text, separators and all.
        {u"a=b", 1, O::None, {u"a=b"}},
        {u"=", 1, O::RemoveEmptyEntries, {u"="}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Parts(Text(c.text)->Split(u"=,", c.count, c.options)), c.parts)
            << Shown({std::u16string(c.text)}) << " count " << c.count;
}

TEST(ManagedString, SplitRefusesANegativeCountAndUnknownOptions)
{
    Ref<String> text = Text(u"a=b");
    EXPECT_EQ(RaisedName([&] { text->Split(u"=", -1); }), "System.ArgumentOutOfRangeException");
    // The cast makes an option value of 2, which Split must refuse although the separators and the
    // count are valid.
    EXPECT_EQ(RaisedName([&] { text->Split(u"=", 2, static_cast<StringSplitOptions>(2)); }),
              "System.ArgumentException");
}

TEST(ManagedString, TrimsWhiteSpaceOrTheGivenCharacters)
{
    struct Case { std::u16string_view text; std::u16string_view trimmed, start, end; };
    const Case cases[] = {
        {u" key = value ", u"key = value", u"key = value ", u" key = value"},
        {u"\t\r\n x\u00A0\u2028\u3000", u"x", u"x\u00A0\u2028\u3000", u"\t\r\n x"},
        {u"   ", u"", u"", u""},
        {u"", u"", u"", u""},
        // Not white space: a byte-order mark and a zero-width space stay.
        {u"\uFEFFx\u200B", u"\uFEFFx\u200B", u"\uFEFFx\u200B", u"\uFEFFx\u200B"},
    };
    for (const Case& c : cases)
    {
        Ref<String> text = Text(c.text);
        EXPECT_EQ(text->Trim()->GetChars(), c.trimmed) << Shown({std::u16string(c.text)});
        EXPECT_EQ(text->TrimStart()->GetChars(), c.start) << Shown({std::u16string(c.text)});
        EXPECT_EQ(text->TrimEnd()->GetChars(), c.end) << Shown({std::u16string(c.text)});
        EXPECT_EQ(text->GetChars(), c.text);
    }
    // Trimming stops at the first character outside the set: x and y go in front, but the trailing
    // space is not in the set, so nothing is cut at the end. An empty set falls back to white
    // space, as the last check shows.
    EXPECT_EQ(Text(u"xyaxy ")->Trim(u"xy")->GetChars(), u"axy ");
    EXPECT_EQ(Text(u"xxa")->TrimStart(u"x")->GetChars(), u"a");
    EXPECT_EQ(Text(u" a ")->Trim(u"")->GetChars(), u"a");
}

TEST(ManagedString, ReplacesEveryOccurrenceLeftToRight)
{
    struct Case { std::u16string_view text, oldValue, newValue, replaced; };
    // Matches do not overlap: in aaa the first aa becomes b, the search goes on behind it, and the
    // single a left over gives ba.
    const Case cases[] = {
        {u"one\\ntwo\\n", u"\\n", u"\n", u"one\ntwo\n"},
        {u"aaa", u"aa", u"b", u"ba"},
        {u"a", u"a", u"aa", u"aa"}, // the replacement is not searched again
        {u"abc", u"x", u"y", u"abc"},
        {u"abab", u"ab", u"", u""},
        {u"", u"x", u"y", u""},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(Text(c.text)->Replace(c.oldValue, c.newValue)->GetChars(), c.replaced)
            << Shown({std::u16string(c.text)});
        EXPECT_EQ(Text(c.text)->Replace(Text(c.oldValue), Text(c.newValue))->GetChars(), c.replaced);
    }
    // A null replacement acts as an empty one, but a null or empty search text is refused, each
    // with its own exception.
    EXPECT_EQ(Text(u"abab")->Replace(Text(u"b"), nullptr)->GetChars(), u"aa");
    EXPECT_EQ(Text(u"a.b.c")->Replace(u'.', u'/')->GetChars(), u"a/b/c");
    EXPECT_EQ(RaisedName([] { Text(u"a")->Replace(nullptr, Text(u"b")); }), "System.ArgumentNullException");
    EXPECT_EQ(RaisedName([] { Text(u"a")->Replace(Text(u""), Text(u"b")); }), "System.ArgumentException");
}

TEST(ManagedString, SubstringRaisesForARangeOutsideTheText)
{
    Ref<String> name = Text(u"icon.png");
    EXPECT_EQ(name->Substring(0, name->GetLength() - 4)->GetChars(), u"icon");
    EXPECT_EQ(name->Substring(5)->GetChars(), u"png");
    // A start equal to the length, 8 here, is still in range and gives an empty string.
    EXPECT_EQ(name->Substring(8)->GetChars(), u"");
    struct Case { int32_t start; int32_t length; };
    // 5 + 4 is 9, one past the 8 units. In {1, INT32_MAX} the sum does not fit in int32_t, so a
    // range check must not depend on adding the two in 32 bits.
    const Case bad[] = {{-1, 1}, {9, 0}, {0, -1}, {5, 4}, {INT32_MIN, 0}, {1, INT32_MAX}};
    for (const Case& c : bad)
        EXPECT_EQ(RaisedName([&] { name->Substring(c.start, c.length); }), "System.ArgumentOutOfRangeException")
            << c.start << " " << c.length;
    for (int32_t start : {-1, 9, INT32_MIN})
        EXPECT_EQ(RaisedName([&] { name->Substring(start); }), "System.ArgumentOutOfRangeException") << start;
    // A key shorter than its ending: the class library's Substring raises too.
    EXPECT_EQ(RaisedName([] { Text(u"a.p")->Substring(0, 3 - 4); }), "System.ArgumentOutOfRangeException");
}
