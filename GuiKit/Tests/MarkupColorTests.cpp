/*
 * Checks how dfMarkupStyle turns text and integers into colours. Strings go through ParseColor,
 * which tries hexadecimal after a '#', then the name table, then the caller's default. The table
 * is also checked directly for size, order and a few values, and ColorFromRgb is checked for its
 * byte order. Float colours are compared through SameColor with a small tolerance, byte colours
 * exactly.
 */
#include <gtest/gtest.h>

#include <string>

#include "GuiKit/GuiKitImage.h"
#include "GuiKit/Markup/dfMarkupStyle.h"
#include "Platform/Managed/String.h"

namespace markupcolor_tests {

using GuiKit::dfMarkupStyle;
using VelmoEngine::Color;
using VelmoEngine::Color32;

// The default passed to ParseColor. No row expects blue for any other reason, so a blue result
// means the fallback was taken.
constexpr Color kBlue{0.0f, 0.0f, 1.0f, 1.0f};
constexpr Color kRed{1.0f, 0.0f, 0.0f, 1.0f};

// The tolerance absorbs float rounding but is far below one byte step (1 / 255, about 0.0039), so
// a channel that is off by one still fails.
testing::AssertionResult SameColor(const Color& got, const Color& want)
{
    const float t = 1e-6f;
    if (std::abs(got.r - want.r) <= t && std::abs(got.g - want.g) <= t && std::abs(got.b - want.b) <= t &&
        std::abs(got.a - want.a) <= t)
        return testing::AssertionSuccess();
    return testing::AssertionFailure() << "got (" << got.r << ", " << got.g << ", " << got.b << ", " << got.a
                                       << ") want (" << want.r << ", " << want.g << ", " << want.b << ", " << want.a
                                       << ")";
}

// Dividing by 255.0f keeps the division in floating point; with an int divisor, 128 / 255 would be
// 0.
Color Bytes(int r, int g, int b) { return Color{r / 255.0f, g / 255.0f, b / 255.0f, 1.0f}; }

class MarkupColorTest : public testing::Test
{
protected:
    void SetUp() override { GuiKit::RegisterGuiKitImage(); }
};

TEST_F(MarkupColorTest, ParseColorReadsHexNumbersThenNamesThenFallsBack)
{
    // "#fff" reads as 0x000FFF, which gives red 0, green 15 and blue 255. "#FF102030" keeps only
    // 0x102030. "#123456789" has nine digits, more than 32 bits hold, and counts as unreadable.
    // Gray is exactly 0.5, which 128 / 255 would miss by more than the tolerance.
    struct Case
    {
        const char* value;
        Color want;
    } cases[] = {
        {"#FF0000", kRed},
        {"#00ff00", Bytes(0, 255, 0)},
        // Three digits are the number they spell, not a shorthand.
        {"#fff", Bytes(0, 15, 255)},
        // Blanks around the digits are allowed; bits above the low 24 are ignored.
        {"#  102030 ", Bytes(0x10, 0x20, 0x30)},
        {"#FF102030", Bytes(0x10, 0x20, 0x30)},
        // Unreadable hexadecimal is red, not the default.
        {"#xyz", kRed},
        {"#", kRed},
        {"#123456789", kRed},
        {"#-1", kRed},
        // Names fold case; blanks around a name are not trimmed.
        {"Navy", Bytes(0, 0, 0x80)},
        {"navy", Bytes(0, 0, 0x80)},
        {" navy", kBlue},
        {"YELLOW", Color{1.0f, 0.921568632f, 0.0156862754f, 1.0f}},
        {"green", Color{0.0f, 1.0f, 0.0f, 1.0f}},
        {"lime", Bytes(0, 255, 0)},
        {"gray", Color{0.5f, 0.5f, 0.5f, 1.0f}},
        {"grey", kBlue},
        {"", kBlue},
    };
    for (const auto& c : cases)
        EXPECT_TRUE(SameColor(dfMarkupStyle::ParseColor(managed::String::FromUtf8(c.value), kBlue), c.want))
            << c.value;
    // A null string gives the default, just as an empty one does.
    EXPECT_TRUE(SameColor(dfMarkupStyle::ParseColor(managed::Ref<managed::String>(), kBlue), kBlue));
}

TEST_F(MarkupColorTest, TheNamedColoursAreNineteenInTheirFillOrder)
{
    const char* names[] = {"aqua", "black", "blue", "cyan", "fuchsia", "gray", "green", "lime", "magenta", "maroon",
                           "navy", "olive", "orange", "purple", "red", "silver", "teal", "white", "yellow"};
    const dfMarkupStyle::ColorNameTable& table = dfMarkupStyle::ColorNames();
    // Stops the test on a wrong size, so that the loop and the fixed indices below stay in range.
    ASSERT_EQ(table.size(), std::size(names));
    for (size_t i = 0; i < table.size(); ++i)
        EXPECT_EQ(table[i].first, managed::String::FromUtf8(names[i])->GetChars()) << i;
    // Index 4 is fuchsia, 12 is orange and 15 is silver, counting from 0.
    EXPECT_TRUE(SameColor(table[4].second, Bytes(255, 0, 255)));
    EXPECT_TRUE(SameColor(table[12].second, Bytes(255, 0xA5, 0)));
    EXPECT_TRUE(SameColor(table[15].second, Bytes(0xC0, 0xC0, 0xC0)));
}

TEST_F(MarkupColorTest, ColorFromRgbTakesTheLowThreeBytesWithFullAlpha)
{
    // -1 has all bits set and gives white. In 0x7F000080 the top byte is dropped and does not
    // become the alpha, which stays 255.
    struct Case
    {
        int32_t rgb;
        Color32 want;
    } cases[] = {
        {0x123456, {0x12, 0x34, 0x56, 255}},
        {0, {0, 0, 0, 255}},
        {-1, {255, 255, 255, 255}},
        {0x7F000080, {0, 0, 0x80, 255}},
    };
    for (const auto& c : cases)
    {
        const Color32 got = dfMarkupStyle::ColorFromRgb(c.rgb);
        EXPECT_TRUE(got.r == c.want.r && got.g == c.want.g && got.b == c.want.b && got.a == c.want.a) << c.rgb;
    }
}

} // namespace markupcolor_tests
