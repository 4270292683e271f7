/*
 * Checks the text, colour, angle, clock and rectangle helpers of the sprite kit against fixed
 * inputs and expected results. Most tests walk a table of cases and attach the input to the
 * failure message, so a failing row can be told from the others. The colour-code tests carry one
 * stack through several calls in a row, so their order matters. Calls expected to raise go through
 * RaisedClass, where a null result means that nothing was raised.
 */
#include "Game/Tests/SpritesTestSupport.h"

#include "Game/Sprites/Kit/SpriteTools.h"

#include "Platform/Managed/Exception.h"
#include "Platform/Managed/String.h"

#include <cmath>
#include <limits>
#include <string>

namespace {

using Game::SpriteMath;
using Game::SpriteTools;
using Game::Tests::RaisedClass;
using Game::Tests::SpritesTest;
using managed::Ref;
using managed::String;
using VelmoEngine::Color;
using VelmoEngine::Rect;
using VelmoEngine::Vector2;
using VelmoEngine::Vector3;

Ref<String> ToolsText(const char16_t* text) { return String::FromUtf16(text); }

// The first colour lands at index 0, the base, and the last one on top. An empty list gives a
// stack that exists but holds nothing, which is a different case from passing nullptr.
Ref<SpriteTools::ColorList> ToolsStack(std::initializer_list<Color> colors)
{
    Ref<SpriteTools::ColorList> stack = managed::New<SpriteTools::ColorList>();
    for (const Color& c : colors)
        stack->Add(c);
    return stack;
}

// Non-fatal checks, so one failure reports all the channels that differ. The comparison allows for
// float rounding, and the label tells which case failed.
void ToolsExpectColor(const Color& got, const Color& want, const std::string& where)
{
    EXPECT_FLOAT_EQ(got.r, want.r) << where;
    EXPECT_FLOAT_EQ(got.g, want.g) << where;
    EXPECT_FLOAT_EQ(got.b, want.b) << where;
    EXPECT_FLOAT_EQ(got.a, want.a) << where;
}

void ToolsExpectRect(const Rect& got, const Rect& want, const std::string& where)
{
    EXPECT_FLOAT_EQ(got.x, want.x) << where;
    EXPECT_FLOAT_EQ(got.y, want.y) << where;
    EXPECT_FLOAT_EQ(got.width, want.width) << where;
    EXPECT_FLOAT_EQ(got.height, want.height) << where;
}

TEST_F(SpritesTest, StripColorCodesRemovesWellFormedCodesOnly)
{
    struct Case
    {
        const char16_t* text;
        const char16_t* want;
    };
    // A code is either "[-]" or eight characters with brackets at both ends. In the last escape
    // row the line break becomes the eighth character, where the closing bracket would have to be,
    // so the brackets stay in the text.
    const Case cases[] = {
        {u"[FF0000]red[-]", u"red"},
        {u"a[b", u"a[b"},
        {u"[FF0000][00FF00]x", u"x"},  // a code right after another goes too
        {u"[-][-]x[-]", u"x"},
        {u"x[", u"x["},                  // too short for any code
        {u"x[-", u"x[-"},
        {u"[12345]x", u"[12345]x"},      // seven characters: no code
        {u"[zzzzzz]x", u"x"},            // the digits are not checked
        {u"[-x]", u"[-x]"},
        {u"a\\nb", u"a\nb"},             // the line-break escape
        {u"[FF0000\\n]", u"[FF0000\n]"}, // the escape shortens the text before codes are looked for
        {u"", u""},
    };
    for (const Case& c : cases)
    {
        const Ref<String> got = SpriteTools::StripColorCodes(ToolsText(c.text));
        // Fatal, because the next line dereferences the result.
        ASSERT_TRUE(got);
        EXPECT_EQ(got->GetChars(), std::u16string(c.want)) << String::Utf16ToUtf8(c.text);
    }
    // Null gives null, while the empty text in the table gives an empty string.
    EXPECT_FALSE(SpriteTools::StripColorCodes(nullptr).Get());
}

TEST_F(SpritesTest, ParseColorCodePushesAndPopsAboveTheBaseColour)
{
    const Color white = Color::get_white();
    const Color halfWhite(1.0f, 1.0f, 1.0f, 0.5f);
    // A base alpha other than 1 makes the inheritance visible: the code carries only red, green
    // and blue, so the pushed colour can get 0.5 only from the stack's top.
    Ref<SpriteTools::ColorList> stack = ToolsStack({halfWhite});
    const Ref<String> text = ToolsText(u"[FF0000][-][-]");

    // The result is the length of the code at the index: "[FF0000]" takes 8 characters, so the
    // next code starts at 8, and "[-]" takes 3, so the last one starts at 11.
    EXPECT_EQ(SpriteTools::ParseColorCode(text, 0, stack), 8);
    ASSERT_EQ(stack->GetCount(), 2);
    ToolsExpectColor((*stack)[1], Color(1.0f, 0.0f, 0.0f, 0.5f), "pushed with the top's alpha");
    EXPECT_EQ(SpriteTools::ParseColorCode(text, 8, stack), 3);
    EXPECT_EQ(stack->GetCount(), 1);
    EXPECT_EQ(SpriteTools::ParseColorCode(text, 11, stack), 3);  // the base colour stays
    // The second "[-]" is still reported as 3 characters long although nothing was popped, so it
    // counts as a code in the text either way.
    ASSERT_EQ(stack->GetCount(), 1);
    ToolsExpectColor((*stack)[0], halfWhite, "base");

    // Without a stack the lengths are the same.
    EXPECT_EQ(SpriteTools::ParseColorCode(text, 0, nullptr), 8);
    EXPECT_EQ(SpriteTools::ParseColorCode(text, 8, nullptr), 3);

    // Onto an empty stack: opaque.
    Ref<SpriteTools::ColorList> empty = ToolsStack({});
    // With no top colour to take an alpha from, the pushed colour gets alpha 1.
    EXPECT_EQ(SpriteTools::ParseColorCode(ToolsText(u"[00FF00]"), 0, empty), 8);
    ASSERT_EQ(empty->GetCount(), 1);
    ToolsExpectColor((*empty)[0], Color::get_green(), "empty stack");
    (void)white;
}

TEST_F(SpritesTest, ParseColorCodeLengths)
{
    struct Case
    {
        const char16_t* text;
        int32_t index;
        int32_t want;
    };
    // Zero means that there is no code at the index. In the last row index -1 puts the '-' at
    // position 0 and the ']' at position 1, so both reads fall inside the text and the result is
    // 3.
    const Case cases[] = {
        {u"ab[", 2, 0},        // '[' last
        {u"a[-", 1, 0},        // two before the end: 0 whatever follows
        {u"a[-]", 1, 3},
        {u"[-x", 0, 0},
        {u"[ABCDEF]", 0, 8},
        {u"[ABCDEF", 0, 0},    // no closing bracket in reach
        {u"[ABCDE]]", 0, 8},   // only the eighth character is looked at
        {u"[ABC]", 0, 0},
        {u"x[-]", 0, 0},       // the character at index is not looked at: the '-' must be at index + 1
        {u"-]", -1, 3},        // nor is the position before the text
    };
    for (const Case& c : cases)
        EXPECT_EQ(SpriteTools::ParseColorCode(ToolsText(c.text), c.index, nullptr), c.want)
            << String::Utf16ToUtf8(c.text) << " at " << c.index;
    // Only the raise itself is checked here, not the class of the exception.
    EXPECT_NE(RaisedClass([] { SpriteTools::ParseColorCode(nullptr, 0, nullptr); }), nullptr);
    // Reads before the text raise as the indexer does.
    EXPECT_NE(RaisedClass([] { SpriteTools::ParseColorCode(ToolsText(u"abcdefgh"), -5, nullptr); }), nullptr);
}

TEST_F(SpritesTest, ParseHexColorTable)
{
    struct Case
    {
        const char16_t* text;
        int32_t offset;
        Color want;
    };
    // The scale from a byte to a colour channel: 255 * k rounds to 1.0f. The expected values are
    // multiplied in double and narrowed to float once, at the end.
    const float k = 0.003921568859368563f;
    // Two digits make one channel, the high digit first: "80" is 8 * 16 + 0 = 128. The offset of 1
    // skips the 'x', and upper and lower case digits may be mixed.
    const Case cases[] = {
        {u"FF0000", 0, Color(1.0f, 0.0f, 0.0f)},
        {u"GG0000", 0, Color(1.0f, 0.0f, 0.0f)},  // G counts as 15
        {u"x00ff80", 1, Color(0.0f, 1.0f, static_cast<float>(128 * static_cast<double>(k)))},
        {u"0a0B0c", 0, Color(static_cast<float>(10 * static_cast<double>(k)),
                             static_cast<float>(11 * static_cast<double>(k)),
                             static_cast<float>(12 * static_cast<double>(k)))},
    };
    for (const Case& c : cases)
    {
        const Color got = SpriteTools::ParseHexColor(ToolsText(c.text), c.offset);
        ToolsExpectColor(got, c.want, String::Utf16ToUtf8(c.text));
        // Six digits hold no alpha, so it must be exactly 1, without the tolerance of the check
        // above.
        EXPECT_EQ(got.a, 1.0f);
    }
    // Six digits are needed from the offset on, so a text of four raises instead of giving a
    // partial colour.
    EXPECT_NE(RaisedClass([] { SpriteTools::ParseHexColor(ToolsText(u"FF00"), 0); }), nullptr);
    // Offsets near the int range raise rather than overflow.
    EXPECT_NE(RaisedClass([] { SpriteTools::ParseHexColor(ToolsText(u"FF0000"), 2147483647); }), nullptr);
    // The lowest int is written as a subtraction because 2147483648 does not fit an int literal.
    EXPECT_NE(RaisedClass([] { SpriteTools::ParseHexColor(ToolsText(u"FF0000"), -2147483647 - 1); }), nullptr);
    // Unlike ParseHexColor, an index past the end is not an error here: it means no code and gives
    // 0.
    EXPECT_EQ(SpriteTools::ParseColorCode(ToolsText(u"[-]"), 2147483647, nullptr), 0);
}

TEST_F(SpritesTest, HexDigitValueTable)
{
    // Besides the digits themselves, the table holds the characters next to the valid ranges: '/'
    // and ':' around 0 to 9, '@' before 'A', '`' before 'a', and 'G' and 'g' after the last
    // letters. Anything that is not a digit counts as 15.
    const std::pair<char16_t, int32_t> cases[] = {{u'0', 0}, {u'9', 9}, {u'A', 10}, {u'F', 15}, {u'a', 10},
                                                  {u'f', 15}, {u'g', 15}, {u'z', 15}, {u'G', 15}, {u' ', 15},
                                                  {u'\0', 15}, {u'/', 15}, {u':', 15}, {u'@', 15}, {u'`', 15}};
    for (const auto& [c, want] : cases)
        EXPECT_EQ(SpriteMath::HexDigitValue(c), want) << static_cast<int>(c);
}

TEST_F(SpritesTest, AngleDirectionAndSignedAngle)
{
    // With the z axis as up, a counterclockwise turn is positive: (1, 0, 0) to (0, 1, 0) has a
    // cross product along +z and gives 1, the opposite turn gives -1, and parallel vectors give 0.
    const Vector3 up(0.0f, 0.0f, 1.0f);
    EXPECT_EQ(SpriteTools::AngleDirection(Vector3(1, 0, 0), Vector3(0, 1, 0), up), 1.0f);
    EXPECT_EQ(SpriteTools::AngleDirection(Vector3(1, 0, 0), Vector3(0, -1, 0), up), -1.0f);
    EXPECT_EQ(SpriteTools::AngleDirection(Vector3(1, 0, 0), Vector3(2, 0, 0), up), 0.0f);
    // A NaN is neither above nor below zero, so it counts as no direction.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    EXPECT_EQ(SpriteTools::AngleDirection(Vector3(nan, 0, 0), Vector3(0, 1, 0), up), 0.0f);

    struct Case
    {
        Vector2 from, to;
        float want;
    };
    // Angles run counterclockwise from 0 to 360 instead of going negative: a quarter turn
    // clockwise is 360 - 90 = 270.
    const Case cases[] = {
        {{1, 0}, {0, 1}, 90.0f},
        {{1, 0}, {0, -1}, 270.0f},
        {{1, 0}, {1, 0}, 0.0f},
        {{0, 1}, {1, 0}, 270.0f},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(SpriteTools::SignedAngle360(c.from, c.to, up), c.want, 1e-3f) << c.want;
    // The third components are 1 for both: across the z axis the sign comes from the 2D cross product alone.
    EXPECT_NEAR(SpriteTools::SignedAngle360({1, 0}, {-1, 0}, up), 180.0f, 1e-3f);
}

TEST_F(SpritesTest, FormatClockTable)
{
    struct Case
    {
        float seconds;
        const char16_t* separator;
        const char16_t* want;
    };
    // Fractions of a second are dropped, not rounded: 125.7 becomes 125 = 2 * 60 + 5, and 59.9
    // stays below a minute. Both parts are padded to two digits, but minutes may grow wider and do
    // not roll over into hours: 6000 / 60 = 100.
    const Case cases[] = {
        {125.7f, u":", u"02:05"}, {754.0f, u":", u"12:34"}, {59.9f, u":", u"00:59"},
        {600.0f, u":", u"10:00"}, {0.0f, u".", u"00.00"},   {3599.0f, u"", u"5959"},
        {6000.0f, u":", u"100:00"},
    };
    for (const Case& c : cases)
    {
        const Ref<String> got = SpriteTools::FormatClock(c.seconds, ToolsText(c.separator));
        EXPECT_EQ(got->GetChars(), std::u16string(c.want)) << c.seconds;
    }
    // A null separator writes nothing between; NaN and huge times saturate rather than misbehave.
    EXPECT_EQ(SpriteTools::FormatClock(65.0f, nullptr)->GetChars(), u"0105");
    // Only the presence of a string is required for these inputs; its text is left open.
    EXPECT_TRUE(SpriteTools::FormatClock(std::numeric_limits<float>::quiet_NaN(), ToolsText(u":")));
    EXPECT_TRUE(SpriteTools::FormatClock(std::numeric_limits<float>::infinity(), ToolsText(u":")));
}

TEST_F(SpritesTest, RectangleConversions)
{
    // Texture coordinates count y from the bottom and pixels count it from the top, so y is
    // flipped by the rectangle's upper edge: (1 - 0.25) * 128 = 96. The way back must undo the
    // flip.
    const Rect pixels = SpriteMath::ConvertToPixels(Rect(0.0f, 0.0f, 0.5f, 0.25f), 256, 128, false);
    ToolsExpectRect(pixels, Rect(0.0f, 96.0f, 128.0f, 32.0f), "to pixels");
    ToolsExpectRect(SpriteMath::ConvertToTexCoords(pixels, 256, 128), Rect(0.0f, 0.0f, 0.5f, 0.25f), "back");
    // A texture without width or height leaves the rectangle as it was, since there is nothing to
    // divide by.
    ToolsExpectRect(SpriteMath::ConvertToTexCoords(Rect(3.0f, 4.0f, 5.0f, 6.0f), 0, 128), Rect(3, 4, 5, 6), "width 0");
    ToolsExpectRect(SpriteMath::ConvertToTexCoords(Rect(3.0f, 4.0f, 5.0f, 6.0f), 128, 0), Rect(3, 4, 5, 6), "height 0");

    // Rounding each edge, halves to even: 0.25 * 10 = 2.5 -> 2, 0.35 * 10 = 3.5 -> 4.
    const Rect rounded = SpriteMath::ConvertToPixels(Rect(0.25f, 0.0f, 0.1f, 0.25f), 10, 10, true);
    // Edges are rounded and the size follows from them, so a width of 1 becomes 4 - 2 = 2.
    // Vertically the edges are 7.5 -> 8 and 10, which leaves a height of 2.
    ToolsExpectRect(rounded, Rect(2.0f, 8.0f, 2.0f, 2.0f), "rounded");
    const Rect unrounded = SpriteMath::ConvertToPixels(Rect(0.25f, 0.0f, 0.1f, 0.25f), 10, 10, false);
    EXPECT_FLOAT_EQ(unrounded.x, 2.5f);
    EXPECT_NEAR(unrounded.width, 1.0f, 1e-5f);

    // The far edges are rounded too: 0.5 + 2 = 2.5 -> 2 and 1.5 + 2 = 3.5 -> 4, so both sizes stay
    // 2.
    ToolsExpectRect(SpriteMath::MakePixelPerfect(Rect(0.5f, 1.5f, 2.0f, 2.0f)), Rect(0.0f, 2.0f, 2.0f, 2.0f), "halves");
    // The size can grow: the right edge 1.4 + 2.2 = 3.6 -> 4, less the left edge 1, gives 3.
    ToolsExpectRect(SpriteMath::MakePixelPerfect(Rect(1.4f, -0.6f, 2.2f, 1.0f)), Rect(1.0f, -1.0f, 3.0f, 1.0f), "edges");
    // Saturated edges: no integer overflow in the size.
    const Rect huge = SpriteMath::MakePixelPerfect(Rect(-3e9f, 0.0f, 6e9f, 0.0f));
    // Edges held to the 32-bit int range lie about 4.29e9 apart, more than an int can hold, so the
    // difference must not be taken in int.
    EXPECT_GT(huge.width, 4e9f);
}

} // namespace
