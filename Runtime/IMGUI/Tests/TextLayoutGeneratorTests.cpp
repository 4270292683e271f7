/*
 * Lays out short strings and checks the resulting quads, cursors, lines and bounds against numbers
 * worked out by hand. A static font with small fixed glyph sizes serves for most of it: 'a'
 * advances 7, 'b' 6, a blank 3, and a line is 12 high at size 10. Settings holds the limits and
 * options, and Laid builds a generator from them without running it, so that a test can reserve,
 * run or repeat the layout itself before it reads the results. The last part uses a dynamic font,
 * where size tags also move the first line down.
 */
#include <gtest/gtest.h>
#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>
#include "Runtime/Core/Tests/LogCapture.h"
#include "Runtime/Fonts/Tests/DynamicFontTextureTestSupport.h"
#include "Runtime/Fonts/Tests/FontTestSupport.h"
#include "Runtime/IMGUI/TextLayoutGenerator.h"
#include "Runtime/IMGUI/Tests/StaticTestFont.h"

namespace
{
const ColorRGBA32 kWhite(255, 255, 255, 255);

// Options with defaults that stay out of the way: size 0 stands for the font's own size, width 0
// turns wrapping off, and the height limit is far above what these texts need.
struct Settings
{
    int fontSize = 0;
    float maxWidth = 0.0f;
    float maxHeight = 1e6f;
    bool richText = true;
    float lineSpacing = 1.0f;
    int alignment = 0;
    int tabSize = 4;
    bool pixelCorrect = false;
    float scale = 1.0f;
};

// One generator with its vertices, run or only built.
struct Laid
{
    // Only builds the generator. The caller has to call Run or Layout before reading any result.
    Laid(const char* text, Font* font, const Settings& s = Settings())
        : string(text), generator(string, font, kWhite, s.fontSize, s.maxWidth, s.maxHeight, s.richText, 0,
                                  s.lineSpacing, s.alignment, s.tabSize, s.pixelCorrect, s.scale, vertices)
    {
    }
    // Takes an index into the raw string, tags included. The character count itself is a valid
    // index too and gives the position after the last character.
    Vector2f Cursor(int i) const { return generator.GetCursorPositions()[size_t(i)]; }
    std::vector<SInt32> LineStarts() const
    {
        return std::vector<SInt32>(generator.GetLineStarts().begin(), generator.GetLineStarts().end());
    }
    std::vector<float> LineHeights() const
    {
        return std::vector<float>(generator.GetLineHeights().begin(), generator.GetLineHeights().end());
    }

    // The string and the vertices have to be declared before the generator: members are built in
    // this order, and the generator is constructed with both.
    UTF16String string;
    dynamic_array<TextVertex> vertices;
    TextLayoutGenerator generator;
};

// The four x values of one character's quad, in the order upper left, upper right, lower right,
// lower left. Each unit of the text owns four vertices, so character i starts at 4 * i; an index
// equal to the character count reads the quad of the line feed added at the end.
std::vector<float> Xs(const dynamic_array<TextVertex>& v, int character)
{
    std::vector<float> out;
    for (int k = 0; k < 4; ++k)
        out.push_back(v[size_t(4 * character + k)].position.x);
    return out;
}
std::vector<float> Ys(const dynamic_array<TextVertex>& v, int character)
{
    std::vector<float> out;
    for (int k = 0; k < 4; ++k)
        out.push_back(v[size_t(4 * character + k)].position.y);
    return out;
}

using TextLayoutTest = imguitest::StaticFontTest;

// The record has to stay free of padding: three floats of position end at 12, the colour's four
// bytes at 16, and two texture floats at 24.
TEST(TextVertexLayout, IsTwentyFourBytesInMeshOrder)
{
    EXPECT_EQ(sizeof(TextVertex), 24u);
    EXPECT_EQ(offsetof(TextVertex, color), 12u);
    EXPECT_EQ(offsetof(TextVertex, uv), 16u);
}

TEST_F(TextLayoutTest, PlainTextPlacesGlyphsAtThePen)
{
    Font& font = StaticFont();
    Laid laid("ab", &font);
    // Six indices for each of the two glyphs; the added line feed draws nothing and needs none.
    laid.generator.ReserveIndices(6 * 2);
    ASSERT_TRUE(laid.generator.Run(true));
    const TextLayoutGenerator& g = laid.generator;
    EXPECT_EQ(g.GetCharCount(), 2);
    // Room for two characters and the added line feed: 4 * (2 + 1).
    EXPECT_EQ(g.GetReservedVertexCount(), 12);
    EXPECT_EQ(g.GetWrittenVertexCount(), 12);
    EXPECT_EQ(g.GetMaterialCount(), 1);
    EXPECT_EQ(Xs(laid.vertices, 0), (std::vector<float>{1, 6, 6, 1}));
    EXPECT_EQ(Ys(laid.vertices, 0), (std::vector<float>{1, 1, 9, 9}));
    EXPECT_EQ(Xs(laid.vertices, 1), (std::vector<float>{7, 11, 11, 7}));
    EXPECT_EQ(Ys(laid.vertices, 1), (std::vector<float>{2, 2, 9, 9}));
    // The line feed's quad collapses to the pen position, 7 + 6 = 13.
    EXPECT_EQ(Xs(laid.vertices, 2), (std::vector<float>{13, 13, 13, 13})); // the implicit line feed
    // v runs against y: the upper corners carry the larger v, 0.6.
    const Vector2f uvs[4] = {{0.1f, 0.6f}, {0.4f, 0.6f}, {0.4f, 0.2f}, {0.1f, 0.2f}};
    for (int k = 0; k < 4; ++k)
    {
        EXPECT_FLOAT_EQ(laid.vertices[size_t(k)].uv.x, uvs[k].x) << k;
        EXPECT_FLOAT_EQ(laid.vertices[size_t(k)].uv.y, uvs[k].y) << k;
        EXPECT_EQ(laid.vertices[size_t(k)].color, kWhite);
    }
    const dynamic_array<UInt16>& list = g.GetIndexList(0);
    // Each quad makes the triangles 1, 2, 0 and 2, 3, 0, raised by 4 for the second glyph.
    EXPECT_EQ(std::vector<UInt16>(list.begin(), list.end()), (std::vector<UInt16>{1, 2, 0, 2, 3, 0, 5, 6, 4, 6, 7, 4}));
    EXPECT_EQ(g.GetCursorPositions().size(), 3u);
    EXPECT_EQ(laid.Cursor(1).x, 7.0f);
    EXPECT_EQ(laid.Cursor(2).x, 13.0f);
    EXPECT_EQ(std::vector<float>(g.GetCharAdvances().begin(), g.GetCharAdvances().end()), (std::vector<float>{7, 6, 0}));
    EXPECT_EQ(laid.LineStarts(), std::vector<SInt32>{0});
    EXPECT_EQ(laid.LineHeights(), std::vector<float>{12});
    // The width is the distance the pen moved, 13, not the right edge of the last box, 11.
    EXPECT_EQ(g.GetBounds(), Rectf(0, 0, 13, 12));
}

// Even empty text has the added line feed: one collapsed quad, no triangles and a line of full
// height.
TEST_F(TextLayoutTest, EmptyTextIsOneLineOfTheBaseHeight)
{
    Font& font = StaticFont();
    Laid laid("", &font);
    ASSERT_TRUE(laid.generator.Run(true));
    EXPECT_EQ(laid.generator.GetWrittenVertexCount(), 4);
    EXPECT_EQ(laid.LineHeights(), std::vector<float>{12});
    EXPECT_EQ(laid.generator.GetBounds(), Rectf(0, 0, 0, 12));
    EXPECT_TRUE(laid.generator.GetIndexList(0).empty());
}

// For an unflipped glyph such as 'a', the first corner has the smaller u and the larger v. Here it
// is the other way round, which fits a glyph stored turned in the texture.
TEST_F(TextLayoutTest, FlippedGlyphsSwapTheirFirstAndThirdTextureCorners)
{
    Font& font = StaticFont();
    Laid laid("W", &font);
    ASSERT_TRUE(laid.generator.Run(true));
    EXPECT_EQ(laid.vertices[0].uv, Vector2f(0.5f, 0.0f));
    EXPECT_EQ(laid.vertices[2].uv, Vector2f(0.0f, 0.5f));
}

// The pen moves to the next multiple of the tab size beyond it: from 7 to 8 with stops of 4, to 10
// with stops of 5, and from 0 to 4, not 0. In the last row the stop at 16 passes the width of 15,
// so the tab goes to the next line and moves to that line's first stop, 4.
TEST_F(TextLayoutTest, TabsStopAtMultiplesOfTheTabSize)
{
    Font& font = StaticFont();
    const struct
    {
        const char* text;
        int tabSize;
        float maxWidth;
        Vector2f bCursor;
        std::vector<SInt32> lineStarts;
    } rows[] = {
        {"a\tb", 4, 0, {8, 0}, {0}},
        {"a\tb", 5, 0, {10, 0}, {0}},
        {"\tb", 4, 0, {4, 0}, {0}},
        {"a\tb", 0, 0, {7, 0}, {0}},   // no stops: the tab takes no room
        {"a\tb", -3, 0, {7, 0}, {0}},
        {"aa\tb", 4, 15, {4, 12}, {0}}, // the stop passes the width: the tab breaks the line
    };
    for (const auto& row : rows)
    {
        Settings s;
        s.tabSize = row.tabSize;
        s.maxWidth = row.maxWidth;
        // The 'b' is the last character in these texts, with the tab just before it.
        const size_t b = std::string(row.text).size() - 1;
        Laid laid(row.text, &font, s);
        ASSERT_TRUE(laid.generator.Run(true)) << row.text << " " << row.tabSize;
        EXPECT_EQ(laid.Cursor(int(b)), row.bCursor) << row.text << " " << row.tabSize;
        // A tab moves the pen but reports no advance, so cursors cannot be rebuilt by adding up
        // advances.
        EXPECT_EQ(laid.generator.GetCharAdvances()[b - 1], 0.0f);
        EXPECT_EQ(laid.LineStarts()[0], 0);
    }
    // A breaking tab: the line it ends counts in the bounds.
    Settings s;
    s.tabSize = 4;
    s.maxWidth = 15;
    Laid laid("aa\tb", &font, s);
    ASSERT_TRUE(laid.generator.Run(true));
    // The new line starts with the 'b', index 3, and not with the tab, although the tab's room
    // comes before it.
    EXPECT_EQ(laid.LineStarts(), (std::vector<SInt32>{0, 3}));
    EXPECT_EQ(laid.Cursor(3), Vector2f(4, 12));
    // The first line's two glyphs, 7 + 7, are wider than the second line's 4 + 6.
    EXPECT_EQ(laid.generator.GetBounds().width, 14.0f);
}

// In "aaaa" the third glyph would end at 21, past 20, so the line breaks after two. In "ab ab" the
// second word would end at 29, so it moves down as a whole, and the first line keeps its blank: 13
// + 3 = 16 wide. Width 0 leaves the same text on one line.
TEST_F(TextLayoutTest, WrapBreaksWordsAndLines)
{
    Font& font = StaticFont();
    const struct
    {
        const char* text;
        float maxWidth;
        std::vector<SInt32> lineStarts;
        // One position more than the text has characters: the last is where the pen ends.
        std::vector<Vector2f> cursors;
        float boundsWidth;
    } rows[] = {
        // One word longer than the width breaks between its characters.
        {"aaaa", 20, {0, 2}, {{0, 0}, {7, 0}, {0, 12}, {7, 12}, {14, 12}}, 14},
        // Several words break before the one that overflows; it starts the next line at 0.
        {"ab ab", 20, {0, 3}, {{0, 0}, {7, 0}, {13, 0}, {0, 12}, {7, 12}, {13, 12}}, 16},
        {"ab ab", 0, {0}, {{0, 0}, {7, 0}, {13, 0}, {16, 0}, {23, 0}, {29, 0}}, 29},
    };
    for (const auto& row : rows)
    {
        Settings s;
        s.maxWidth = row.maxWidth;
        Laid laid(row.text, &font, s);
        ASSERT_TRUE(laid.generator.Run(true)) << row.text;
        EXPECT_EQ(laid.LineStarts(), row.lineStarts) << row.text;
        for (size_t i = 0; i < row.cursors.size(); ++i)
            EXPECT_EQ(laid.Cursor(int(i)), row.cursors[i]) << row.text << " " << i;
        EXPECT_EQ(laid.generator.GetBounds().width, row.boundsWidth) << row.text;
        EXPECT_EQ(laid.generator.GetBounds().height, 12.0f * float(row.lineStarts.size())) << row.text;
    }
}

// Lines are aligned about x 0: left starts there, centre moves back by half the width and right by
// the whole of it. 'W' is 11 wide, so centring gives -5.5. With pixel correction the glyph lands
// on -5 while the bounds start at -6. Alignment 3 shifts nothing and gives bounds without width.
TEST_F(TextLayoutTest, AlignmentMovesLinesAndBounds)
{
    Font& font = StaticFont();
    const struct
    {
        int alignment;
        bool pixelCorrect;
        float shift;
        Rectf bounds;
    } rows[] = {
        {0, false, 0, {0, 0, 11, 12}},       {1, false, -5.5f, {-5.5f, 0, 11, 12}},
        {1, true, -5, {-6, 0, 11, 12}},      {2, false, -11, {-11, 0, 11, 12}},
        {2, true, -11, {-11, 0, 11, 12}},    {3, false, 0, {0, 0, 0, 12}},
    };
    for (const auto& row : rows)
    {
        Settings s;
        s.alignment = row.alignment;
        s.pixelCorrect = row.pixelCorrect;
        Laid laid("W", &font, s);
        ASSERT_TRUE(laid.generator.Run(true));
        // The box of 'W' starts at its pen, so its first corner shows the shift directly.
        EXPECT_EQ(laid.vertices[0].position.x, row.shift) << row.alignment << row.pixelCorrect;
        EXPECT_EQ(laid.Cursor(0).x, row.shift) << row.alignment << row.pixelCorrect;
        EXPECT_EQ(laid.generator.GetBounds(), row.bounds) << row.alignment << row.pixelCorrect;
    }
}

// The box of 'r' runs from 0.4 to 2.9 and its advance is 4.6. Pixel correction rounds the edges to
// 0 and 3 and the advance to 5, each to the nearest whole number.
TEST_F(TextLayoutTest, PixelCorrectionRoundsBoxesAndAdvances)
{
    Font& font = StaticFont();
    const struct
    {
        bool pixelCorrect;
        std::vector<float> xs;
        float advance;
    } rows[] = {{false, {0.4f, 2.9f, 2.9f, 0.4f}, 4.6f}, {true, {0, 3, 3, 0}, 5}};
    for (const auto& row : rows)
    {
        Settings s;
        s.pixelCorrect = row.pixelCorrect;
        Laid laid("r", &font, s);
        ASSERT_TRUE(laid.generator.Run(true));
        const std::vector<float> xs = Xs(laid.vertices, 0);
        for (size_t k = 0; k < 4; ++k)
            EXPECT_FLOAT_EQ(xs[k], row.xs[k]) << row.pixelCorrect << k;
        EXPECT_FLOAT_EQ(laid.generator.GetCharAdvances()[0], row.advance);
    }
}

// Run returns false as soon as something was left out, yet part of the text may have been laid
// out, so the written count is what tells how much there is. "a\na" in a height of 5 writes 8
// vertices when the first line is not required to fit: the 'a' and its line feed. "aaaa" needs two
// lines, 24 high; at 20 only the first two glyphs stay, at 24 the whole text with its end, 5 * 4 =
// 20.
TEST_F(TextLayoutTest, HeightLimitCutsTheText)
{
    Font& font = StaticFont();
    const struct
    {
        const char* text;
        float maxWidth, maxHeight;
        bool requireFirstLine, result;
        int written;
        size_t lines;
    } rows[] = {
        {"a\na", 0, 5, true, false, 0, 0},   // not even one line fits: nothing is laid out
        {"a\na", 0, 5, false, false, 8, 1},  // laid out anyway: the first line, then the stop
        {"a", 0, 12, true, true, 8, 1},      // the last line just fits
        {"aaaa", 20, 20, true, false, 8, 1}, // the wrapped word is withdrawn
        {"aaaa", 20, 24, true, true, 20, 2},
    };
    for (const auto& row : rows)
    {
        Settings s;
        s.maxWidth = row.maxWidth;
        s.maxHeight = row.maxHeight;
        Laid laid(row.text, &font, s);
        EXPECT_EQ(laid.generator.Run(row.requireFirstLine), row.result) << row.text << " " << row.maxHeight;
        EXPECT_EQ(laid.generator.GetWrittenVertexCount(), row.written) << row.text << " " << row.maxHeight;
        EXPECT_EQ(laid.generator.GetLineStarts().size(), row.lines) << row.text << " " << row.maxHeight;
        // No triangle reaches past what was written.
        for (UInt16 index : laid.generator.GetIndexList(0))
            EXPECT_LT(int(index), row.written) << row.text << " " << row.maxHeight;
    }
}

// Size 5 is 12 * 5 / 10 = 6 high. In the first row the second line ends after the closing tag,
// back at size 10, and so is 12 high. In the second row the feed lies inside the tag, so that line
// stays at 6 and the one after it returns to 12. The first line takes the base if nothing on it is
// taller, as the third row shows.
TEST_F(TextLayoutTest, LineHeightsFollowTheSizesOnTheLine)
{
    Font& font = StaticFont();
    LogCapture log; // a static font answers other sizes at its own, with an error
    const struct
    {
        const char* text;
        float scale;
        float base;
        std::vector<float> heights;
    } rows[] = {
        // The base is the smallest size named (5: 6 high). A later line no taller
        // than the base takes the height of the format at its end.
        {"a\n<size=5>b</size>", 1, 6, {12, 12}},
        {"a\n<size=5>b\n</size>", 1, 6, {12, 6, 12}},
        {"<size=5>a</size>\n\n", 1, 6, {6, 12, 12}},
        {"a\na", 1, 12, {12, 12}},
        // Tag sizes come scaled from the markup once: 2 x 5 is 12 high at line spacing 12 per 10.
        {"<size=5>a</size>", 2, 12, {12}},
    };
    for (const auto& row : rows)
    {
        Settings s;
        // Applied a second time, a scale of 2 would turn size 5 into 20 and the line into 24.
        s.scale = row.scale;
        Laid laid(row.text, &font, s);
        ASSERT_TRUE(laid.generator.Run(true)) << row.text;
        EXPECT_EQ(laid.generator.GetBaseLineHeight(), row.base) << row.text;
        EXPECT_EQ(laid.LineHeights(), row.heights) << row.text;
    }
}

// 16382 characters and the added line feed take 4 * 16383 = 65532 vertices, so the highest index
// is 65531 and fits 16 bits. Longer text is cut to that count before the arrays are sized.
TEST_F(TextLayoutTest, LongTextIsCutToWhatSixteenBitIndicesReach)
{
    Font& font = StaticFont();
    const struct
    {
        size_t length;
        int count;
    } rows[] = {{16382, 16382}, {16383, 16382}, {20000, 16382}, {100, 100}};
    for (const auto& row : rows)
    {
        Laid laid(std::string(row.length, 'a').c_str(), &font);
        ASSERT_TRUE(laid.generator.Run(true));
        EXPECT_EQ(laid.generator.GetCharCount(), row.count);
        EXPECT_EQ(laid.generator.GetReservedVertexCount(), 4 * row.count + 4);
        EXPECT_EQ(laid.generator.GetWrittenVertexCount(), 4 * row.count + 4);
        EXPECT_EQ(laid.generator.GetCursorPositions().size(), size_t(row.count) + 1);
        // The last triangle ends on the first corner of its quad, which for the last character is
        // 4 * count - 4.
        EXPECT_EQ(laid.generator.GetIndexList(0).back(), UInt16(4 * row.count - 4));
    }
    // A tag the cut runs through: every kept position still has its four vertices.
    Laid cut((std::string(16380, 'a') + "<color=red>b</color>").c_str(), &font);
    // The cut keeps two units of the opening tag. They own vertices like other characters but draw
    // nothing, so only the 16380 glyphs have indices.
    ASSERT_TRUE(cut.generator.Run(true));
    EXPECT_EQ(cut.generator.GetCharCount(), 16382);
    EXPECT_EQ(cut.generator.GetWrittenVertexCount(), 4 * 16383);
    EXPECT_EQ(cut.generator.GetIndexList(0).size(), 6u * 16380);
}

// The key is an ordered pair: "ab" and "ba" have values of their own, and "aa" has none. At the
// font's size 'b' lands at 7 - 2 = 5. At size 20 the kerning doubles, 7 - 4 = 3, while the advance
// stays 7 because the static font has just one size. "ba" gives 6 + 1 = 7.
TEST_F(TextLayoutTest, KerningMovesThePairScaledToTheSize)
{
    Font& font = StaticFont();
    font.GetKerningValues()[KerningPair('a', 'b')] = -2.0f;
    font.GetKerningValues()[KerningPair('b', 'a')] = 1.0f;
    LogCapture log; // a static font answers other sizes at its own, with an error
    // The pen of the second character (its box starts 1 right of it for an 'a').
    const struct
    {
        const char* text;
        int fontSize;
        float pen;
    } rows[] = {{"ab", 0, 5}, {"ab", 20, 3}, {"ba", 0, 7}, {"aa", 0, 7}};
    for (const auto& row : rows)
    {
        Settings s;
        s.fontSize = row.fontSize;
        Laid laid(row.text, &font, s);
        ASSERT_TRUE(laid.generator.Run(true));
        // Vertex 4 is the left edge of the second glyph's box. Taking off the gap between pen and
        // box leaves the pen.
        const float boxX = row.text[1] == 'a' ? 1.0f : 0.0f;
        EXPECT_EQ(laid.vertices[4].position.x - boxX, row.pen) << row.text << " " << row.fontSize;
    }
}

// Indices count the raw text. The opening tag is 11 units long, so the 'a' after the 'b' is
// character 12 and its vertices start at 4 * 12. The closing tag brings the total to 21 units, and
// their vertices are written as well.
TEST_F(TextLayoutTest, MarkupColoursAndMaterials)
{
    Font& font = StaticFont();
    Laid colored("b<color=red>a</color>", &font);
    ASSERT_TRUE(colored.generator.Run(true));
    EXPECT_EQ(colored.vertices[4 * 12].color, ColorRGBA32(255, 0, 0, 255));
    EXPECT_EQ(colored.vertices[0].color, kWhite);
    EXPECT_EQ(colored.Cursor(12), Vector2f(6, 0));
    for (int tag = 1; tag < 12; ++tag) // a tag's own units have no position or advance
    {
        EXPECT_EQ(colored.Cursor(tag), Vector2f(0, 0)) << tag;
        EXPECT_EQ(colored.generator.GetCharAdvances()[size_t(tag)], 0.0f) << tag;
    }
    EXPECT_EQ(colored.generator.GetWrittenVertexCount(), 4 * 21 + 4);

    const struct
    {
        const char* text;
        // The material count is the highest index used plus one, even when the lists below it are
        // empty: material 2 gives 3. An index outside 0 to 7 falls back to list 0 with one
        // warning, and the glyph or quad is still drawn.
        int materials, list;
        std::vector<std::string> warnings;
    } rows[] = {
        {"<material=2>a</material>", 3, 2, {}},
        {"<material=7>a</material>", 8, 7, {}},
        {"<material=8>a</material>", 1, 0, {"Only 8 materials are allowed per TextMesh."}},
        {"<material=-1>a</material>", 1, 0, {"Only 8 materials are allowed per TextMesh."}},
        {"<quad material=9>", 1, 0, {"Only 8 materials are allowed per TextMesh."}},
    };
    for (const auto& row : rows)
    {
        LogCapture log;
        Laid laid(row.text, &font);
        ASSERT_TRUE(laid.generator.Run(true)) << row.text;
        EXPECT_EQ(laid.generator.GetMaterialCount(), row.materials) << row.text;
        EXPECT_EQ(laid.generator.GetIndexList(row.list).size(), 6u) << row.text;
        std::vector<std::string> warnings;
        // Other log entries are passed over; only the warnings are compared.
        for (const LogCapture::Entry& entry : log.Entries())
            if (entry.type == kLogTypeWarning)
                warnings.push_back(entry.message);
        EXPECT_EQ(warnings, row.warnings) << row.text;
    }
}

// A quad is as tall as the ascent, 8, and takes its width from the aspect: 8 * 2 / 1 = 16. Its
// texture rectangle starts at (0.5, 0.25) and is 2 by 1 in size, so the upper left corner gets v
// 0.25 + 1 = 1.25 and the lower right corner u 0.5 + 2 = 2.5.
TEST_F(TextLayoutTest, QuadsTakeTheAscentAndTheirAspect)
{
    Font& font = StaticFont();
    Laid laid("<quad x=0.5 y=0.25 width=2 height=1>a", &font);
    ASSERT_TRUE(laid.generator.Run(true));
    const int c = 36; // the tag's length: the quad owns its last unit's vertices
    const TextVertex* q = &laid.vertices[size_t(4 * c - 4)];
    // 16 wide (ascent 8 x 2 / 1), moved down by 4 because the line grew to 16.
    EXPECT_EQ(q[0].position, Vector3f(0, 4, 0));
    EXPECT_EQ(q[1].position, Vector3f(16, 4, 0));
    EXPECT_EQ(q[2].position, Vector3f(16, 12, 0));
    EXPECT_EQ(q[3].position, Vector3f(0, 12, 0));
    EXPECT_EQ(q[0].uv, Vector2f(0.5f, 1.25f));
    EXPECT_EQ(q[2].uv, Vector2f(2.5f, 0.25f));
    const dynamic_array<UInt16>& list = laid.generator.GetIndexList(0);
    // Six indices for the quad and six for the 'a'; the tag's other units draw nothing.
    ASSERT_EQ(list.size(), 12u);
    EXPECT_EQ(std::vector<UInt16>(list.begin(), list.begin() + 6),
              (std::vector<UInt16>{4 * c - 3, 4 * c - 2, 4 * c - 4, 4 * c - 2, 4 * c - 1, 4 * c - 4}));
    // The 'a' follows at the quad's right edge, on the same lowered line.
    EXPECT_EQ(laid.Cursor(c), Vector2f(16, 4));
    EXPECT_EQ(laid.LineHeights(), std::vector<float>{16});

    // A quad of no height or a size that is not a number takes no room.
    const char* const degenerate[] = {"<quad height=0>a", "<quad width=0 height=0>a", "<quad height=nan>a",
                                      "<quad width=inf>a", "<quad width=nan>a"};
    for (const char* text : degenerate)
    {
        Laid zero(text, &font);
        ASSERT_TRUE(zero.generator.Run(true)) << text;
        // The 'a' is the last character, so the vertices checked below, from 4 * at - 4, are those
        // of the tag's final unit.
        const int at = int(std::string(text).size()) - 1;
        EXPECT_EQ(zero.Cursor(at), Vector2f(0, 0)) << text;
        EXPECT_EQ(zero.LineHeights(), std::vector<float>{12}) << text;
        const Rectf bounds = zero.generator.GetBounds();
        EXPECT_TRUE(std::isfinite(bounds.width) && std::isfinite(bounds.height)) << text;
        EXPECT_EQ(bounds.height, 12.0f) << text;
        for (int k = 0; k < 4; ++k)
            EXPECT_TRUE(std::isfinite(zero.vertices[size_t(4 * at - 4 + k)].position.x)) << text;
    }
}

// Results must not pile up over repeated calls. If a second Run kept the old lines or indices, the
// counts compared below would differ from those of a single run.
TEST_F(TextLayoutTest, RepeatedCallsGiveTheSameLayout)
{
    Font& font = StaticFont();
    Settings s;
    s.maxWidth = 20;
    Laid once("ab ab", &font, s);
    ASSERT_TRUE(once.generator.Run(true));
    Laid twice("ab ab", &font, s);
    ASSERT_TRUE(twice.generator.Run(true));
    EXPECT_TRUE(twice.generator.Layout()); // a second Layout lays nothing out again
    ASSERT_TRUE(twice.generator.Run(true)); // a second Run starts over
    Laid direct("ab ab", &font, s);
    EXPECT_TRUE(direct.generator.Layout()); // Layout without Prepare prepares first
    for (const Laid* laid : {&twice, &direct})
    {
        EXPECT_EQ(laid->generator.GetWrittenVertexCount(), once.generator.GetWrittenVertexCount());
        EXPECT_EQ(laid->LineStarts(), once.LineStarts());
        EXPECT_EQ(laid->generator.GetIndexList(0).size(), once.generator.GetIndexList(0).size());
        EXPECT_EQ(laid->generator.GetBounds(), once.generator.GetBounds());
        for (int i = 0; i <= once.generator.GetCharCount(); ++i)
            EXPECT_EQ(laid->Cursor(i), once.Cursor(i)) << i;
    }
}

// Extreme input has no single right picture, so this test checks what a renderer relies on
// instead: whole quads and whole triangles, indices below the written count, a vertex array of
// exactly the reserved size and one height per line start.
TEST_F(TextLayoutTest, OddSettingsKeepTheGeometryWhole)
{
    Font& font = StaticFont();
    LogCapture log;
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const struct
    {
        const char* text;
        float maxWidth, maxHeight, scale, lineSpacing;
        // The last row's tab size is the smallest int, written as a difference because 2147483648
        // on its own does not fit an int. A quad of width 1e38 and height 1e-38 has an aspect
        // beyond the range of float.
        int alignment, tabSize;
    } rows[] = {
        {"ab ab\tab\nab", 0.5f, 1e6f, 1, 1, 1, 4},   // every character breaks its line
        {"ab ab\tab\nab", 20, -1, 1, 1, 2, 4},       // not even the first line fits
        {"ab <size=0>ab</size> <size=99999999999>a</size>", 30, 1e6f, 1, 1, 1, 4},
        {"<quad width=1e38 height=1e-38>a<quad size=2147483647>", 10, 1e6f, 1, 1, 0, 4},
        {"<b><i><color=#f00f>ab</color></i></b> ab", 10, 40, nan, 1, 1, 4},
        {"a\tb\tc", nan, nan, 1, nan, 2, 2147483647},
        {"<material=2147483647>a</material><material=3>b", 15, 1e6f, 1, 0, 1, -2147483647 - 1},
    };
    for (const auto& row : rows)
    {
        Settings s;
        s.maxWidth = row.maxWidth;
        s.maxHeight = row.maxHeight;
        s.scale = row.scale;
        s.lineSpacing = row.lineSpacing;
        s.alignment = row.alignment;
        s.tabSize = row.tabSize;
        Laid laid(row.text, &font, s);
        // The result is left unread, since some rows are cut and return false.
        laid.generator.Run(false);
        const TextLayoutGenerator& g = laid.generator;
        EXPECT_LE(g.GetWrittenVertexCount(), g.GetReservedVertexCount()) << row.text;
        EXPECT_EQ(int(laid.vertices.size()), g.GetReservedVertexCount()) << row.text;
        EXPECT_EQ(g.GetWrittenVertexCount() % 4, 0) << row.text;
        for (int m = 0; m < TextLayoutGenerator::kMaxMaterials; ++m)
        {
            EXPECT_EQ(g.GetIndexList(m).size() % 6, 0u) << row.text;
            // A list beyond the material count must be empty, or its triangles would be missed by
            // code that stops at the count.
            if (m >= g.GetMaterialCount())
                EXPECT_TRUE(g.GetIndexList(m).empty()) << row.text << " " << m;
            for (UInt16 index : g.GetIndexList(m))
                EXPECT_LT(int(index), g.GetWrittenVertexCount()) << row.text;
        }
        EXPECT_EQ(g.GetLineStarts().size(), g.GetLineHeights().size()) << row.text;
    }
}

// Without a font the character count is 0 although the string holds two, and the error is logged
// exactly once over building and running. The capture comes first so that it covers both.
TEST_F(TextLayoutTest, NoFontLaysOutNothing)
{
    LogCapture log;
    Laid laid("ab", nullptr);
    EXPECT_FALSE(laid.generator.Run(false));
    EXPECT_EQ(laid.generator.GetWrittenVertexCount(), 0);
    EXPECT_EQ(laid.generator.GetCharCount(), 0);
    EXPECT_EQ(laid.generator.GetBounds(), Rectf());
    EXPECT_EQ(fonttest::Errors(log), std::vector<std::string>{"The text layout has no font."});
}

// A dynamic font over Liberation Sans on the recording device.
using DynamicTextLayoutTest = fonttexturetest::FontTextureTest;

// In the first row the base comes from the size 40 in the tag, although 'b' is laid out at the
// smaller 20; the general size counts only where no tag names one. In the third row the base is 18
// * 10 / 16 = 11.25 and the offset 14 * (30 / 16 - 1) = 12.25, so the line is 23.5 high.
TEST_F(DynamicTextLayoutTest, SizeTagsSetTheBaseLineAndTheFirstLineOffset)
{
    Font& font = MakeFont(16);
    font.SetFontData(fonttest::ReadFile(fonttest::kLiberationSans));
    FontTestAccess::Names(font) = {"Liberation Sans"};
    font.SetLineSpacing(18.0f);
    font.SetAscent(14.0f);
    font.PostLoad(1);
    // Base: the smallest size a size tag names; the first line: its tallest character.
    const struct
    {
        const char* text;
        int baseSize, tallestSize;
    } rows[] = {{"<size=40>A</size>b", 40, 40}, {"Ab", 20, 20}, {"<size=10>A</size><size=30>b</size>", 10, 30}};
    for (const auto& row : rows)
    {
        Settings s;
        s.fontSize = 20;
        Laid laid(row.text, &font, s);
        ASSERT_TRUE(laid.generator.Run(true)) << row.text;
        const float base = font.GetLineSpacing(row.baseSize);
        EXPECT_FLOAT_EQ(laid.generator.GetBaseLineHeight(), base) << row.text;
        // The first line of a dynamic font moves down as far as its ascent grows.
        const float offset = font.GetAscent() * (float(row.tallestSize) / 16.0f - 1.0f);
        EXPECT_NEAR(laid.generator.GetFirstLineOffset(), offset, 1e-3f) << row.text;
        ASSERT_EQ(laid.LineHeights().size(), 1u);
        EXPECT_NEAR(laid.LineHeights()[0], base + offset, 1e-3f) << row.text;
        // The bounds leave the first line's offset out: they are as high as the base alone.
        EXPECT_NEAR(laid.generator.GetBounds().height, base, 1e-3f) << row.text;
        EXPECT_GT(laid.generator.GetBounds().width, 0.0f) << row.text;
    }
    // A wrapped first line takes the offset of the part it keeps; the rest moves under it.
    Settings s;
    s.fontSize = 20;
    s.maxWidth = 40;
    Laid wrapped("<size=40>A</size> bbbbbb", &font, s);
    ASSERT_TRUE(wrapped.generator.Run(true));
    // The 'A' at size 40 stays on the first line, so the offset is 14 * 1.5 = 21.
    const float offset = font.GetAscent() * (40.0f / 16.0f - 1.0f);
    EXPECT_NEAR(wrapped.generator.GetFirstLineOffset(), offset, 1e-3f);
    ASSERT_GE(wrapped.LineStarts().size(), 2u);
    // The tags count as well: 9 units, the 'A', 7 units and the blank take 0 to 17.
    EXPECT_EQ(wrapped.LineStarts()[1], 18); // the word after the blank
    EXPECT_EQ(wrapped.Cursor(18).x, 0.0f);
    // The second line lies below the offset by a line of size 20, the size in force after the
    // closing tag: 21 + 22.5 = 43.5.
    EXPECT_NEAR(wrapped.Cursor(18).y, offset + font.GetLineSpacing(20), 1e-3f);
}
} // namespace
