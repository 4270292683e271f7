// Style measuring and cursor queries over the font from code (7 pixels a
// character, lines 12 high).
#include "Runtime/IMGUI/Tests/GUIStyleTestSupport.h"

using namespace guistyletest;

// Checks the sizes and cursor positions a style computes without drawing anything. Each case sets
// padding, wrapping, fixed sizes or offsets on a new style, and the expected values are worked out
// from the font's fixed metrics, usually written as content plus padding. CalcSize measures
// unwrapped content, CalcHeight wraps at a given width, and CalcMinMaxWidth gives the range a
// layout may choose from. The cursor queries are checked in both directions, index to pixel and
// pixel to index.
TEST_F(GUIStyleTest, CalcSizeByContentAndStyle)
{
    Texture2D& image = MakeTexture(32, 32);
    struct Case
    {
        const char* what;
        const char* text;
        bool withImage;
        int imagePosition;
        float fixedWidth, fixedHeight;
        // Padding adds 8 across and 4 down. Beside the text the image adds its width, 32 + 14 =
        // 46; above it, its height, 32 + 12 = 44, with the wider of the two as width. A fixed size
        // replaces the whole result, padding included: 100, not 108.
        Vector2f expected;
    } cases[] = {
        {"empty: one line high", "", false, 0, 0, 0, Vector2f(8, 12 + 4)},
        {"text", "ab", false, 0, 0, 0, Vector2f(14 + 8, 12 + 4)},
        {"image left", "ab", true, 0, 0, 0, Vector2f(46 + 8, 32 + 4)},
        {"image above", "ab", true, 1, 0, 0, Vector2f(32 + 8, 44 + 4)},
        {"image only", "ab", true, 2, 0, 0, Vector2f(32 + 8, 32 + 4)},
        {"text only", "ab", true, 3, 0, 0, Vector2f(14 + 8, 12 + 4)},
        {"empty image only has no line", "", false, 2, 0, 0, Vector2f(8, 4)},
        {"fixed width", "ab", false, 0, 100, 0, Vector2f(100, 12 + 4)},
        {"fixed both", "ab", false, 0, 100, 7, Vector2f(100, 7)},
    };
    for (const Case& c : cases)
    {
        GUIStyle style;
        style.m_Padding = RectOffset{4, 4, 2, 2};
        style.m_ImagePosition = c.imagePosition;
        style.m_FixedWidth = c.fixedWidth;
        style.m_FixedHeight = c.fixedHeight;
        GUIContent content = Text(c.text);
        if (c.withImage)
            content.image = &image;
        const Vector2f size = style.CalcSize(State(), content);
        EXPECT_EQ(size.x, c.expected.x) << c.what;
        EXPECT_EQ(size.y, c.expected.y) << c.what;
    }
}

// Empty content has no line here, unlike in CalcSize, where empty text still counts one. There is
// no side padding, so the full 21 pixels go to the text: three characters a line, 3 * 12 + 4 = 40.
// A fixed height overrides wrapping and padding alike.
TEST_F(GUIStyleTest, CalcHeightWrapsAtTheWidthWithoutALineMinimum)
{
    GUIStyle style;
    style.m_Padding = RectOffset{0, 0, 2, 2};
    style.m_WordWrap = true;
    EXPECT_EQ(style.CalcHeight(State(), GUIContent(), 100), 4.0f) << "empty: only the padding";
    EXPECT_EQ(style.CalcHeight(State(), Text("ab cd ef"), 100), 12.0f + 4.0f);
    EXPECT_EQ(style.CalcHeight(State(), Text("ab cd ef"), 21), 36.0f + 4.0f) << "three lines";
    style.m_FixedHeight = 50;
    EXPECT_EQ(style.CalcHeight(State(), Text("ab cd ef"), 21), 50.0f);
}

// The side padding is 2 + 4 = 6. Without wrapping the text cannot shrink, so both ends are 62.
// With wrapping the minimum text width is capped at 32, giving 38. A fixed width sets both.
TEST_F(GUIStyleTest, CalcMinMaxWidth)
{
    struct Case
    {
        const char* what;
        bool wordWrap;
        float fixedWidth;
        float min, max;
    } cases[] = {
        {"unwrapped", false, 0, 56 + 6, 56 + 6},
        {"wrapped: at most 32 for the text", true, 0, 32 + 6, 56 + 6},
        {"fixed width", true, 100, 100, 100},
    };
    for (const Case& c : cases)
    {
        GUIStyle style;
        style.m_Padding = RectOffset{2, 4, 0, 0};
        style.m_WordWrap = c.wordWrap;
        style.m_FixedWidth = c.fixedWidth;
        // Values no case expects, so an output left unwritten fails.
        float lo = -1, hi = -1;
        style.CalcMinMaxWidth(State(), Text("abcdefgh"), &lo, &hi);
        EXPECT_EQ(lo, c.min) << c.what;
        EXPECT_EQ(hi, c.max) << c.what;
    }
}

// The two offsets add up: 5 - 3 moves positions 2 to the right. A point moved by the same 2 must
// therefore find the same index.
TEST_F(GUIStyleTest, ContentAndClipOffsetsMoveCursorQueries)
{
    const GUIContent text = Text("abcd");
    const Rectf field(10, 0, 100, 20);
    GUIStyle plain;
    GUIStyle shifted;
    shifted.m_ContentOffset = Vector2f(5, 0);
    shifted.m_ClipOffset = Vector2f(-3, 0);
    // Index 4 is the position after the last character, which is valid too.
    for (int index = 0; index <= 4; ++index)
    {
        const Vector2f p = plain.GetCursorPixelPosition(State(), field, text, index);
        const Vector2f q = shifted.GetCursorPixelPosition(State(), field, text, index);
        EXPECT_EQ(q.x, p.x + 2) << index;
        EXPECT_EQ(q.y, p.y) << index;
        // One pixel down keeps the point inside the line instead of on its top edge.
        EXPECT_EQ(shifted.GetCursorStringIndex(State(), field, text, Vector2f(p.x + 2, p.y + 1)),
                  plain.GetCursorStringIndex(State(), field, text, Vector2f(p.x, p.y + 1)))
            << index;
    }
    // The loop only compares the two styles with each other; this fixes the absolute position, the
    // field's 10 plus two characters.
    EXPECT_EQ(plain.GetCursorPixelPosition(State(), field, text, 2).x, 10.0f + 14.0f);
}
