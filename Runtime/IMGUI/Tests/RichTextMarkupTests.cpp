/*
 * Checks the rich text markup parser from whole texts down to its parts: complete records first,
 * then number and colour values, tag and attribute names, and the nesting check. Most tests run a
 * table of inputs against expected results, with Parse and ExpectRecords serving those that
 * compare complete records. The parsing helpers take a position by reference and move it only past
 * what they accept, so that calls can follow one another along the text. Tags that do not nest
 * leave no records at all, which is why many rows expect an empty list. The last test checks
 * general rules on a repeatable stream of assembled texts.
 */
#include <gtest/gtest.h>
#include <climits>
#include <cmath>
#include <limits>
#include <string>
#include <vector>
#include "Runtime/IMGUI/RichTextMarkup.h"

namespace
{
// The fields a case checks; quads only where given.
struct Record
{
    // Start and length cover the tag itself, brackets included, and not the text it styles. In
    // a<b>bold</b> the opening tag is at 1 with length 3 and the closing one at 8 with length 4.
    int start;
    int length;
    // One bit for each kind: 0x1 bold, 0x2 italic, 0x4 colour, 0x8 size, 0x10 material, 0x20 quad,
    // and 0x8000 on a closing record. A quad adds the bits of its attributes, so one with material
    // and size has 0x20 + 0x10 + 0x8 = 0x38.
    UInt32 flags;
    // From here on the defaults are what the parser leaves in a field that the tag does not set. A
    // closing </color> therefore expects white, not the colour it ends.
    ColorRGBA32 color = ColorRGBA32(255, 255, 255, 255);
    int size = 0;
    int material = 0;
    // In the order x, y, width, height.
    float quad[4] = {0.0f, 0.0f, 1.0f, 1.0f};
};

// The text is given as UTF-8 and converted first, so for characters beyond ASCII the positions in
// the result differ from the offsets in the literal.
std::vector<TextFormatChange> Parse(const char* text, float scale = 1.0f)
{
    std::vector<TextFormatChange> changes(3); // cleared by the parser
    ParseRichTextMarkup(UTF16String(text), scale, changes);
    return changes;
}

void ExpectRecords(const char* text, float scale, const std::vector<Record>& expected)
{
    const std::vector<TextFormatChange> changes = Parse(text, scale);
    // This guards the indexing below. Inside a helper a failed ASSERT leaves only the helper, so
    // the caller's table still goes on to its next row.
    ASSERT_EQ(changes.size(), expected.size()) << text;
    for (size_t i = 0; i < expected.size(); ++i)
    {
        const TextFormatChange& c = changes[i];
        const Record& e = expected[i];
        SCOPED_TRACE(std::string(text) + " record " + std::to_string(i));
        EXPECT_EQ(c.start, e.start);
        EXPECT_EQ(c.length, e.length);
        EXPECT_EQ(c.flags, e.flags);
        EXPECT_EQ(c.color, e.color);
        EXPECT_EQ(c.size, e.size);
        EXPECT_EQ(c.material, e.material);
        const float quad[4] = {c.quadX, c.quadY, c.quadWidth, c.quadHeight};
        for (int k = 0; k < 4; ++k)
        {
            // NaN is unequal even to itself, so EXPECT_EQ could not confirm it.
            if (std::isnan(e.quad[k]))
                EXPECT_TRUE(std::isnan(quad[k])) << k;
            else
                EXPECT_EQ(quad[k], e.quad[k]) << k;
        }
    }
}
} // namespace

TEST(RichTextMarkup, Records)
{
    const ColorRGBA32 red(255, 0, 0, 255), white(255, 255, 255, 255);
    struct Case
    {
        const char* text;
        float scale;
        std::vector<Record> records;
    };
    // The empty rows have two causes. In <bold>x</bold> no tag is recognised and all of it is
    // text, while in <b>x</b></quad> the stray close fails the nesting check and takes the valid
    // bold pair with it.
    const Case cases[] = {
        {"a<b>bold</b>", 1, {{1, 3, 0x1}, {8, 4, 0x8001}}},
        {"<B>x</B>", 1, {{0, 3, 0x1}, {4, 4, 0x8001}}},
        {"<I>x</i>", 1, {{0, 3, 0x2}, {4, 4, 0x8002}}},
        {"<color=red>x</color>", 1, {{0, 11, 0x4, red}, {12, 8, 0x8004}}},
        {"<color='red'>x</color>", 1, {{0, 13, 0x4, red}, {14, 8, 0x8004}}},
        {"<color=\"#a00\">x</color>", 1, {{0, 14, 0x4, ColorRGBA32(170, 0, 0, 255)}, {15, 8, 0x8004}}},
        {"<size=20>x</size>", 0.5f, {{0, 9, 0x8, white, 10}, {10, 7, 0x8008}}},
        {"<size=25>x</size>", 0.5f, {{0, 9, 0x8, white, 13}, {10, 7, 0x8008}}}, // floor(12.5 + 0.5)
        {"<size=abc>x</size>", 1, {{0, 10, 0x8, white, 0}, {11, 7, 0x8008}}},   // no digits: 0
        {"<material=3>x</material>", 1, {{0, 12, 0x10, white, 0, 3}, {13, 11, 0x8010}}},
        {"<b><i>x</i></b>", 1, {{0, 3, 0x1}, {3, 3, 0x2}, {7, 4, 0x8002}, {11, 4, 0x8001}}},
        // A quad closes itself: a zero-length copy at the same start; its size is never scaled.
        {"<quad material=1 size=30 x=0.5 y=0 width=0.5 height=1>", 0.5f,
         {{0, 54, 0x38, white, 30, 1, {0.5f, 0, 0.5f, 1}}, {0, 0, 0x8038, white, 30, 1, {0.5f, 0, 0.5f, 1}}}},
        {"a<quad color=#00ff0080 width=2>b", 1,
         {{1, 30, 0x24, ColorRGBA32(0, 255, 0, 128), 0, 0, {0, 0, 2, 1}},
          {1, 0, 0x8024, ColorRGBA32(0, 255, 0, 128), 0, 0, {0, 0, 2, 1}}}},
        {"<QUAD X=0.25>", 1, {{0, 13, 0x20, white, 0, 0, {0.25f, 0, 1, 1}}, {0, 0, 0x8020, white, 0, 0, {0.25f, 0, 1, 1}}}},
        // The layout's zero-size quad and non-finite values pass through as read.
        {"<quad width=0 height=0>", 1, {{0, 23, 0x20, white, 0, 0, {0, 0, 0, 0}}, {0, 0, 0x8020, white, 0, 0, {0, 0, 0, 0}}}},
        {"<quad x=nan y=-inf width=1e39 height=zz>", 1,
         {{0, 40, 0x20, white, 0, 0, {NAN, -INFINITY, INFINITY, 1}},
          {0, 0, 0x8020, white, 0, 0, {NAN, -INFINITY, INFINITY, 1}}}},
        // Reaching the end without '>': the length runs one unit past the text.
        {"<quad width=2", 1, {{0, 14, 0x20, white, 0, 0, {0, 0, 2, 1}}, {0, 0, 0x8020, white, 0, 0, {0, 0, 2, 1}}}},
        {"</color=red>", 1, {}},
        {"<bold>x</bold>", 1, {}},
        {"<b>x", 1, {}},
        {"x</b>", 1, {}},
        {"<b><i>x</b></i>", 1, {}},
        {"<b>x</b><x>", 1, {}},
        {"<b>x</b></quad>", 1, {}},
        {"<quad></quad>", 1, {}},
        {"<width=3>", 1, {}},
        {"<b", 1, {}},
        {"<", 1, {}},
        {"<>", 1, {}},
        {"", 1, {}},
        {"< b>x</b>", 1, {}},   // the blank before the name leaves the first tag text: a lone close
        {"<b x>y</b>", 1, {}},  // a blank accepts only quad
    };
    for (const Case& c : cases)
        ExpectRecords(c.text, c.scale, c.records);
}

TEST(RichTextMarkup, IntegersSaturateAsTheCLibraryConversion)
{
    struct Case
    {
        const char* text;
        float scale;
        int size;
        int material;
    };
    // Too large a value must stop at the limit and not wrap: 4294967296 is 2 to the power 32,
    // which cut to 32 bits would give 0 and not INT_MAX.
    const Case cases[] = {
        {"<size=99999999999>x</size>", 1, INT_MAX, 0},
        {"<size=-99999999999>x</size>", 1, INT_MIN, 0},
        {"<size=2147483647>x</size>", 4, INT_MAX, 0},    // the scaled value saturates too
        {"<size=20>x</size>", NAN, 0, 0},               // NaN converts to 0
        {"<size= -12x>x</size>", 1, -12, 0},            // leading blanks, sign, stops at a non-digit
        {"<material=4294967296>x</material>", 1, 0, INT_MAX},
        {"<quad size=-99999999999 material=99999999999>", 1, INT_MIN, INT_MAX},
    };
    for (const Case& c : cases)
    {
        const std::vector<TextFormatChange> changes = Parse(c.text, c.scale);
        // A size or material tag gives an opening and a closing record, and a quad gives its own
        // pair. The values are checked on the opening one.
        ASSERT_EQ(changes.size(), 2u) << c.text;
        EXPECT_EQ(changes[0].size, c.size) << c.text;
        EXPECT_EQ(changes[0].material, c.material) << c.text;
    }
}

TEST(RichTextMarkup, ColorValues)
{
    struct Case
    {
        const char* value;
        ColorRGBA32 color;
    };
    // With the '#' counted, lengths 4, 5, 7 and 9 are accepted. The short forms double each digit,
    // so a becomes aa = 170 and 8 becomes 88 = 136, and alpha is 255 where it is not given. Names
    // ignore case but must match whole, so a trailing blank makes one unknown. Everything unknown
    // comes out as opaque white.
    const Case cases[] = {
        {"#a00", {170, 0, 0, 255}},
        {"#a008", {170, 0, 0, 136}},
        {"#ff000080", {255, 0, 0, 128}},
        {"#12AbCd", {0x12, 0xAB, 0xCD, 255}},
        {"#12345", {255, 255, 255, 255}},  // 6 characters
        {"#1234567", {255, 255, 255, 255}},
        {"#", {255, 255, 255, 255}},
        {"#gg0000", {255, 255, 255, 255}}, // not hex: unknown
        {"Navy", {0, 0, 128, 255}},
        {"DARKBLUE", {0, 0, 160, 255}},
        {"nosuch", {255, 255, 255, 255}},
        {"", {255, 255, 255, 255}},
        {"red ", {255, 255, 255, 255}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ParseColorValue(c.value), c.color) << c.value;

    // Some names share a colour, as cyan and aqua or fuchsia and magenta do, while lime is the
    // full green and green the half one. The white row cannot tell a known name from an unknown
    // one, because both give white.
    const std::pair<const char*, ColorRGBA32> names[] = {
        {"red", {255, 0, 0, 255}},       {"cyan", {0, 255, 255, 255}},      {"blue", {0, 0, 255, 255}},
        {"darkblue", {0, 0, 160, 255}},  {"lightblue", {173, 216, 230, 255}}, {"purple", {128, 0, 128, 255}},
        {"yellow", {255, 255, 0, 255}},  {"lime", {0, 255, 0, 255}},        {"fuchsia", {255, 0, 255, 255}},
        {"white", {255, 255, 255, 255}}, {"silver", {192, 192, 192, 255}},  {"grey", {128, 128, 128, 255}},
        {"black", {0, 0, 0, 255}},       {"orange", {255, 165, 0, 255}},    {"brown", {165, 42, 42, 255}},
        {"maroon", {128, 0, 0, 255}},    {"green", {0, 128, 0, 255}},       {"olive", {128, 128, 0, 255}},
        {"navy", {0, 0, 128, 255}},      {"teal", {0, 128, 128, 255}},      {"aqua", {0, 255, 255, 255}},
        {"magenta", {255, 0, 255, 255}},
    };
    for (const auto& [name, color] : names)
        EXPECT_EQ(ParseColorValue(name), color) << name;
}

TEST(RichTextMarkup, TagNames)
{
    struct Case
    {
        const char* text;
        // The index where the '<' is expected.
        int position;
        int tag;
        bool closing;
        // A match stops on the unit that ended the name and does not consume it. In x<Color=red>
        // the name fills 2 to 6, so the position becomes 7, the '='.
        int end; // position after a match
    };
    const Case cases[] = {
        {"<b>", 0, kRichTextTagBold, false, 2},
        {"</b>", 0, kRichTextTagBold, true, 3},
        {"x<Color=red>", 1, kRichTextTagColor, false, 7},
        {"</color=red>", 0, kRichTextTagNone, false, 0},
        {"<quad x=1>", 0, kRichTextTagQuad, false, 5},
        {"</quad >", 0, kRichTextTagQuad, true, 6},
        {"<size >", 0, kRichTextTagNone, false, 0},
        {"<height>", 0, kRichTextTagHeight, false, 7},
        {"<b", 0, kRichTextTagNone, false, 0},  // nothing after the name
        {"<", 0, kRichTextTagNone, false, 0},   // '<' the last unit
        {"b>", 0, kRichTextTagNone, false, 0},
        {"<b>", 5, kRichTextTagNone, false, 5}, // past the end
    };
    for (const Case& c : cases)
    {
        const UTF16String text(c.text);
        int position = c.position;
        // Starting from true shows that the function writes false itself, even when it finds no
        // tag.
        bool closing = true;
        EXPECT_EQ(ParseTagName(text, position, closing), c.tag) << c.text;
        EXPECT_EQ(closing, c.closing) << c.text;
        // Without a match the position must stay put, so the caller can go on from the same place.
        EXPECT_EQ(position, c.tag == kRichTextTagNone ? c.position : c.end) << c.text;
    }
}

TEST(RichTextMarkup, AttributeNamesAndValues)
{
    const UTF16String text("width=2 Y=0.5 quad size");
    int position = 0;
    EXPECT_EQ(ParseAttributeName(text, position), kRichTextTagWidth);
    EXPECT_EQ(position, 5);
    // With stopAtBlank the value ends at the blank and the position stays on it: '=' is at 5, the
    // digit at 6, the blank at 7.
    EXPECT_EQ(ReadTagValue(text, position, true), "2");
    EXPECT_EQ(position, 7);
    // A blank is not skipped here, so the caller has to step over it before the next name, as the
    // test does by setting 8.
    EXPECT_EQ(ParseAttributeName(text, position), kRichTextTagNone);
    EXPECT_EQ(position, 7);
    position = 8;
    EXPECT_EQ(ParseAttributeName(text, position), kRichTextTagY);
    EXPECT_EQ(ReadTagValue(text, position, false), "0.5 quad size"); // blanks kept, up to the end
    EXPECT_EQ(position, text.length);
    position = 14;
    EXPECT_EQ(ParseAttributeName(text, position), kRichTextTagNone); // no '=' after the name

    struct Case
    {
        const char* text;
        bool stopAtBlank;
        std::string value;
        // The end is the index of the '>' or blank that stopped the value, or the text's length
        // when neither comes, as in ="a b" with 6.
        int end;
    };
    // Quotes come off only as a matching pair around something: 'red' loses them, while '' and a
    // value with two different quotes keep theirs. A blank ends the value only when stopAtBlank is
    // set.
    const Case cases[] = {
        {"=red>", false, "red", 4},
        {"='red'>", false, "red", 6},
        {"=\"a b\"", false, "a b", 6},
        {"=''>", false, "''", 3},   // two characters keep their quotes
        {"='x\">", false, "'x\"", 4},
        {"=a b>", true, "a", 2},
        {"=a b>", false, "a b", 4},
        {"x=1", false, "", 0},     // no '=' here: nothing read
    };
    for (const Case& c : cases)
    {
        const UTF16String value(c.text);
        int at = 0;
        EXPECT_EQ(ReadTagValue(value, at, c.stopAtBlank), c.value) << c.text;
        EXPECT_EQ(at, c.end) << c.text;
    }

    // Units above a byte are narrowed: U+0172 reads as 'r' (0x72).
    const UInt16 wide[] = {'=', 0x0172, 'e', 'd'};
    UTF16String widened;
    // The array has no terminator, so its length is passed along.
    widened.Borrow(wide, 4);
    int at = 0;
    EXPECT_EQ(ReadTagValue(widened, at, false), "red");
}

TEST(RichTextMarkup, NestingCheck)
{
    struct Case
    {
        std::vector<UInt32> flags;
        bool valid;
    };
    // A closing entry must equal the innermost open one plus 0x8000. With 0x1, 0x2, 0x8001 the
    // close meets 0x2 first and fails, although 0x1 is open further out. An entry left open at the
    // end fails too.
    const Case cases[] = {
        {{0x1, 0x8001}, true},
        {{0x24, 0x8024}, true},
        {{0x1, 0x2, 0x8002, 0x8001}, true},
        {{0x1, 0x2, 0x8001, 0x8002}, false},
        {{0x24, 0x8020}, false}, // the attributes are part of the match
        {{0x8000}, false},
        {{0x1}, false},
        {{}, true},
    };
    for (const Case& c : cases)
    {
        // The check is driven by the flags alone, so the other fields keep their defaults.
        std::vector<TextFormatChange> changes(c.flags.size());
        for (size_t i = 0; i < c.flags.size(); ++i)
            changes[i].flags = c.flags[i];
        EXPECT_EQ(ValidateTagNesting(changes), c.valid);
        // The function changes its argument: a failed check empties the list, a passed one leaves
        // every record in place.
        EXPECT_EQ(changes.size(), c.valid ? c.flags.size() : 0u);
    }
}

TEST(RichTextMarkup, WideTextKeepsUnitPositions)
{
    // The positions count UTF-16 units: the surrogate pair before the tag takes two.
    const std::vector<TextFormatChange> changes = Parse("\xF0\x9F\x98\x80<i>\xC3\xA9</i>");
    ASSERT_EQ(changes.size(), 2u);
    // The pair fills units 0 and 1, the tag 2 to 4 and the accented letter 5, so the close is at
    // 6. Counted in UTF-8 bytes the two tags would be at 4 and 9.
    EXPECT_EQ(changes[0].start, 2);
    EXPECT_EQ(changes[1].start, 6);
}

TEST(RichTextMarkup, ArbitraryFragmentsStayInsideTheText)
{
    // Texts pieced from tag fragments (a fixed sequence): every record lies in
    // the text (a tag cut off by the end reaches one unit past it), records
    // come in text order and what is kept nests.
    const char* const fragments[] = {"<", ">", "/", "b", "i", "quad", " ", "=", "'", "\"", "color", "size",
                                     "material", "x", "width", "#f", "1", "-", "e9", "\xC3\xA9", "\xF0\x9F\x98\x80"};
    const size_t fragmentCount = sizeof(fragments) / sizeof(fragments[0]);
    UInt32 state = 12345;
    auto next = [&state]() {
        // A linear congruential step that relies on unsigned wraparound. The result is taken from
        // the upper half because the low bits of such a generator repeat after short periods. The
        // fixed start value makes each run build the same texts.
        state = state * 1103515245u + 12345u;
        return state >> 16;
    };
    size_t kept = 0;
    for (int round = 0; round < 3000; ++round)
    {
        std::string utf8;
        // Zero to 15 pieces, so the empty text is covered as well.
        const UInt32 pieces = next() % 16;
        for (UInt32 p = 0; p < pieces; ++p)
            utf8 += fragments[next() % fragmentCount];
        const UTF16String text(utf8.c_str());
        std::vector<TextFormatChange> changes;
        ParseRichTextMarkup(text, 1.0f, changes);
        int previousStart = 0;
        for (const TextFormatChange& c : changes)
        {
            // Equal starts are allowed because a quad's closing record has the same start as its
            // opening one.
            ASSERT_GE(c.start, previousStart) << utf8;
            ASSERT_LT(c.start, text.length) << utf8;
            ASSERT_GE(c.length, 0) << utf8;
            // The extra unit is for a quad cut off by the end: "<quad width=2" has 13 units but
            // its record has length 14.
            ASSERT_LE(c.start + c.length, text.length + 1) << utf8;
            previousStart = c.start;
        }
        // The check needs a list it may empty, and the original's size is still added to the total
        // below.
        std::vector<TextFormatChange> copy = changes;
        EXPECT_TRUE(ValidateTagNesting(copy)) << utf8;
        kept += changes.size();
    }
    // Without this, a parser that returned nothing would pass the whole loop, since an empty list
    // satisfies each check in it.
    EXPECT_GT(kept, 0u); // some of them are markup
}
