/*
 * Checks how markup style text becomes sizes, keyword enums, font styles and borders, and what a
 * freshly built style holds. The parsing tests walk a local table of input text and expected
 * result, hand the text to a static parser and stream the input into the failure message, so a
 * failing row can be found. Unreadable input is part of the contract: sizes and font styles keep
 * the value passed in, keywords fall back to the zero enum value, and border pieces become 0. The
 * last two tests cover the style's constructor and line height, then the class records registered
 * for the types.
 */
#include <gtest/gtest.h>

#include <climits>
#include <string>

#include "GuiKit/GuiKitImage.h"
#include "GuiKit/Markup/dfMarkupStyle.h"
#include "Platform/Managed/Class.h"
#include "Platform/Managed/String.h"

namespace markupstyle_tests {

using GuiKit::dfMarkupBorders;
using GuiKit::dfMarkupStyle;
using GuiKit::dfMarkupTextAlign;
using GuiKit::dfMarkupTextDecoration;
using GuiKit::dfMarkupVerticalAlign;
using VelmoEngine::FontStyle;

class MarkupStyleTest : public testing::Test
{
protected:
    // Runs before each test, so a test can run alone or in any order; the registration is
    // therefore repeated within one process and has to tolerate that.
    void SetUp() override { GuiKit::RegisterGuiKitImage(); }
};

// The returned string owns its UTF-16 characters, so it stays valid after the managed string made
// here is gone.
std::u16string U(const char* text) { return managed::String::FromUtf8(text)->GetChars(); }

TEST_F(MarkupStyleTest, ParseSizeReadsPercentPixelsAndPlainIntegersElseKeepsTheBase)
{
    // A percentage scales the base and drops the fraction: 150% of 13 is 19.5, read as 19. The
    // -33% row tells truncation from rounding down, since -3.3 must give -3 and not -4.
    struct Case
    {
        const char* value;
        int32_t base;
        int32_t want;
    } cases[] = {
        {"50%", 16, 8},
        {"150%", 13, 19},
        {"-50%", 20, -10},
        {"33%", 10, 3},        // truncated toward zero
        {"-33%", 10, -3},
        {"50%%%", 16, 8},      // every trailing percent sign goes
        {"%", 10, 10},         // no percentage and no integer
        {"abc%", 10, 10},
        {"%50", 10, 10},
        {"12px%", 10, 10},     // the unit goes only at the very end
        {"12", 3, 12},
        {"12px", 3, 12},
        {" 12 ", 3, 12},       // the integer syntax allows blanks around
        {"12 px", 3, 12},      // the unit comes off first, then blanks are allowed
        {"px", 3, 3},
        {"1.5", 3, 3},
        {"", 7, 7},
        {"-4px", 0, -4},
        {"2147483648", 5, 5},  // past int32: unreadable
        // Products beyond int32 saturate instead of wrapping.
        {"200%", INT_MAX, INT_MAX},
        {"-200%", INT_MAX, INT_MIN},
        {"2147483647%", 1000, INT_MAX},
    };
    for (const auto& c : cases)
    {
        // ParseSize is called with UTF-16 text here and with a managed string on the next line;
        // both forms must agree on each row.
        EXPECT_EQ(dfMarkupStyle::ParseSize(U(c.value), c.base), c.want) << '"' << c.value << "\" of " << c.base;
        EXPECT_EQ(dfMarkupStyle::ParseSize(managed::String::FromUtf8(c.value), c.base), c.want) << c.value;
    }
    // A null string keeps the base, just as empty text does.
    EXPECT_EQ(dfMarkupStyle::ParseSize(managed::Ref<managed::String>(), 9), 9);
}

TEST_F(MarkupStyleTest, KeywordsMatchWholeLowerCaseValuesElseZero)
{
    // Each value goes through all three parsers, so a row also proves that a keyword of one
    // property is ignored by the others. Only "center" means something to two of them: Middle
    // vertically and Center horizontally.
    struct Case
    {
        const char* value;
        dfMarkupTextDecoration decoration;
        dfMarkupVerticalAlign vertical;
        dfMarkupTextAlign align;
    } cases[] = {
        {"underline", dfMarkupTextDecoration::Underline, dfMarkupVerticalAlign::Baseline, dfMarkupTextAlign::Left},
        {"overline", dfMarkupTextDecoration::Overline, dfMarkupVerticalAlign::Baseline, dfMarkupTextAlign::Left},
        {"line-through", dfMarkupTextDecoration::LineThrough, dfMarkupVerticalAlign::Baseline,
         dfMarkupTextAlign::Left},
        {"top", dfMarkupTextDecoration::None, dfMarkupVerticalAlign::Top, dfMarkupTextAlign::Left},
        {"middle", dfMarkupTextDecoration::None, dfMarkupVerticalAlign::Middle, dfMarkupTextAlign::Left},
        {"center", dfMarkupTextDecoration::None, dfMarkupVerticalAlign::Middle, dfMarkupTextAlign::Center},
        {"bottom", dfMarkupTextDecoration::None, dfMarkupVerticalAlign::Bottom, dfMarkupTextAlign::Left},
        {"right", dfMarkupTextDecoration::None, dfMarkupVerticalAlign::Baseline, dfMarkupTextAlign::Right},
        {"justify", dfMarkupTextDecoration::None, dfMarkupVerticalAlign::Baseline, dfMarkupTextAlign::Justify},
        {"Right", dfMarkupTextDecoration::None, dfMarkupVerticalAlign::Baseline, dfMarkupTextAlign::Left},
        {" top", dfMarkupTextDecoration::None, dfMarkupVerticalAlign::Baseline, dfMarkupTextAlign::Left},
        {"UNDERLINE", dfMarkupTextDecoration::None, dfMarkupVerticalAlign::Baseline, dfMarkupTextAlign::Left},
        {"", dfMarkupTextDecoration::None, dfMarkupVerticalAlign::Baseline, dfMarkupTextAlign::Left},
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ(dfMarkupStyle::ParseTextDecoration(U(c.value)), c.decoration) << c.value;
        EXPECT_EQ(dfMarkupStyle::ParseVerticalAlign(U(c.value)), c.vertical) << c.value;
        EXPECT_EQ(dfMarkupStyle::ParseTextAlign(U(c.value)), c.align) << c.value;
    }
}

TEST_F(MarkupStyleTest, BoldAndItalicAccumulateAndOnlyNormalClears)
{
    // The current style is an input because bold and italic add to it: bold on Italic gives
    // BoldAndItalic, and repeating a style changes nothing. Unknown words, including the
    // capitalised "Bold", return the current style untouched.
    struct Case
    {
        const char* value;
        FontStyle current;
        FontStyle want;
    } cases[] = {
        {"bold", FontStyle::Normal, FontStyle::Bold},
        {"bold", FontStyle::Italic, FontStyle::BoldAndItalic},
        {"bold", FontStyle::Bold, FontStyle::Bold},
        {"bold", FontStyle::BoldAndItalic, FontStyle::BoldAndItalic},
        {"italic", FontStyle::Normal, FontStyle::Italic},
        {"italic", FontStyle::Bold, FontStyle::BoldAndItalic},
        {"italic", FontStyle::BoldAndItalic, FontStyle::BoldAndItalic},
        {"normal", FontStyle::BoldAndItalic, FontStyle::Normal},
        {"oblique", FontStyle::Italic, FontStyle::Italic},
        {"Bold", FontStyle::Normal, FontStyle::Normal},
    };
    for (const auto& c : cases)
        EXPECT_EQ(dfMarkupStyle::ParseFontStyle(U(c.value), c.current), c.want)
            << c.value << " on " << static_cast<int>(c.current);
}

TEST_F(MarkupStyleTest, BordersReadOneToFourSizesClockwiseFromTheTop)
{
    // Missing sides are copied from the opposite one: in "1 2 3" the left takes the right's 2, and
    // in "1 2" the bottom also takes the top's 1. Empty pieces still count, so " 7" is two values,
    // 0 and 7. More than four pieces make all sides 0.
    struct Case
    {
        const char* value;
        int32_t top, right, bottom, left;
    } cases[] = {
        {"4", 4, 4, 4, 4},
        {"1 2", 1, 2, 1, 2},
        {"1 2 3", 1, 2, 3, 2},
        {"1 2 3 4", 1, 2, 3, 4},
        {"1px 2px 3px 4px", 1, 2, 3, 4},
        {"1 2 3 4 5", 0, 0, 0, 0},
        {"1\t \n2", 1, 2, 1, 2},          // a whitespace run is one blank
        {" 7", 0, 7, 0, 7},               // a leading blank: an empty piece, then the number
        {"7 ", 7, 0, 7, 0},
        {"50% 2", 0, 2, 0, 2},            // percentages of 0
        {"x 3", 0, 3, 0, 3},
        {"", 0, 0, 0, 0},
    };
    for (const auto& c : cases)
    {
        const dfMarkupBorders b = dfMarkupBorders::Parse(managed::String::FromUtf8(c.value));
        EXPECT_EQ(b.top, c.top) << '"' << c.value << '"';
        EXPECT_EQ(b.right, c.right) << '"' << c.value << '"';
        EXPECT_EQ(b.bottom, c.bottom) << '"' << c.value << '"';
        EXPECT_EQ(b.left, c.left) << '"' << c.value << '"';
    }

    // The constructor takes left, right, top, bottom; the text lists top, right, left, bottom.
    const dfMarkupBorders b(1, 2, 3, 4);
    EXPECT_EQ(b.left, 1);
    EXPECT_EQ(b.right, 2);
    EXPECT_EQ(b.top, 3);
    EXPECT_EQ(b.bottom, 4);
    // Each total adds two opposite sides: left 1 + right 2, and top 3 + bottom 4 on the next line.
    EXPECT_EQ(b.get_Horizontal(), 3);
    EXPECT_EQ(b.get_Vertical(), 7);
    EXPECT_EQ(b.ToString()->ToUtf8(), "[T:3,R:2,L:1,B:4]");
}

TEST_F(MarkupStyleTest, ConstructorDefaultsAndLineHeight)
{
    const dfMarkupStyle style(nullptr, 14, FontStyle::Italic);
    EXPECT_EQ(style.FontSize, 14);
    EXPECT_EQ(style.FontStyle, FontStyle::Italic);
    EXPECT_EQ(style.Host, nullptr);
    EXPECT_EQ(style.Atlas.Get(), nullptr);
    // Four channels of 1 add up to 4, which is what opaque white gives.
    EXPECT_EQ(style.Color.r + style.Color.g + style.Color.b + style.Color.a, 4.0f);
    EXPECT_EQ(style.BackgroundColor.a, 0.0f);
    EXPECT_EQ(style.Opacity, 1.0f);
    EXPECT_EQ(style.Align, dfMarkupTextAlign::Left);
    EXPECT_FALSE(style.PreserveWhitespace || style.Preformatted);

    // The getter returns the larger of the stored height and the font size of 14: a stored 10
    // reads as 14, a stored 20 as 20. Zero and negative heights therefore fall back to the font
    // size.
    struct Case
    {
        int32_t stored, want;
    } cases[] = {{0, 14}, {10, 14}, {14, 14}, {20, 20}, {-3, 14}};
    for (const auto& c : cases)
    {
        // A copy per row keeps the shared style unchanged, so no row sees the height set by an
        // earlier one.
        dfMarkupStyle s = style;
        s.set_LineHeight(c.stored);
        EXPECT_EQ(s.get_LineHeight(), c.want) << c.stored;
        EXPECT_EQ(s.lineHeight, c.stored);  // stored as given
    }
}

TEST_F(MarkupStyleTest, TheValueTypesAreScriptClasses)
{
    // ASSERT ends the test here if the enum has no class, before the lines below call through
    // pointers from the same kind of lookup.
    ASSERT_NE(managed::ClassOf<dfMarkupTextAlign>(), nullptr);
    EXPECT_EQ(managed::ClassOf<dfMarkupVerticalAlign>()->GetName(), "dfMarkupVerticalAlign");
    EXPECT_TRUE(managed::ClassOf<dfMarkupTextDecoration>()->IsEnum());
    EXPECT_TRUE(managed::ClassOf<dfMarkupBorders>()->IsValueType());
    // The second argument matches the parameter count: ParseSize takes a value and a base, Parse
    // on the next line just the text.
    EXPECT_NE(managed::ClassOf<dfMarkupStyle>()->FindMethod("ParseSize", 2, 0), nullptr);
    EXPECT_NE(managed::ClassOf<dfMarkupBorders>()->FindMethod("Parse", 1, 0), nullptr);
}

} // namespace markupstyle_tests
