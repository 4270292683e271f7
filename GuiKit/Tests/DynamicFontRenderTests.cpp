// The dynamic-font renderer on the fixed-metric engine font (RenderTestSupport.h: at size 16 a glyph spans x + 1 to
// x + 7 and, with the font's glyph offset, y - 4 to y - 16 below the pen; it advances 7, a space 5, '~' is empty):
// golden vertices, UVs and colours of its layout, wrapping, alignment, colour and sprite tags, shadow and outline,
// and the cuts at the maximum size; measuring, widths, tab stops, token and line reuse, the line-record pool.
#include "GuiKit/Tests/GuiKitTestSupport.h"

#include "GuiKit/Render/dfDynamicFontRenderer.h"
#include "GuiKit/Render/dfEngineFont.h"
#include "GuiKit/Render/dfEnums.h"
#include "GuiKit/Render/dfLineRenderInfo.h"
#include "ScriptApi/Rendering/Text.h"

#include <functional>
#include <string>
#include <vector>

namespace dynamicfontrendertests {

using namespace GuiKit;
using managed::Ref;
using managed::String;
using RenderTest::FixedMetricEngineFont;
using RenderTest::GoldenBuffer;
using VelmoEngine::CharacterInfo;
using VelmoEngine::Color32;
using VelmoEngine::Vector2;
using VelmoEngine::Vector3;

Ref<String> Str(const std::u16string& text) { return String::FromUtf16(text); }

constexpr Color32 kWhite(255, 255, 255, 255);

// One quad as the renderer emits it: corners upper-left, upper-right, lower-right, lower-left (pixels, y up, times
// the unit), the glyph's texture corners (turned for a flipped glyph), colours top, top, bottom, bottom.
void Quad(GoldenBuffer& g, float left, float top, float right, float bottom, char16_t c, Color32 upper,
          Color32 lower, float unit = 1.0f)
{
    // Read before the corners are appended, as the six indices below count from this quad's first
    // corner. They form the triangles 0, 1, 3 and 3, 1, 2, which share the diagonal from upper
    // right to lower left.
    const int32_t b = static_cast<int32_t>(g.vertices.size());
    for (int32_t i : {0, 1, 3, 3, 1, 2})
        g.indices.push_back(b + i);
    g.vertices.insert(g.vertices.end(), {Vector3(left * unit, top * unit, 0), Vector3(right * unit, top * unit, 0),
                                         Vector3(right * unit, bottom * unit, 0), Vector3(left * unit, bottom * unit, 0)});
    CharacterInfo info;
    // Asked at size 16 whatever size the case draws, because only the texture rectangle is used
    // here; the quad's place comes from the caller.
    FixedMetricEngineFont::Glyph(c, 16, info);
    const float l = info.uv.x, r = info.uv.x + info.uv.width, t = info.uv.y + info.uv.height, d = info.uv.y;
    // A flipped glyph lies turned a quarter in the texture: its upper-left corner reads the
    // rectangle's lower right, and going round the quad climbs the right side first. Only the
    // texture corners change; the corners on screen stay in their order.
    if (info.flipped)
        g.uv.insert(g.uv.end(), {Vector2(r, d), Vector2(r, t), Vector2(l, t), Vector2(l, d)});
    else
        g.uv.insert(g.uv.end(), {Vector2(l, t), Vector2(r, t), Vector2(r, d), Vector2(l, d)});
    g.colors.insert(g.colors.end(), {upper, upper, lower, lower});
}
// A size-16 glyph at pen (x, y): x + 1 .. x + 7, y - 4 .. y - 16.
void Glyph(GoldenBuffer& g, float x, float y, char16_t c, Color32 upper = kWhite, Color32 lower = kWhite)
{
    Quad(g, x + 1, y - 4, x + 7, y - 16, c, upper, lower);
}

// Gives each test an engine font of its own, with a base font and a material, that keeps the glyph
// requests made to it. Tests take pooled renderers from Renderer(), change settings, render or
// measure, and then release them along with the render data they obtained.
class DynamicFontRenderTest : public guikittest::GuiKitTest
{
protected:
    void SetUp() override
    {
        GuiKitTest::SetUp();
        m_EngineFont = MakeGameObject("fixed")->AddComponent<FixedMetricEngineFont>();
        m_EngineFont->baseFont = VelmoEngine::Font::Create(String::FromUtf8("fixed"));
        m_EngineFont->material = RenderTest::MakeAtlasMaterial();
    }
    void TearDown() override
    {
        // The material and the base font were created by SetUp and are reached through the
        // component, so the reference to it is dropped only after both are destroyed, and the base
        // class cleans up last.
        RenderTest::DestroyAtlasMaterial(m_EngineFont->material);
        VelmoEngine::Object::DestroyImmediate(m_EngineFont->baseFont);
        m_EngineFont.Reset();
        GuiKitTest::TearDown();
    }
    // A renderer at a unit per pixel in a 100 x 100 box from the origin.
    Ref<dfDynamicFontRenderer> Renderer()
    {
        // The caller has to Release what it gets. Only the fields set here are fixed for the
        // tests; others, such as WordWrap, Shadow or TextScale, stay as ObtainRenderer delivers
        // them, and the golden values count on no wrapping, no shadow and a scale of 1 unless a
        // case sets them.
        Ref<dfDynamicFontRenderer> r = managed::Cast<dfDynamicFontRenderer>(m_EngineFont->ObtainRenderer());
        r->PixelRatio = 1.0f;
        r->MaxSize = Vector2(100, 100);
        r->TabSize = 0;
        r->ShadowOffset = Vector2();
        r->OutlineSize = 0;
        r->OutlineColor = r->ShadowColor = Color32(0, 0, 0, 255);
        return r;
    }

    Ref<FixedMetricEngineFont> m_EngineFont;
};

struct GoldenCase
{
    const char* name;
    std::u16string text;
    std::function<void(dfDynamicFontRenderer&)> settings;
    std::function<void(GoldenBuffer&)> golden;
    // The size laid out at the scaled font size, before the factor TextScale that the loop
    // multiplies in. The row with scale 2 gives 14 x 40, so RenderedSize is expected to be 28 x
    // 80.
    Vector2 renderedSize;
};

TEST_F(DynamicFontRenderTest, GoldenLayouts)
{
    const Color32 red(255, 0, 0, 255), half(255, 255, 255, 127), blue(0, 0, 255, 255);
    const Color32 shadow(10, 20, 30, 255), outline(1, 2, 3, 255);
    const std::vector<GoldenCase> cases = {
        {"empty", u"", [](dfDynamicFontRenderer& r) { r.TextScale = 2.0f; }, [](GoldenBuffer&) {}, {0, 0}},
        {"one glyph", u"A", nullptr, [](GoldenBuffer& g) { Glyph(g, 0, 0, 'A'); }, {7, 20}},
        {"words and a space", u"AB C", nullptr,
         [](GoldenBuffer& g) {
             Glyph(g, 0, 0, 'A');
             Glyph(g, 7, 0, 'B');
             Glyph(g, 19, 0, 'C');  // 14 + the space's 5
         },
         {26, 20}},
        {"a flipped glyph", u"F", nullptr, [](GoldenBuffer& g) { Glyph(g, 0, 0, 'F'); }, {7, 20}},
        {"a missing glyph is empty and advances 0", u"A~B", nullptr,
         [](GoldenBuffer& g) {
             Glyph(g, 0, 0, 'A');
             Quad(g, 7, -2, 7, -2, '~', kWhite, kWhite);  // the pen's y + the glyph shift of -2
             Glyph(g, 7, 0, 'B');
         },
         {14, 20}},
        {"spacing rendered between all glyphs", u"ABC", [](dfDynamicFontRenderer& r) { r.CharacterSpacing = 2; },
         [](GoldenBuffer& g) {
             Glyph(g, 0, 0, 'A');
             Glyph(g, 9, 0, 'B');
             Glyph(g, 18, 0, 'C');
         },
         {23, 20}},  // measured: 21 + (3 - 2) x 2
        {"twice the size at half a unit per pixel", u"A",
         [](dfDynamicFontRenderer& r) {
             // Scale 2 doubles the font size to 32, and the ratio is applied to the finished pixel
             // corners: 2 .. 14 across becomes 1 .. 7 units.
             r.TextScale = 2.0f;
             r.PixelRatio = 0.5f;
         },
         // Size 32: the glyph (2, -4, 12, -24) below a shift of 16 - 32 - 2.
         [](GoldenBuffer& g) { Quad(g, 2, -22, 14, -46, 'A', kWhite, kWhite, 0.5f); }, {14, 40}},
        {"offset snapped up to whole pixels", u"A",
         [](dfDynamicFontRenderer& r) { r.VectorOffset = Vector3(2.2f, -3.7f, 0); },
         [](GoldenBuffer& g) { Glyph(g, 3, -3, 'A'); }, {7, 20}},
        {"gradient and opacity", u"A",
         [&](dfDynamicFontRenderer& r) {
             r.BottomColor = blue;
             r.Opacity = 0.5f;
         },
         [&](GoldenBuffer& g) { Glyph(g, 0, 0, 'A', half, Color32(0, 0, 255, 127)); }, {7, 20}},
        {"shadow, outlines, then the glyph", u"A",
         [&](dfDynamicFontRenderer& r) {
             r.Shadow = true;
             r.ShadowColor = shadow;
             r.ShadowOffset = Vector2(1, -1);
             r.Outline = true;
             r.OutlineSize = 2;
             r.OutlineColor = outline;
         },
         [&](GoldenBuffer& g) {
             // The shadow is the glyph moved by (1, -1): 1 .. 7 becomes 2 .. 8 and -4 .. -16
             // becomes -5 .. -17. It comes first, as quads later in the buffer are drawn over
             // earlier ones.
             Quad(g, 2, -5, 8, -17, 'A', shadow, shadow);
             // Four copies moved diagonally by 2 pixels, in the order lower left, upper left,
             // lower right, upper right. The first starts at 1 - 2 = -1 and -4 - 2 = -6. Neither
             // they nor the shadow enlarge the rendered size, which stays 7 x 20.
             Quad(g, -1, -6, 5, -18, 'A', outline, outline);
             Quad(g, -1, -2, 5, -14, 'A', outline, outline);
             Quad(g, 3, -6, 9, -18, 'A', outline, outline);
             Quad(g, 3, -2, 9, -14, 'A', outline, outline);
             Glyph(g, 0, 0, 'A');
         },
         {7, 20}},
        {"right aligned", u"A", [](dfDynamicFontRenderer& r) { r.TextAlign = dfTextAlignment::Right; r.MaxSize.x = 20; },
         [](GoldenBuffer& g) { Glyph(g, 13, 0, 'A'); }, {7, 20}},
        {"centred, the half pixel rounded up", u"A",
         [](dfDynamicFontRenderer& r) { r.TextAlign = dfTextAlignment::Center; r.MaxSize.x = 20; },
         [](GoldenBuffer& g) { Glyph(g, 7, 0, 'A'); }, {7, 20}},
        {"another alignment value centres", u"A",
         [](dfDynamicFontRenderer& r) { r.TextAlign = static_cast<dfTextAlignment>(7); r.MaxSize.x = 20; },
         [](GoldenBuffer& g) { Glyph(g, 7, 0, 'A'); }, {7, 20}},
        {"a newline starts a line", u"A\nB", nullptr,
         [](GoldenBuffer& g) {
             Glyph(g, 0, 0, 'A');
             Glyph(g, 0, -20, 'B');
         },
         {7, 40}},
        {"wrapped at the last space, the space not drawn", u"AB CD EF",
         [](dfDynamicFontRenderer& r) {
             // AB CD takes 14 + 5 + 14 = 33, which is below 34, so both words share the first
             // line. The space at the break is left out of the width as well, which is why the
             // rendered size is 33 and not 38.
             r.WordWrap = true;
             r.MaxSize.x = 34;
         },
         [](GoldenBuffer& g) {
             Glyph(g, 0, 0, 'A');
             Glyph(g, 7, 0, 'B');
             Glyph(g, 19, 0, 'C');
             Glyph(g, 26, 0, 'D');
             Glyph(g, 0, -20, 'E');  // 33 + 5 + 14 passes 34
             Glyph(g, 7, -20, 'F');
         },
         {33, 40}},
        {"a word reaching the edge exactly moves down too", u"AB CD EF",
         [](dfDynamicFontRenderer& r) {
             // One pixel narrower than the case before, and the result differs: a word fits only
             // while its end stays short of the edge, so 33 in a box of 33 already wraps.
             r.WordWrap = true;
             r.MaxSize.x = 33;
         },
         [](GoldenBuffer& g) {
             Glyph(g, 0, 0, 'A');
             Glyph(g, 7, 0, 'B');
             Glyph(g, 0, -20, 'C');  // 14 + 5 + 14 = 33
             Glyph(g, 7, -20, 'D');
             Glyph(g, 0, -40, 'E');
             Glyph(g, 7, -40, 'F');
         },
         {14, 60}},
        {"a word wider than the box stays whole on its own line", u"ABCDE",
         [](dfDynamicFontRenderer& r) {
             r.WordWrap = true;
             r.MaxSize.x = 100;
             r.TextScale = 1.0f;
         },
         [](GoldenBuffer& g) {
             for (int i = 0; i < 5; ++i)
                 Glyph(g, 7.0f * i, 0, u"ABCDE"[i]);
         },
         {35, 20}},
        {"without wrapping a long line is cut at the right edge", u"AAA",
         [](dfDynamicFontRenderer& r) { r.MaxSize.x = 18; },
         [](GoldenBuffer& g) {
             Glyph(g, 0, 0, 'A');
             Glyph(g, 7, 0, 'A');
             Glyph(g, 14, 0, 'A');
             // The third glyph, 15 .. 21, ends at 18: half of it stays, and half of its texture.
             g.vertices[9].x = g.vertices[10].x = 18;
             // Vertices 8 to 11 are the third quad, and 9 and 10 its right corners. The letter's
             // texture runs from 1/16 to 2/16, so keeping 3 of its 6 pixels ends it at 1.5/16.
             g.uv[9].x = g.uv[10].x = 1.5f / 16.0f;
         },
         {18, 20}},
        {"a glyph wholly past the right edge becomes a line at it", u"AAA",
         [](dfDynamicFontRenderer& r) { r.MaxSize.x = 14; },
         [](GoldenBuffer& g) {
             Glyph(g, 0, 0, 'A');
             Glyph(g, 7, 0, 'A');
             Glyph(g, 14, 0, 'A');
             g.vertices[8].x = g.vertices[9].x = g.vertices[10].x = g.vertices[11].x = 14;
             g.uv[9].x = g.uv[10].x = 1.0f / 16.0f;  // all the way to its left side
         },
         {14, 20}},
        {"the bottom edge cuts a line's glyphs and gradient", u"A\nB",
         [&](dfDynamicFontRenderer& r) {
             r.MaxSize.y = 30;
             r.BottomColor = Color32(0, 0, 0, 255);
         },
         [&](GoldenBuffer& g) {
             const Color32 black(0, 0, 0, 255), grey(127, 127, 127, 255);
             Glyph(g, 0, 0, 'A', kWhite, black);
             Glyph(g, 0, -20, 'B', kWhite, black);
             // B spans -24 .. -36; the edge at -30 keeps its upper half.
             g.vertices[6].y = g.vertices[7].y = -30;
             // Corners 6 and 7 are the lower ones of B's quad. The cut leaves 6 of 12 pixels, so
             // the texture coordinate stops midway, and the bottom colour goes midway from white
             // to black, 127. Without that the visible part would show the whole gradient
             // squeezed.
             g.uv[6].y = g.uv[7].y = 4.0f / 16.0f + 0.5f / 16.0f;
             g.colors[6] = g.colors[7] = grey;
         },
         {7, 30}},
        {"past the height limit the rest is one last line, cut away to nothing", u"A\nB\nC\nD",
         [](dfDynamicFontRenderer& r) { r.MaxSize.y = 10; },
         [](GoldenBuffer& g) {
             // The golden is laid out uncut and then clamped. Lines start at 0, -20 and -40; D
             // would be a fourth line but follows C on the third at pen 7.
             Glyph(g, 0, 0, 'A');
             Glyph(g, 0, -20, 'B');
             Glyph(g, 0, -40, 'C');
             Glyph(g, 7, -40, 'D');  // the newline between C and D draws nothing and takes no width
             for (int q = 0; q < 4; ++q)
                 for (int k = 0; k < 4; ++k)
                 {
                     // Corner k of quad q. Lifting each corner to at least -10 turns A's -4 .. -16
                     // into -4 .. -10 and flattens the three others onto the edge.
                     Vector3& v = g.vertices[static_cast<size_t>(4 * q + k)];
                     v.y = std::max(v.y, -10.0f);
                 }
             // A keeps its upper half (t = 1 - 6 / 12); B, C and D lie wholly below: t = 0 keeps their
             // texture and colours, every corner at the edge (no NaN).
             g.uv[3] = Vector2::Lerp(g.uv[3], g.uv[0], 0.5f);
             g.uv[2] = Vector2::Lerp(g.uv[2], g.uv[1], 0.5f);
         },
         {14, 10}},
        {"a glyph without extent on the bottom edge keeps its texture and colour (no NaN)", u"~",
         [](dfDynamicFontRenderer& r) { r.MaxSize.y = 2; },
         [](GoldenBuffer& g) { Quad(g, 0, -2, 0, -2, '~', kWhite, kWhite); }, {0, 2}},
        {"colour tags, nested and closed", u"[color #FF0000]A[color blue]B[/color]C[/color]D",
         [](dfDynamicFontRenderer& r) { r.ProcessMarkup = true; },
         [&](GoldenBuffer& g) {
             // The tags nest as a stack: each closing tag brings back the colour in force before
             // its opening tag, so C is red again and D has the default white.
             Glyph(g, 0, 0, 'A', red, red);
             Glyph(g, 7, 0, 'B', blue, blue);
             Glyph(g, 14, 0, 'C', red, red);
             Glyph(g, 21, 0, 'D');
         },
         {28, 20}},
        {"a colour tag times the default colour, with opacity", u"[color #FF00FF]A",
         [](dfDynamicFontRenderer& r) {
             // Tag and default colour are multiplied channel by channel: (255, 0, 255) with (255,
             // 255, 0) leaves (255, 0, 0), and the opacity of 0.5 turns the alpha into 127.
             r.ProcessMarkup = true;
             r.DefaultColor = Color32(255, 255, 0, 255);
             r.Opacity = 0.5f;
         },
         [&](GoldenBuffer& g) { Glyph(g, 0, 0, 'A', Color32(255, 0, 0, 127), Color32(255, 0, 0, 127)); }, {7, 20}},
        {"a malformed number is black, no attribute white, a lone close keeps white",
         u"[/color][color #GG0000]A[/color][color]B", [](dfDynamicFontRenderer& r) { r.ProcessMarkup = true; },
         [&](GoldenBuffer& g) {
             Glyph(g, 0, 0, 'A', Color32(0, 0, 0, 255), Color32(0, 0, 0, 255));
             Glyph(g, 7, 0, 'B');
         },
         {14, 20}},
    };
    for (const GoldenCase& c : cases)
    {
        Ref<dfDynamicFontRenderer> r = Renderer();
        if (c.settings)
            c.settings(*r);
        Ref<dfRenderData> out = dfRenderData::Obtain();
        r->Render(Str(c.text), out);
        GoldenBuffer golden;
        c.golden(golden);
        EXPECT_TRUE(RenderTest::BufferMatches(out, golden)) << c.name;
        EXPECT_EQ(r->RenderedSize.x, c.renderedSize.x * r->TextScale) << c.name;
        EXPECT_EQ(r->RenderedSize.y, c.renderedSize.y * r->TextScale) << c.name;
        if (!golden.vertices.empty())
            EXPECT_EQ(out->Material.Get(), m_EngineFont->material.Get()) << c.name;
        r->Release();
        out->Release();
    }
}

TEST_F(DynamicFontRenderTest, InlineSprites)
{
    // The sprite's quarter of the atlas, in the corner order of Quad(). In the last case 30 of the
    // 40 pixels remain, so u ends at 0.5 x 30 / 40 = 0.375, while in v nothing is cut.
    const std::vector<Vector2> plainUV = {{0, 1}, {0.5f, 1}, {0.5f, 0.5f}, {0, 0.5f}};
    struct Case
    {
        const char* name;
        std::u16string text;
        std::function<void(dfDynamicFontRenderer&)> settings;
        std::vector<Vector3> sprite;     // the sprite buffer's corners
        std::vector<Vector2> spriteUV;
        Vector2 pen;                     // where the glyph after it starts
    };
    // At line height 20 the 40 x 20 px item keeps its aspect: 40 wide.
    const Case cases[] = {
        {"a sprite at the pen, the text after it", u"[sprite plain]A", nullptr,
         {{0, 0, 0}, {40, 0, 0}, {40, -20, 0}, {0, -20, 0}}, plainUV, {40, 0}},
        {"an item the atlas lacks draws nothing and takes no width", u"[sprite nothing]A", nullptr, {}, {}, {0, 0}},
        {"without a sprite buffer it still takes its width", u"[sprite plain]A",
         [](dfDynamicFontRenderer& r) { r.SpriteBuffer.Reset(); }, {}, {}, {40, 0}},
        {"wrapped like a word", u"A [sprite plain]",
         [](dfDynamicFontRenderer& r) {
             // A and the space take 12 pixels, and 12 + 40 passes 40, so the sprite moves to the
             // second line at y -20.
             r.WordWrap = true;
             r.MaxSize.x = 40;
         },
         {{0, -20, 0}, {40, -20, 0}, {40, -40, 0}, {0, -40, 0}}, plainUV, {0, 0}},
        {"cut at the right edge with its texture", u"[sprite plain]",
         [](dfDynamicFontRenderer& r) { r.MaxSize.x = 30; },
         {{0, 0, 0}, {30, 0, 0}, {30, -20, 0}, {0, -20, 0}}, {{0, 1}, {0.375f, 1}, {0.375f, 0.5f}, {0, 0.5f}},
         {0, 0}},
    };
    for (const Case& c : cases)
    {
        Ref<dfDynamicFontRenderer> r = Renderer();
        r->ProcessMarkup = true;
        r->Opacity = 0.5f;  // the sprite keeps the tag colour's own alpha
        r->SpriteAtlas = m_Atlas;
        Ref<dfRenderData> sprites = dfRenderData::Obtain();
        r->SpriteBuffer = sprites;
        // Applied after the defaults above, so a case can take the sprite buffer away again. The
        // local reference then still points to the buffer, which is expected to stay empty.
        if (c.settings)
            c.settings(*r);
        Ref<dfRenderData> out = dfRenderData::Obtain();
        r->Render(Str(c.text), out);
        GoldenBuffer spriteGolden{c.sprite, c.spriteUV, std::vector<Color32>(c.sprite.size(), kWhite), {}};
        if (!c.sprite.empty())
            spriteGolden.indices = {0, 1, 3, 3, 1, 2};
        EXPECT_TRUE(RenderTest::BufferMatches(sprites, spriteGolden)) << c.name;
        if (c.text.back() == u'A')
        {
            ASSERT_EQ(out->Vertices->get_Count(), 4) << c.name;
            EXPECT_EQ(out->Vertices->get_Item(0).x, c.pen.x + 1) << c.name;
            EXPECT_EQ(out->Vertices->get_Item(0).y, c.pen.y - 4) << c.name;
        }
        r->Release();
        out->Release();
        sprites->Release();
    }
}

TEST_F(DynamicFontRenderTest, MeasuringCountsSpacingForLengthMinusTwoGaps)
{
    struct Case
    {
        const char* name;
        std::u16string text;
        bool markup;
        int32_t spacing;
        Vector2 size;
    };
    // A word of n glyphs measures 7n plus the spacing for n - 2 gaps, with no less than zero gaps:
    // ABC is 21 + 2 = 23. In ABC D the space adds 5 + 2 and D, a single glyph, just 7, giving 37.
    // As the last markup word ABC counts as four long, 21 + 2 x 2 = 25; before a space it is 23
    // again, and the space makes it 30.
    const Case cases[] = {
        {"empty", u"", false, 0, {0, 0}},
        {"a line", u"AB C", false, 0, {26, 20}},
        {"the widest of two lines", u"A\nBBB", false, 0, {21, 40}},
        {"three glyphs, one gap of spacing", u"ABC", false, 2, {23, 20}},
        {"a space takes the spacing", u"ABC D", false, 2, {37, 20}},
        // The markup tokenizer's text token at the source's end is one longer than its characters.
        {"the last markup word counts one gap more", u"ABC", true, 2, {25, 20}},
        {"a markup word before a space does not", u"ABC ", true, 2, {30, 20}},
        {"tags take no width", u"[color red]AB[/color]", true, 0, {14, 20}},
    };
    for (const Case& c : cases)
    {
        Ref<dfDynamicFontRenderer> r = Renderer();
        r->ProcessMarkup = c.markup;
        r->CharacterSpacing = c.spacing;
        const Vector2 size = r->MeasureString(Str(c.text));
        EXPECT_EQ(size.x, c.size.x) << c.name;
        EXPECT_EQ(size.y, c.size.y) << c.name;
        r->Release();
    }

    // A space the font lacks advances a quarter of the size, plus the spacing.
    m_EngineFont->spaceMissing = true;
    Ref<dfDynamicFontRenderer> lacking = Renderer();
    lacking->CharacterSpacing = 2;
    EXPECT_EQ(lacking->MeasureString(Str(u"A B")).x, 20.0f);  // 7 + 16 / 4 + 2 + 7
    lacking->Release();
    m_EngineFont->spaceMissing = false;

    // Rendered with the spacing after every glyph: C ends at 25, two pixels past the measured 23.
    Ref<dfDynamicFontRenderer> r = Renderer();
    r->CharacterSpacing = 2;
    Ref<dfRenderData> out = dfRenderData::Obtain();
    r->Render(Str(u"ABC"), out);
    // Vertex 9 is the upper-right corner of the third glyph, whose pen is 2 x 9 = 18: 18 + 7 = 25.
    EXPECT_EQ(out->Vertices->get_Item(9).x, 25.0f);
    EXPECT_EQ(r->RenderedSize.x, 23.0f);
    r->Release();
    out->Release();
}

TEST_F(DynamicFontRenderTest, CharacterWidthsLeaveTheSpacingOut)
{
    Ref<dfDynamicFontRenderer> r = Renderer();
    r->PixelRatio = 0.5f;
    r->CharacterSpacing = 3;
    r->TabSize = 10;
    Ref<dfFontRendererBase::FloatArray> widths = r->GetCharacterWidths(Str(u"A B\t~"));
    // The widths come out in units, so the ratio halves them: 7, 5, 7, 10 and 0 pixels become
    // these values. The space and the tab have entries of their own, and the tab's is the whole
    // tab size.
    const std::vector<float> want = {3.5f, 2.5f, 3.5f, 5.0f, 0.0f};
    ASSERT_EQ(widths->GetLength(), static_cast<int32_t>(want.size()));
    for (size_t i = 0; i < want.size(); ++i)
        EXPECT_FLOAT_EQ((*widths)[static_cast<int32_t>(i)], want[i]) << i;
    r->Release();
}

TEST_F(DynamicFontRenderTest, TabStops)
{
    Ref<dfDynamicFontRenderer> r = Renderer();
    r->PixelRatio = 0.5f;
    r->TextScale = 2.0f;  // a unit per stop pixel
    r->TabStops = dfFontRendererBase::TabStopList::Obtain();
    r->TabStops->Add(10);
    r->TabStops->Add(30);
    // The next stop has to lie beyond the position: 4 goes to 10, while a position on 10 goes on
    // to 30. From 30 on no stop is left and the tab size is added, 30 + 8 = 38. With tab size 0
    // four times the font size takes its place.
    const struct
    {
        float position;
        int32_t tabSize;
        float stop;
    } cases[] = {{4, 8, 10}, {10, 8, 30}, {29.5f, 8, 30}, {30, 8, 38}, {30, 0, 94}};  // 94: 30 + 4 x 16
    for (const auto& c : cases)
    {
        r->TabSize = c.tabSize;
        EXPECT_EQ(r->GetTabStop(c.position), c.stop) << c.position << ", tab size " << c.tabSize;
    }
    // The test obtained the list, so the test releases it and clears the field; the renderer then
    // does not go back to its pool holding a list that is already free.
    r->TabStops->Release();
    r->TabStops.Reset();
    r->Release();
}

// One cycle lays a text out once: a second Render asks the font only for its words' glyphs again.
TEST_F(DynamicFontRenderTest, TokensAndLinesAreKeptUntilRelease)
{
    Ref<dfDynamicFontRenderer> r = Renderer();
    Ref<dfRenderData> out = dfRenderData::Obtain();
    r->Render(Str(u"AB CD"), out);
    EXPECT_EQ(m_EngineFont->requests.size(), 5u);  // three tokens measured, two words drawn
    // A bare pointer kept just for comparing: the same address after the second Render shows that
    // the line was kept and not laid out again.
    const dfLineRenderInfo* line = r->lines->get_Item(0).Get();
    r->Render(Str(u"AB CD"), out);
    EXPECT_EQ(m_EngineFont->requests.size(), 7u);
    EXPECT_EQ(r->get_LineCount(), 1);
    EXPECT_EQ(r->lines->get_Item(0).Get(), line);
    EXPECT_EQ(out->Vertices->get_Count(), 32) << "appended, never cleared";

    // Another renderer's tokenize refills the shared token list: this one's text is tokenized again.
    Ref<dfDynamicFontRenderer> other = Renderer();
    // other is not released until r has rendered again, so r meets a token list that another live
    // renderer has filled. Drawing the tokens of XYZ would show in the comparison with the golden
    // text below.
    other->MeasureString(Str(u"XYZ"));
    out->Clear();
    r->Render(Str(u"AB CD"), out);
    GoldenBuffer golden;
    Glyph(golden, 0, 0, 'A');
    Glyph(golden, 7, 0, 'B');
    Glyph(golden, 19, 0, 'C');
    Glyph(golden, 26, 0, 'D');
    EXPECT_TRUE(RenderTest::BufferMatches(out, golden));
    other->Release();

    // Released: no tokens, no lines; the records are free for the next renderer.
    r->Release();
    EXPECT_FALSE(r->tokens);
    EXPECT_EQ(r->get_LineCount(), 0);
    // Read once everything above is released. Three rounds of three lines ask for nine records; if
    // the rounds did not reuse them, the pool could end larger than the expected value.
    const int32_t records = dfLineRenderInfo::GetPoolSize();
    for (int i = 0; i < 3; ++i)
    {
        Ref<dfDynamicFontRenderer> again = Renderer();
        again->MeasureString(Str(u"A\nB\nC"));
        again->Release();
    }
    EXPECT_EQ(dfLineRenderInfo::GetPoolSize(), std::max(records, 4));
    out->Release();
}

TEST_F(DynamicFontRenderTest, BadInputRaisesAndTheCallerReleases)
{
    Ref<RenderTest::RecordingFont> bitmap = MakeGameObject("bitmap")->AddComponent<RenderTest::RecordingFont>();
    Ref<FixedMetricEngineFont> noBase = MakeGameObject("no base")->AddComponent<FixedMetricEngineFont>();
    struct Case
    {
        const char* name;
        Ref<dfAbstractFont> font;
        Ref<String> text;
        bool destination;
        const char* error;
    };
    const Case cases[] = {
        {"null text", m_EngineFont, nullptr, true, "ArgumentNullException"},
        {"null destination", m_EngineFont, Str(u"A"), false, "ArgumentNullException"},
        {"a bitmap font", bitmap, Str(u"A"), true, "InvalidOperationException"},
        {"an engine font without a base font", noBase, Str(u"A"), true, "Exception"},
    };
    for (const Case& c : cases)
    {
        // Read before the renderer is obtained, for the comparison at the end of the round. If the
        // pool was empty, the failing call leaves 1 in it; otherwise the renderer taken out is put
        // back and the number is as before.
        const int32_t pooled = dfDynamicFontRenderer::GetPooledCount();
        Ref<dfRenderData> out = dfRenderData::Obtain();
        std::string raised;
        try
        {
            // The scope returns the renderer to the pool when the exception leaves the block, so
            // it stands inside the try: by the time the handler runs, the renderer is already
            // back. The catch covers both obtaining and rendering.
            dfRendererScope scope(dfDynamicFontRenderer::Obtain(c.font));
            scope->Render(c.text, c.destination ? out : nullptr);
        }
        catch (const managed::ThrownException& thrown)
        {
            raised = thrown.GetException()->GetClass()->GetName();
        }
        EXPECT_EQ(raised, c.error) << c.name;
        EXPECT_EQ(out->Vertices->get_Count(), 0) << c.name;
        EXPECT_EQ(dfDynamicFontRenderer::GetPooledCount(), std::max(pooled, 1)) << c.name;
        out->Release();
    }
}

} // namespace dynamicfontrendertests
