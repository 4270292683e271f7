// The scripts' text generator record: the box, its pivot and anchor, the flip
// to y up, the overflow extents, and the size search of a dynamic font.
#include <gtest/gtest.h>
#include <cfloat>
#include <cmath>
#include <memory>
#include <vector>
#include "Runtime/Fonts/Tests/DynamicFontTextureTestSupport.h"
#include "Runtime/Fonts/Tests/FontTestSupport.h"
#include "Runtime/IMGUI/TextGeneratorData.h"
#include "Runtime/IMGUI/Tests/StaticTestFont.h"

namespace textgeneratordatatests
{
const ColorRGBA32 kWhite(255, 255, 255, 255);

// The layout the record starts from: the same text, font and limits.
struct Layout
{
    // Builds the generator with font size 0, rich text on, line spacing 1, tab size 4, no pixel
    // correction and scale 1, then lays the text out at once, so a test can read the results
    // straight after construction.
    Layout(const char* text, Font& font, float maxWidth, float maxHeight, int alignment)
        : string(text), generator(string, &font, kWhite, 0, maxWidth, maxHeight, true, 0, 1.0f, alignment, 4, false,
                                  1.0f, vertices)
    {
        // Passing false lays out the first line even where it is taller than maxHeight.
        generator.Run(false);
    }
    // The declaration order matters: members are built in this order, and the generator is
    // constructed with the string and the vertex array, so both have to exist before it.
    UTF16String string;
    dynamic_array<TextVertex> vertices;
    TextLayoutGenerator generator;
};

// Arguments of one Populate call. The default anchor and pivot shift nothing: column 0 and row 0
// add no offset, and pivot (0, 1) subtracts 100 * 0 across and 50 * (1 - 1) down. A test that
// changes one field therefore sees the effect of that field alone.
struct Request
{
    const char* text = "ab";
    int fitMode = kTextFitWrap;
    int anchor = 0;
    Vector2f extents = Vector2f(100.0f, 50.0f);
    Vector2f pivot = Vector2f(0.0f, 1.0f);
    int fontSize = 0;
};

void Populate(TextGeneratorData& data, Font* font, const Request& r)
{
    data.Populate(r.text, font, kWhite, r.fontSize, 0, true, r.fitMode, r.anchor, r.extents, r.pivot);
}

// Flattens the quad corners and then the cursors into one list, so that a single comparison covers
// two whole records, their counts included. An empty record gives an empty list, hence the callers
// check validity as well.
std::vector<float> Positions(const TextGeneratorData& data)
{
    std::vector<float> out;
    for (int i = 0; i < data.GetVertexCount(); ++i)
        out.insert(out.end(), {data.vertices[i].position.x, data.vertices[i].position.y});
    for (int i = 0; i < data.GetCharacterCount(); ++i)
        out.insert(out.end(), {data.characters[i].cursorPos.x, data.characters[i].cursorPos.y});
    return out;
}

using TextGeneratorDataTest = imguitest::StaticFontTest;

// Compares the record with a bare layout of the same text, moved by hand. For anchor 4 and pivot
// (0.5, 0.5), x is 100/2 - 100 * 0.5 = 0. The 12 high line leaves 50 - 12 = 38 spare, so y is 38/2
// - 50 * 0.5 = -6, and after the flip the text's top lies at y 6.
TEST_F(TextGeneratorDataTest, TheBoxPivotAndAnchorPlaceTheFlippedText)
{
    Font& font = StaticFont();
    // Offsets by column (0, W/2, W) less W * pivot.x, and by row (0, extra/2,
    // extra; extra = H - text height) less H * (1 - pivot.y); y flipped.
    const struct
    {
        int anchor;
        Vector2f pivot;
        float offsetX, offsetY;
    } rows[] = {
        {0, Vector2f(0.5f, 0.5f), -50.0f, -25.0f}, // the text starts at x -50, its top at y 25
        {0, Vector2f(0.0f, 1.0f), 0.0f, 0.0f},
        {2, Vector2f(0.0f, 1.0f), 100.0f, 0.0f},
        {4, Vector2f(0.5f, 0.5f), 0.0f, 19.0f - 25.0f},
        {8, Vector2f(1.0f, 0.0f), 0.0f, 38.0f - 50.0f},
        {7, Vector2f(0.0f, 1.0f), 50.0f, 38.0f},
        {12, Vector2f(0.0f, 1.0f), 0.0f, 0.0f}, // not an anchor: upper left
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.anchor);
        TextGeneratorData data;
        Request r;
        r.anchor = row.anchor;
        r.pivot = row.pivot;
        Populate(data, &font, r);
        ASSERT_TRUE(data.valid);
        // The column of the anchor is the alignment of the layout. The generator aligns lines
        // about x 0, which is why the column offsets of W/2 and W are still needed to bring them
        // into the box.
        const int alignment = row.anchor >= 0 && row.anchor <= 8 ? row.anchor % 3 : 0;
        Layout layout("ab", font, 100.0f, 50.0f, alignment);
        ASSERT_EQ(data.GetVertexCount(), layout.generator.GetWrittenVertexCount());
        // Four vertices each for 'a', 'b' and the line feed the layout adds at the end; the
        // cursors below likewise number one more than the characters.
        ASSERT_EQ(data.GetVertexCount(), 12);
        for (int i = 0; i < data.GetVertexCount(); ++i)
        {
            EXPECT_FLOAT_EQ(data.vertices[i].position.x, layout.vertices[i].position.x + row.offsetX) << i;
            EXPECT_FLOAT_EQ(data.vertices[i].position.y, -(row.offsetY + layout.vertices[i].position.y)) << i;
        }
        ASSERT_EQ(data.GetCharacterCount(), 3);
        EXPECT_FLOAT_EQ(data.characters[0].cursorPos.x, layout.generator.GetCursorPositions()[0].x + row.offsetX);
        // The first line's cursor has y 0 in the layout, so only the flipped offset is left.
        EXPECT_FLOAT_EQ(data.characters[0].cursorPos.y, -row.offsetY);
        EXPECT_EQ(data.characters[0].charWidth, 7.0f);
        EXPECT_EQ(data.rectWidth, 100.0f);
        EXPECT_EQ(data.rectHeight, 50.0f);
    }
}

// With a box 5 high the spare height is 5 - 12 = -7. It counts as none, so the middle and lower
// rows give the same positions as the upper row of their column instead of rising above the box.
TEST_F(TextGeneratorDataTest, ALineTallerThanTheBoxHangsFromItsTop)
{
    Font& font = StaticFont();
    const auto laid = [&](int anchor, float height) {
        TextGeneratorData data;
        Request r;
        r.anchor = anchor;
        r.extents = Vector2f(100.0f, height);
        Populate(data, &font, r);
        EXPECT_TRUE(data.valid);
        return Positions(data);
    };
    const struct
    {
        int anchor, asIf;
    } rows[] = {{4, 1}, {7, 1}, {3, 0}, {8, 2}, {5, 2}};
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.anchor);
        EXPECT_EQ(laid(row.anchor, 5.0f), laid(row.asIf, 5.0f)); // the line is 12 high
        // The control: with 38 to spare the rows do differ, so the equality above is not trivially
        // true.
        EXPECT_NE(laid(row.anchor, 50.0f), laid(row.asIf, 50.0f));
    }
}

TEST_F(TextGeneratorDataTest, OverflowReportsTheTextsOwnRoundedSize)
{
    Font& font = StaticFont();
    TextGeneratorData data;
    Request r;
    r.text = "rr ab rr";
    r.fitMode = kTextFitOverflow;
    r.extents = Vector2f(5.0f, 5.0f);
    Populate(data, &font, r);
    ASSERT_TRUE(data.valid);
    // The 5 by 5 box plays no part in an overflowing layout, so the reference has no practical
    // limits. Its width is 4 * 4.6 + 2 * 3 + 13 = 37.4, reported as 37.
    Layout layout("rr ab rr", font, FLT_MAX, FLT_MAX, 0);
    const Rectf bounds = layout.generator.GetBounds();
    EXPECT_EQ(data.rectWidth, std::floor(bounds.width + 0.5f));
    EXPECT_EQ(data.rectHeight, std::floor(bounds.height + 0.5f));
    EXPECT_NE(bounds.width, data.rectWidth); // 4.6-wide glyphs: a fraction to round
    EXPECT_EQ(data.GetLineCount(), 1);       // no wrap at the box width
}

TEST_F(TextGeneratorDataTest, LinesKeepTheirStartAndWholeHeight)
{
    Font& font = StaticFont();
    font.SetLineSpacing(12.75f);
    TextGeneratorData data;
    Request r;
    r.text = "ab\nb";
    Populate(data, &font, r);
    ASSERT_EQ(data.GetLineCount(), 2);
    EXPECT_EQ(data.lines[0].startCharIdx, 0);
    // The line feed belongs to the line it ends: 'a', 'b' and the feed take 0 to 2.
    EXPECT_EQ(data.lines[1].startCharIdx, 3);
    EXPECT_EQ(data.lines[0].height, 12); // truncated
    EXPECT_EQ(data.GetCharacterCount(), 5);
    // The cursor keeps the fraction that the whole-number line height drops.
    EXPECT_FLOAT_EQ(data.characters[3].cursorPos.y, -12.75f);
}

// A static font has no other sizes to search, so the three fitting modes have to give exactly the
// positions of plain wrapping, even where the text does not fit.
TEST_F(TextGeneratorDataTest, FitModesOfAStaticFontWrapAndCut)
{
    Font& font = StaticFont();
    Request r;
    r.text = "ab ab ab";
    r.extents = Vector2f(20.0f, 5.0f); // nothing fits
    TextGeneratorData wrapped;
    Populate(wrapped, &font, r);
    ASSERT_TRUE(wrapped.valid);
    for (int mode : {kTextFitShrink, kTextFitGrow, kTextFitBest})
    {
        SCOPED_TRACE(mode);
        TextGeneratorData data;
        r.fitMode = mode;
        Populate(data, &font, r);
        EXPECT_TRUE(data.valid);
        EXPECT_EQ(Positions(data), Positions(wrapped));
    }
}

TEST_F(TextGeneratorDataTest, NoFontLeavesNothingValid)
{
    Font& font = StaticFont();
    TextGeneratorData data;
    EXPECT_EQ(data.GetVertexCount() + data.GetCharacterCount() + data.GetLineCount(), 0);
    Populate(data, &font, Request());
    EXPECT_TRUE(data.valid);
    // The same record is filled again on purpose: the earlier, valid result has to be cleared too.
    Populate(data, nullptr, Request());
    EXPECT_FALSE(data.valid);
    EXPECT_EQ(data.GetVertexCount() + data.GetCharacterCount() + data.GetLineCount(), 0);
}

// A dynamic font over Liberation Sans on the recording device.
class DynamicTextGeneratorDataTest : public fonttexturetest::FontTextureTest
{
protected:
    // Size 16, line spacing 18 and ascent 14 are the numbers behind the expected sizes and heights
    // in the tests below.
    void SetUp() override
    {
        FontTextureTest::SetUp();
        m_Font = &MakeFont(16);
        m_Font->SetFontData(fonttest::ReadFile(fonttest::kLiberationSans));
        FontTestAccess::Names(*m_Font) = {"Liberation Sans"};
        m_Font->SetLineSpacing(18.0f);
        m_Font->SetAscent(14.0f);
        m_Font->PostLoad(1);
    }
    // The size a search lands on: the advance of its first glyph tells it.
    float AdvanceAt(int size) { return m_Font->GetAdvanceWidth('A', size, 0); }

    Font* m_Font = nullptr;
};

// Size 24 is 27 high and size 25 is 28.125, so 24 is the limit. Shrinking only goes down from the
// requested size and growing only up, which is why 40 stays 40 when growing. In a box 0.5 high
// even size 1, 1.125 high, fails and the record is invalid. The width of 1000 leaves the decision
// to the height.
TEST_F(DynamicTextGeneratorDataTest, SizeSearchFindsTheLargestSizeThatFits)
{
    // A line of size i is 18 i / 16 high: a box 27 high holds size 24 at most.
    const struct
    {
        int mode, fontSize;
        float height;
        int expected; // 0: no result
    } rows[] = {
        {kTextFitShrink, 40, 27.0f, 24}, {kTextFitShrink, 20, 27.0f, 20}, {kTextFitShrink, 40, 0.5f, 0},
        {kTextFitGrow, 12, 27.0f, 24},   {kTextFitGrow, 40, 27.0f, 40},   {kTextFitBest, 12, 27.0f, 24},
        {kTextFitBest, 40, 27.0f, 24},   {kTextFitBest, 40, 0.5f, 0},     {kTextFitWrap, 40, 27.0f, 40},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(testing::Message() << row.mode << " from " << row.fontSize << " in " << row.height);
        TextGeneratorData data;
        Request r;
        r.text = "A";
        r.fitMode = row.mode;
        r.fontSize = row.fontSize;
        r.extents = Vector2f(1000.0f, row.height);
        Populate(data, m_Font, r);
        if (row.expected == 0)
        {
            EXPECT_FALSE(data.valid);
            EXPECT_EQ(data.GetVertexCount() + data.GetCharacterCount() + data.GetLineCount(), 0);
            continue;
        }
        ASSERT_TRUE(data.valid);
        EXPECT_FLOAT_EQ(data.characters[0].charWidth, AdvanceAt(row.expected));
        // One line: 18 i / 16 and the first line's offset 14 (i / 16 - 1).
        EXPECT_NEAR(data.lines[0].height, 2 * row.expected - 14, 1);
    }
}

TEST_F(DynamicTextGeneratorDataTest, SearchesEndWithoutAPositiveSizeOrALimit)
{
    Request r;
    r.text = "";
    r.fitMode = kTextFitGrow;
    r.extents = Vector2f(INFINITY, INFINITY); // every size fits: growth stops at the largest glyph
    TextGeneratorData data;
    Populate(data, m_Font, r);
    EXPECT_TRUE(data.valid);
    EXPECT_EQ(data.GetCharacterCount(), 1);
    EXPECT_EQ(data.lines[0].height,
              int(m_Font->GetLineSpacing(TextGeneratorData::kLargestSearchSize) + m_Font->GetAscent() *
                  (TextGeneratorData::kLargestSearchSize / 16.0f - 1.0f)));

    // A box 0.5 high would leave shrinking and best fit without a result at a usual size; with a
    // negative size the one trial is kept as it is.
    m_Font->SetFontSize(-12); // nothing to scale: one trial
    r.text = "A";
    r.extents = Vector2f(100.0f, 0.5f);
    for (int mode : {kTextFitShrink, kTextFitGrow, kTextFitBest})
    {
        // The comma expression sets the mode first and then passes the request.
        Populate(data, m_Font, (r.fitMode = mode, r));
        EXPECT_TRUE(data.valid) << mode;
    }
}

// The quad's aspect divides 5 by 0. A line height that is not finite has no defined conversion to
// int, so the bounds below check that an ordinary height came out.
TEST_F(DynamicTextGeneratorDataTest, AQuadWithoutHeightKeepsLineHeightsWhole)
{
    Request r;
    r.text = "x<quad height=0 width=5>y";
    TextGeneratorData data;
    Populate(data, m_Font, r);
    ASSERT_TRUE(data.valid);
    ASSERT_EQ(data.GetLineCount(), 1);
    EXPECT_GT(data.lines[0].height, 0);
    EXPECT_LT(data.lines[0].height, 100);
}
} // namespace textgeneratordatatests
