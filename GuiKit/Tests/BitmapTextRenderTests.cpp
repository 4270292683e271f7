/*
 * Checks the quads and measurements of dfBitmapTextRenderer against numbers worked out from the
 * fixture font's glyph rows. A test obtains a renderer from the font, sets its fields and calls
 * Render or MeasureString, which split the text into tokens and group those into line records;
 * Render also fills a dfRenderData with quads. The line records belong to one use of the renderer
 * and are read before Release. Expected buffers are put together by Quads from Quad entries, in
 * drawing order. Y runs down from 0, so lower edges have the more negative values.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "GuiKit/Controls/dfLabel.h"
#include "GuiKit/Render/dfBitmapTextRenderer.h"
#include "GuiKit/Render/dfEnums.h"
#include "GuiKit/Tests/BitmapTextTestSupport.h"
#include "GuiKit/Tests/GuiKitTestSupport.h"
#include "GuiKit/Tests/RenderTestSupport.h"
#include "Platform/Managed/Tests/ExceptionTestSupport.h"

namespace bitmaptext_tests {

using namespace GuiKit;
using managed::Ref;
using managed::testsupport::RaisedName;
using RenderTest::GoldenBuffer;
using VelmoEngine::Color32;
using VelmoEngine::Vector2;
using VelmoEngine::Vector3;

// Each glyph's texture box in the fixture (BitmapTextTestSupport.h): left and top inset 1/8 texel, right twice,
// bottom not at all.
struct UvBox
{
    // v grows upwards, so top is normally the larger of the two.
    float left, right, top, bottom;
};
// Glyph a is 4 x 6 texels in the corner of an 80 x 40 texture: left 0 - 0.125/80, right 4/80 -
// 0.25/80 = 0.046875, top 1 - 0.125/40 = 0.996875, bottom 1 - 6/40 = 0.85.
constexpr UvBox kUvA{-0.0015625f, 0.046875f, 0.996875f, 0.85f};
constexpr UvBox kUvB{0.0484375f, 0.096875f, 0.996875f, 0.8f};
// A lies 16 texels right and 8 down: left 16/80 - 0.125/80 = 0.1984375, top 1 - 8/40 - 0.125/40 =
// 0.796875, bottom 1 - 16/40 = 0.6.
constexpr UvBox kUvCapitalA{0.1984375f, 0.259375f, 0.796875f, 0.6f};
constexpr UvBox kUvV{0.0984375f, 0.159375f, 0.996875f, 0.8f};
// With no height and an inset at the top alone, the dash's top v ends up below its bottom v.
constexpr UvBox kUvDash{0.2984375f, 0.334375f, 0.996875f, 1.0f};
// The whole "plain" item, as sprite tags draw it.
constexpr UvBox kUvPlainItem{0.0f, 0.5f, 1.0f, 0.5f};

constexpr Color32 kWhite{255, 255, 255, 255};
constexpr Color32 kRed{255, 0, 0, 255};

// Appends one quad to a golden: indices 0 1 3, 3 1 2 over top-left, top-right, bottom-right, bottom-left.
void AddQuad(GoldenBuffer& golden, float x0, float y0, float x1, float y1, UvBox uv, Color32 top, Color32 bottom)
{
    // Taken before the vertices go in, so it is the index of this quad's first corner: 0 for the
    // first quad, 4 for the second, whose indices become 4 5 7, 7 5 6.
    const int32_t base = static_cast<int32_t>(golden.vertices.size());
    for (int32_t i : {0, 1, 3, 3, 1, 2})
        golden.indices.push_back(base + i);
    golden.vertices.insert(golden.vertices.end(), {{x0, y0, 0.0f}, {x1, y0, 0.0f}, {x1, y1, 0.0f}, {x0, y1, 0.0f}});
    golden.uv.insert(golden.uv.end(),
                     {{uv.left, uv.top}, {uv.right, uv.top}, {uv.right, uv.bottom}, {uv.left, uv.bottom}});
    golden.colors.insert(golden.colors.end(), {top, top, bottom, bottom});
}
// Runs the entries in list order on one buffer. The order is part of the expectation, since it
// fixes where the vertices and indices of a quad land.
GoldenBuffer Quads(std::initializer_list<std::function<void(GoldenBuffer&)>> quads)
{
    GoldenBuffer golden;
    for (const auto& quad : quads)
        quad(golden);
    return golden;
}
// Puts off AddQuad until Quads supplies the buffer. Everything is captured by value, so the
// returned function can outlive the arguments. edit changes a copy of the box, for quads whose
// clipped side differs from the glyph's constant.
auto Quad(float x0, float y0, float x1, float y1, UvBox uv, Color32 top = kWhite, Color32 bottom = kWhite,
          std::function<void(UvBox&)> edit = nullptr)
{
    return [=](GoldenBuffer& golden) {
        UvBox box = uv;
        // Calling an empty std::function throws, and nullptr is the default here.
        if (edit)
            edit(box);
        AddQuad(golden, x0, y0, x1, y1, box, top, bottom);
    };
}

using Settings = std::function<void(dfBitmapTextRenderer&)>;

class BitmapTextRenderTest : public BitmapTextTest::BitmapFontTestBase
{
protected:
    // A renderer from the font: a unit per pixel, a box of 100 x 100 and the setup's settings.
    Ref<dfBitmapTextRenderer> Obtain(const Settings& setup)
    {
        Ref<dfBitmapTextRenderer> renderer = managed::As<dfBitmapTextRenderer>(m_BitmapFont->ObtainRenderer());
        renderer->PixelRatio = 1.0f;
        renderer->MaxSize = Vector2(100.0f, 100.0f);
        // Runs last, so that a setup can replace the ratio and the box set above.
        if (setup)
            setup(*renderer);
        return renderer;
    }
    // One text rendered into a new buffer; the renderer goes back to its pool.
    Ref<dfRenderData> Render(const std::string& text, const Settings& setup, Vector2* renderedSize = nullptr)
    {
        Ref<dfBitmapTextRenderer> renderer = Obtain(setup);
        Ref<dfRenderData> buffer = managed::New<dfRenderData>();
        renderer->Render(managed::String::FromUtf8(text), buffer);
        if (renderedSize)
            *renderedSize = renderer->RenderedSize;
        renderer->Release();
        return buffer;
    }
};

TEST_F(BitmapTextRenderTest, GlyphQuadsOnTheFixtureFontMatchTheirGoldens)
{
    // Alpha is 255 here although the setup gives the shadow 40 and the outline 70: the opacity
    // replaces the alpha of the colours.
    const Color32 shadow{10, 20, 30, 255};
    const Color32 outline{40, 50, 60, 255};
    const Color32 blue{0, 0, 255, 255};
    // Not white, so that a multiplication by the default colour shows. For an unknown colour name
    // both factors are this tint, and red becomes 200 * 200 / 255 = 156, green 39 and blue 9. A
    // sprite takes the tint once, as it stands.
    const Color32 tint{200, 100, 50, 255};
    struct Case
    {
        const char* name;
        std::string text;
        Settings setup;
        // The pen moves by xadvance: in "ab" the b starts at 5 + its xoffset 1 = 6 and the line
        // ends at 5 + 6 = 11. In "AV" the kerning of -1 puts V at 4, for a width of 5 - 1 + 5 = 9.
        // yoffset counts downwards, so a spans -2 to -8.
        GoldenBuffer golden;
        // In pixels, without PixelRatio, and no wider than MaxSize: the case with ratio 0.5 and a
        // box 8 wide expects 8 x 10, not 5.5 x 5.
        Vector2 renderedSize;
    } cases[] = {
        {"two glyphs, pen by the advance, quads by the offsets", "ab", nullptr,
         Quads({Quad(0, -2, 4, -8, kUvA), Quad(6, 0, 10, -8, kUvB)}), {11, 10}},
        {"kerning moves the second glyph and shortens the line", "AV", nullptr,
         Quads({Quad(0, 0, 5, -8, kUvCapitalA), Quad(4, 0, 9, -8, kUvV)}), {9, 10}},
        {"a tab is TabSize wide", "\ta", [](dfBitmapTextRenderer& r) { r.TabSize = 7; },
         Quads({Quad(7, -2, 11, -8, kUvA)}), {12, 10}},
        // Output units are pixels times PixelRatio from VectorOffset (z stays 0); MaxSize is in pixels: the line
        // of 11 is clipped at 10 + 8 * 0.5, the right u taken halfway back.
        {"offset, pixel ratio and the right clip", "ab",
         [](dfBitmapTextRenderer& r) {
             // At half a unit per pixel a starts at y = 20 - 2 * 0.5 = 19, and b would span x = 13
             // to 15. The limit at 14 cuts b in half, so its right u is midway between 0.0484375
             // and 0.096875.
             r.VectorOffset = Vector3(10, 20, 5);
             r.PixelRatio = 0.5f;
             r.MaxSize = Vector2(8, 100);
         },
         Quads({Quad(10, 19, 12, 16, kUvA),
                Quad(13, 20, 14, 16, kUvB, kWhite, kWhite, [](UvBox& uv) { uv.right = 0.07265625f; })}),
         {8, 10}},
        {"shadow, four outlines, then the glyph", "a",
         [&](dfBitmapTextRenderer& r) {
             // The glyph comes last so that it lies over its shadow and outlines. The outlines are
             // copies moved by 1 along both axes, one for each diagonal. None of these copies
             // counts in the rendered size, which stays 5 x 10.
             r.Shadow = r.Outline = true;
             r.ShadowOffset = Vector2(1, -1);
             r.ShadowColor = Color32(10, 20, 30, 40);
             r.OutlineSize = 1;
             r.OutlineColor = Color32(40, 50, 60, 70);
         },
         Quads({Quad(1, -3, 5, -9, kUvA, shadow, shadow), Quad(-1, -3, 3, -9, kUvA, outline, outline),
                Quad(-1, -1, 3, -7, kUvA, outline, outline), Quad(1, -3, 5, -9, kUvA, outline, outline),
                Quad(1, -1, 5, -7, kUvA, outline, outline), Quad(0, -2, 4, -8, kUvA)}),
         {5, 10}},
        {"a gradient colours the bottom corners", "a", [&](dfBitmapTextRenderer& r) { r.BottomColor = blue; },
         Quads({Quad(0, -2, 4, -8, kUvA, kWhite, blue)}), {5, 10}},
        {"a colour tag, its end tag, and an extra end tag", "[color #FF0000]a[/color]a[/color]a",
         [](dfBitmapTextRenderer& r) { r.ProcessMarkup = true; },
         Quads({Quad(0, -2, 4, -8, kUvA, kRed, kRed), Quad(5, -2, 9, -8, kUvA), Quad(10, -2, 14, -8, kUvA)}),
         {15, 10}},
        {"seven characters not hexadecimal are opaque black", "[color #GGGGGG]a",
         [](dfBitmapTextRenderer& r) { r.ProcessMarkup = true; },
         Quads({Quad(0, -2, 4, -8, kUvA, {0, 0, 0, 255}, {0, 0, 0, 255})}), {5, 10}},
        {"a colour tag without a value is white", "[color red][color]a",
         [](dfBitmapTextRenderer& r) { r.ProcessMarkup = true; }, Quads({Quad(0, -2, 4, -8, kUvA)}), {5, 10}},
        {"other values go to the colour names", "[color Red]a", [](dfBitmapTextRenderer& r) { r.ProcessMarkup = true; },
         Quads({Quad(0, -2, 4, -8, kUvA, kRed, kRed)}), {5, 10}},
        {"an unknown name is the default colour", "[color nocolour]a",
         [&](dfBitmapTextRenderer& r) {
             r.ProcessMarkup = true;
             r.DefaultColor = tint;
         },
         Quads({Quad(0, -2, 4, -8, kUvA, {200 * 200 / 255, 100 * 100 / 255, 50 * 50 / 255, 255},
                     {200 * 200 / 255, 100 * 100 / 255, 50 * 50 / 255, 255})}),
         {5, 10}},
        // Sprites: the item's aspect (40 x 20 texels) times the line height, the default colour.
        {"a sprite tag draws the item one line high", "[sprite plain]",
         [&](dfBitmapTextRenderer& r) {
             r.ProcessMarkup = true;
             r.DefaultColor = tint;
         },
         Quads({Quad(0, 0, 20, -10, kUvPlainItem, tint, tint)}), {20, 10}},
        {"a coloured sprite with ColorizeSymbols", "[color red][sprite plain]",
         [&](dfBitmapTextRenderer& r) {
             r.ProcessMarkup = true;
             // The sprite then takes the tag's red unchanged; multiplied by the tint it would come
             // out with 200 instead of 255.
             r.ColorizeSymbols = true;
             r.DefaultColor = tint;
         },
         Quads({Quad(0, 0, 20, -10, kUvPlainItem, kRed, kRed)}), {20, 10}},
        {"a missing sprite draws nothing and takes no width", "[sprite nothing]a",
         [](dfBitmapTextRenderer& r) { r.ProcessMarkup = true; }, Quads({Quad(0, -2, 4, -8, kUvA)}), {5, 10}},
        {"brackets are text without markup; characters without glyphs are skipped", "[x]a", nullptr,
         Quads({Quad(0, -2, 4, -8, kUvA)}), {5, 10}},
    };
    for (const Case& c : cases)
    {
        Vector2 rendered;
        const Ref<dfRenderData> buffer = Render(c.text, c.setup, &rendered);
        EXPECT_TRUE(RenderTest::BufferMatches(buffer, c.golden)) << c.name;
        EXPECT_EQ(rendered.x, c.renderedSize.x) << c.name;
        EXPECT_EQ(rendered.y, c.renderedSize.y) << c.name;
    }
}

TEST_F(BitmapTextRenderTest, EmptyTextDrawsAndMeasuresNothing)
{
    Ref<dfBitmapTextRenderer> renderer = Obtain(nullptr);
    const Ref<dfRenderData> buffer = managed::New<dfRenderData>();
    // A leftover value, so that the zeros below show Render resetting the size for empty text.
    renderer->RenderedSize = Vector2(3, 3);
    renderer->Render(managed::String::FromUtf8(""), buffer);
    EXPECT_EQ(buffer->Vertices->get_Count() + buffer->Triangles->get_Count(), 0);
    EXPECT_EQ(renderer->RenderedSize.x, 0.0f);
    EXPECT_EQ(renderer->RenderedSize.y, 0.0f);
    EXPECT_EQ(renderer->LineCount(), 0);
    const Vector2 measured = renderer->MeasureString(managed::String::FromUtf8(""));
    EXPECT_EQ(measured.x, 0.0f);
    EXPECT_EQ(measured.y, 0.0f);
    renderer->Release();
}

TEST_F(BitmapTextRenderTest, LinesBreakAtLineFeedsAtTheWidthAndStopAtTheHeight)
{
    using Lines = std::vector<std::pair<int32_t, int32_t>>;
    struct Case
    {
        const char* text;
        bool wrap;
        // Reaching the width is enough to wrap. "ab ab ab" at scale 1 needs 11 + 3 + 11 = 25 for
        // two words, so in a box of 25 each word gets its own line, and the spaces, tokens 1 and
        // 3, are in no record.
        Vector2 maxSize;
        float textScale;
        // First and last token index of a line, both inclusive. Tokens are whole words, single
        // line feeds and white space, so "a\nb" has the tokens 0, 1 and 2.
        Lines lines;
    } cases[] = {
        // The line feed ends the first line and belongs to it.
        {"a\nb", false, {100, 100}, 1, {{0, 1}, {2, 2}}},
        // Tokens ab, space, ab at scale 2: 22 + 6 + 22 reaches 50 and breaks; the space joins neither line.
        {"ab ab", true, {50, 100}, 2, {{0, 0}, {2, 2}}},
        {"ab ab", true, {51, 100}, 2, {{0, 2}}},
        {"ab ab", false, {50, 100}, 2, {{0, 2}}},
        {"ab ab ab", true, {25, 100}, 1, {{0, 0}, {2, 2}, {4, 4}}},
        // One word wider than the box stays on its line; white space never starts a wrap.
        {"abab", true, {8, 100}, 1, {{0, 0}}},
        {" ab", true, {1, 100}, 1, {{0, 1}}},
        // Room for two lines of 10: the third record takes every token left.
        {"a\nb\na\nb", false, {100, 20}, 1, {{0, 1}, {2, 3}, {4, 6}}},
        // No room at all: one record of everything.
        {"a\nb", false, {100, 0}, 1, {{0, 2}}},
    };
    for (const Case& c : cases)
    {
        Ref<dfBitmapTextRenderer> renderer = Obtain([&](dfBitmapTextRenderer& r) {
            r.WordWrap = c.wrap;
            r.MaxSize = c.maxSize;
            r.TextScale = c.textScale;
        });
        renderer->MeasureString(managed::String::FromUtf8(c.text));
        Lines got;
        // Read before Release, which empties the list of lines.
        for (int32_t i = 0; i < renderer->LineCount(); ++i)
            got.emplace_back((*renderer->lines)[i]->start, (*renderer->lines)[i]->end);
        EXPECT_EQ(got, c.lines) << c.text << " in " << c.maxSize.x << " x " << c.maxSize.y;
        renderer->Release();
    }
}

TEST_F(BitmapTextRenderTest, LineRecordsMeasureTheirTokensAndComeBackAtRelease)
{
    Ref<dfBitmapTextRenderer> renderer = Obtain(nullptr);
    // Three tokens: a, the line feed and ab. The line feed adds no width, so the first line
    // measures 5 and the second 5 + 6 = 11.
    renderer->MeasureString(managed::String::FromUtf8("a\nab"));
    ASSERT_EQ(renderer->LineCount(), 2);
    EXPECT_EQ((*renderer->lines)[0]->lineWidth, 5.0f);
    EXPECT_EQ((*renderer->lines)[1]->lineWidth, 11.0f);
    EXPECT_EQ((*renderer->lines)[1]->lineHeight, 10.0f);
    // Length counts tokens, not characters: ab is a single one.
    EXPECT_EQ((*renderer->lines)[1]->get_Length(), 1);
    renderer->Release();
    const int32_t records = dfTextLineRecord::GetPoolSize();
    EXPECT_EQ(renderer->LineCount(), 0);
    Ref<dfBitmapTextRenderer> next = Obtain(nullptr);
    next->MeasureString(managed::String::FromUtf8("b\nba"));
    // This text needs two lines as the first did. The size is compared while next still holds
    // them, so a record made in addition to the earlier ones would show here.
    EXPECT_EQ(dfTextLineRecord::GetPoolSize(), records);
    next->Release();
}

TEST_F(BitmapTextRenderTest, TheBottomLineIsClippedToTheBoxWithItsTextureAndColourCut)
{
    const Color32 black{0, 0, 0, 255};
    struct Case
    {
        const char* name;
        const char* text;
        // With 5 the cut falls in the middle of a, which spans -2 to -8, so the bottom v becomes
        // (0.996875 + 0.85) / 2 = 0.9234375.
        float maxHeight;
        std::optional<Color32> bottomColor;
        // In the first case the third line starts at the limit, so its quads collapse onto y =
        // -20. Unclipped, a would span -22 to -28; its bottom v moves by 1 - 2/6 = 2/3 from 0.85
        // towards 0.996875, giving 0.9479167. b would start at -20 itself, so its bottom v moves
        // all the way to the top one.
        GoldenBuffer golden;
        Vector2 renderedSize;
    } cases[] = {
        // Two lines fit in 20; the third record (a, line feed, b on one line) is cut at y = -20: the glyph a keeps
        // 1/3 of its height (its bottom v goes 2/3 of the way up), b lies wholly below and goes flat.
        {"the rest of the text on a third line", "a\nb\na\nb", 20, std::nullopt,
         Quads({Quad(0, -2, 4, -8, kUvA), Quad(1, -10, 5, -18, kUvB),
                Quad(0, -20, 4, -20, kUvA, kWhite, kWhite, [](UvBox& uv) { uv.bottom = 0.9479167f; }),
                Quad(6, -20, 10, -20, kUvB, kWhite, kWhite, [](UvBox& uv) { uv.bottom = 0.996875f; })}),
         {11, 20}},
        // Cut at -5, halfway down the glyph: the bottom colour halfway to the top one (127.5, truncated).
        {"one line cut halfway", "a", 5, black,
         Quads({Quad(0, -2, 4, -5, kUvA, kWhite, {127, 127, 127, 255}, [](UvBox& uv) { uv.bottom = 0.9234375f; })}),
         {5, 5}},
    };
    for (const Case& c : cases)
    {
        Vector2 rendered;
        const Ref<dfRenderData> buffer = Render(c.text, [&](dfBitmapTextRenderer& r) {
            r.MaxSize = Vector2(100, c.maxHeight);
            r.BottomColor = c.bottomColor;
        }, &rendered);
        EXPECT_TRUE(RenderTest::BufferMatches(buffer, c.golden)) << c.name;
        EXPECT_EQ(rendered.x, c.renderedSize.x) << c.name;
        EXPECT_EQ(rendered.y, c.renderedSize.y) << c.name;
    }
}

TEST_F(BitmapTextRenderTest, AFlatGlyphOnTheBottomLimitIsClippedWithoutNaN)
{
    // The dash has no height and lies exactly on the limit -4: nothing to interpolate, the quad stays as it is.
    const Ref<dfRenderData> buffer = Render("-", [](dfBitmapTextRenderer& r) { r.MaxSize = Vector2(100, 4); });
    // The box is kUvDash unedited; a share of the height worked out as 0 / 0 would put NaN into
    // the bottom v.
    EXPECT_TRUE(RenderTest::BufferMatches(buffer, Quads({Quad(0, -4, 3, -4, kUvDash)})));
}

TEST_F(BitmapTextRenderTest, AlignmentMovesTheLineByWholeFontPixelsTimesTheScale)
{
    // "ab" is 11 font pixels; MaxSize 44 at scale 2 leaves 11 to spare.
    struct Case
    {
        int32_t align;
        float maxWidth;
        // The first vertex is the left edge of a, whose xoffset is 0, so its x is the line's
        // shift. Alignment 2 moves by all 11 spare pixels, 11 * 2 = 22. Alignment 1 moves by half
        // of them, 5.5 cut to 5, times 2 = 10, and 7 does the same. In a box of 10 the line is too
        // wide, and the shift stays 0 instead of going negative.
        float firstX;
    } cases[] = {
        {0, 44, 0}, {2, 44, 22}, {1, 44, 10}, {7, 44, 10}, {2, 10, 0}, {1, 10, 0},
    };
    for (const Case& c : cases)
    {
        const Ref<dfRenderData> buffer = Render("ab", [&](dfBitmapTextRenderer& r) {
            r.TextScale = 2;
            r.TextAlign = static_cast<dfTextAlignment>(c.align);
            r.MaxSize = Vector2(c.maxWidth, 100);
        });
        ASSERT_EQ(buffer->Vertices->get_Count(), 8);
        EXPECT_EQ((*buffer->Vertices)[0].x, c.firstX) << c.align << " in " << c.maxWidth;
    }
}

TEST_F(BitmapTextRenderTest, OpacityReplacesEveryAlphaWithTheLowBitsOfItsTruncation)
{
    struct Case
    {
        float opacity;
        // Opacity times 255, truncated and cut to eight bits: 0.5 gives 127.5 and so 127, while 2
        // gives 510, which is 256 + 254 and leaves 254. There is no clamp to 255, and NaN ends as
        // 0.
        uint8_t alpha;
    } cases[] = {{1.0f, 255}, {0.5f, 127}, {0.0f, 0}, {2.0f, 254}, {NAN, 0}};
    for (const Case& c : cases)
    {
        const Ref<dfRenderData> buffer = Render("[sprite plain]a", [&](dfBitmapTextRenderer& r) {
            r.ProcessMarkup = true;
            r.Opacity = c.opacity;
            // The alphas 10, 0 and 200 set here differ from the expected results or from one
            // another, so a colour that kept its own alpha would show up.
            r.DefaultColor = Color32(255, 255, 255, 10);
            r.BottomColor = Color32(0, 0, 0, 0);
            r.Shadow = true;
            r.ShadowColor = Color32(0, 0, 0, 200);
        });
        // Four for the sprite, which gets no shadow, and four each for the shadow and the glyph of
        // a.
        ASSERT_EQ(buffer->Colors->get_Count(), 12);
        for (const Color32& color : *buffer->Colors)
            EXPECT_EQ(color.a, c.alpha) << c.opacity;
    }
}

TEST_F(BitmapTextRenderTest, ASpriteTagWithoutANameFailsEveryCallBeforeDrawing)
{
    Ref<dfBitmapTextRenderer> renderer = Obtain([](dfBitmapTextRenderer& r) { r.ProcessMarkup = true; });
    const Ref<dfRenderData> buffer = managed::New<dfRenderData>();
    const Ref<managed::String> text = managed::String::FromUtf8("a[sprite]b");
    // Two passes, since a failed call must not leave state behind that lets the same text through
    // the next time.
    for (int pass = 0; pass < 2; ++pass)
    {
        EXPECT_EQ(RaisedName([&] { renderer->Render(text, buffer); }), "System.Exception") << pass;
        EXPECT_EQ(RaisedName([&] { renderer->MeasureString(text); }), "System.Exception") << pass;
    }
    // Not even the a in front of the bad tag is drawn.
    EXPECT_EQ(buffer->Vertices->get_Count(), 0);
    renderer->Release();
}

TEST_F(BitmapTextRenderTest, CharacterWidthsAreAdvancesWithTheSpacingAfterEachButTheLast)
{
    Ref<dfBitmapTextRenderer> renderer = Obtain([](dfBitmapTextRenderer& r) { r.CharacterSpacing = 2; });
    const Ref<managed::String> ab = managed::String::FromUtf8("ab");
    const auto widths = renderer->GetCharacterWidths(ab);
    ASSERT_EQ(widths->GetLength(), 2);
    // 5 + 2 for a; b is the last character and keeps its bare advance of 6.
    EXPECT_EQ(widths->begin()[0], 7.0f);
    EXPECT_EQ(widths->begin()[1], 6.0f);
    float total = 0.0f;
    renderer->PixelRatio = 0.5f;
    // Both indices are inclusive, so 0 to 1 covers the whole text and an end of 2 is already out
    // of range. total receives the sum, 3.5 + 3 = 6.5.
    const auto half = renderer->GetCharacterWidths(ab, 0, 1, total);
    EXPECT_EQ(half->begin()[0], 3.5f);
    EXPECT_EQ(half->begin()[1], 3.0f);
    EXPECT_EQ(total, 6.5f);
    EXPECT_EQ(RaisedName([&] { renderer->GetCharacterWidths(ab, 0, 2, total); }),
              "System.ArgumentOutOfRangeException");
    EXPECT_EQ(RaisedName([&] { renderer->GetCharacterWidths(ab, -1, 1, total); }),
              "System.ArgumentOutOfRangeException");
    renderer->Release();
}

TEST_F(BitmapTextRenderTest, MeasureStringSumsWholeLinesTimesTheScaleUnclampedByTheBox)
{
    Ref<dfBitmapTextRenderer> renderer = Obtain([](dfBitmapTextRenderer& r) {
        r.TextScale = 2;
        r.MaxSize = Vector2(5, 5);
    });
    const Vector2 size = renderer->MeasureString(managed::String::FromUtf8("a\nab"));
    // The widest line is ab with 11 * 2 = 22, and two lines of 10 at scale 2 make 40, although the
    // box is 5 x 5.
    EXPECT_EQ(size.x, 22.0f);
    EXPECT_EQ(size.y, 40.0f);
    renderer->Release();
}

TEST_F(BitmapTextRenderTest, ASecondTextInOneUseIsLaidOutOnItsOwn)
{
    Ref<dfBitmapTextRenderer> renderer = Obtain([](dfBitmapTextRenderer& r) { r.ProcessMarkup = true; });
    // Leaves the tokens, the line and an unclosed red tag of one text behind, none of which may
    // reach the next.
    renderer->MeasureString(managed::String::FromUtf8("[color red]ab"));
    const Ref<dfRenderData> first = managed::New<dfRenderData>();
    renderer->Render(managed::String::FromUtf8("[color red]ab"), first);
    const Ref<dfRenderData> second = managed::New<dfRenderData>();
    renderer->Render(managed::String::FromUtf8("a\nb"), second);
    // Its own two lines, and white: the colour stack starts again with every render.
    EXPECT_EQ(renderer->LineCount(), 2);
    EXPECT_TRUE(RenderTest::BufferMatches(second, Quads({Quad(0, -2, 4, -8, kUvA), Quad(1, -10, 5, -18, kUvB)})));
    renderer->Release();
}

TEST_F(BitmapTextRenderTest, TabStopsComeFromTheStopsTheTabSizeOrTheFontSize)
{
    Ref<dfBitmapTextRenderer> renderer = Obtain([](dfBitmapTextRenderer& r) { r.TextScale = 2; });
    renderer->TabStops->Clear();
    renderer->TabSize = 0;
    // Without stops or a tab size, a tab is four font sizes wide, times the scale: 3 + 64 = 67.
    EXPECT_EQ(renderer->GetTabStop(3), 3.0f + 8 * 4 * 2);
    renderer->TabSize = 5;
    // The tab size is scaled too: 3 + 5 * 2 = 13.
    EXPECT_EQ(renderer->GetTabStop(3), 13.0f);
    renderer->TabStops->Add(1);
    renderer->TabStops->Add(20);
    // Stops are scaled before they are compared: 1 * 2 = 2 lies behind position 3, so the next one
    // is 20 * 2 = 40. A stop has to lie beyond the position, which is why 40 itself moves on by 5
    // * 2 to 50.
    EXPECT_EQ(renderer->GetTabStop(3), 40.0f);
    EXPECT_EQ(renderer->GetTabStop(40), 50.0f);  // past every stop: the tab size
    // Emptied before the renderer returns to the pool, so that these stops cannot follow it to a
    // later user.
    renderer->TabStops->Clear();
    renderer->Release();
}

TEST_F(BitmapTextRenderTest, AFontThatCannotRenderDrawsNothing)
{
    m_BitmapFont->set_Sprite(managed::String::FromUtf8("missing"));
    // Starts at 1, 1 so that the zero sum below shows the size being overwritten.
    Vector2 rendered{1, 1};
    const Ref<dfRenderData> buffer = Render("ab", nullptr, &rendered);
    EXPECT_EQ(buffer->Vertices->get_Count(), 0);
    EXPECT_EQ(rendered.x + rendered.y, 0.0f);
}

// The whole way a label takes: its font's renderer lays its text out into the label's text buffer.
TEST_F(BitmapTextRenderTest, ALabelDrawsItsTextWithTheBitmapFont)
{
    Ref<dfLabel> label = AddControl<dfLabel>();
    label->set_Font(m_BitmapFont);
    // Larger than the text's 11 x 10, so neither wrapping nor clipping changes the quads.
    label->set_Size(Vector2(40, 20));
    label->set_Text(managed::String::FromUtf8("ab"));
    Step();
    const std::vector<Ref<dfRenderData>> buffers = BuffersOf(label);
    // Stops the test here if the count differs, because buffers[1] is indexed next.
    ASSERT_EQ(buffers.size(), 2u);
    EXPECT_TRUE(RenderTest::BufferMatches(buffers[1], Quads({Quad(0, -2, 4, -8, kUvA), Quad(6, 0, 10, -8, kUvB)})));
}

} // namespace bitmaptext_tests
