#pragma once
// The bitmap-font fixture: a dfFont on the atlas fixture's "plain" item (the left half of the top row of the 80 x
// 40 texture: u 0..0.5, v 0.5..1), line height 10, size 8, with a few glyphs of small whole-pixel metrics and one
// kerning pair (A, V, -1). Glyph images lie inside the sprite, x and y from its top-left corner:
//
//   char  x  y  w  h  xoffset yoffset xadvance
//   a     0  0  4  6  0       2       5
//   b     4  0  4  8  1       0       6
//   A     16 8  5  8  0       0       5
//   V     8  0  5  8  0       0       5
//   -     24 0  3  0  0       4       4     (no height: a flat quad)
//   space 0  0  0  0  0       0       3
//
// UV insets are 1/8 texel: tx = 1/80, ty = 1/40. BitmapFontTestBase is the kit's fixture with this font.

#include "GuiKit/Render/dfFont.h"
#include "GuiKit/Tests/GuiKitTestSupport.h"

namespace GuiKit::BitmapTextTest {

inline constexpr int32_t kLineHeight = 10;
inline constexpr int32_t kFontSize = 8;
inline constexpr int32_t kBaseline = 7;

struct GlyphRow
{
    char16_t id;
    int32_t x, y, width, height, xoffset, yoffset, xadvance;
};
inline constexpr GlyphRow kGlyphs[] = {
    {u'a', 0, 0, 4, 6, 0, 2, 5},  {u'b', 4, 0, 4, 8, 1, 0, 6}, {u'A', 16, 8, 5, 8, 0, 0, 5},
    {u'V', 8, 0, 5, 8, 0, 0, 5},  {u'-', 24, 0, 3, 0, 0, 4, 4}, {u' ', 0, 0, 0, 0, 0, 0, 3},
};

inline managed::Ref<dfFont::GlyphDefinition> MakeGlyph(const GlyphRow& row)
{
    managed::Ref<dfFont::GlyphDefinition> glyph = managed::New<dfFont::GlyphDefinition>();
    glyph->id = row.id;
    glyph->x = row.x;
    glyph->y = row.y;
    glyph->width = row.width;
    glyph->height = row.height;
    glyph->xoffset = row.xoffset;
    glyph->yoffset = row.yoffset;
    glyph->xadvance = row.xadvance;
    return glyph;
}

// The fixture font on host, drawing from atlas.
inline managed::Ref<dfFont> AddFixtureFont(VelmoEngine::GameObject& host, const managed::Ref<dfAtlas>& atlas)
{
    managed::Ref<dfFont> font = managed::As<dfFont>(host.AddComponent(managed::TypeOf<dfFont>()));
    font->atlas = atlas;
    font->sprite = managed::String::FromUtf8(RenderTest::kPlainItem);
    font->size = kFontSize;
    font->baseline = kBaseline;
    font->lineHeight = kLineHeight;
    for (const GlyphRow& row : kGlyphs)
        font->glyphs->Add(MakeGlyph(row));
    font->AddKerning(u'A', u'V', -1);
    return font;
}

// The kit's fixture with the fixture font on an object of its own (m_BitmapFont).
class BitmapFontTestBase : public guikittest::GuiKitTest
{
protected:
    void SetUp() override
    {
        GuiKitTest::SetUp();
        m_Host = MakeGameObject("Font");
        m_BitmapFont = AddFixtureFont(*m_Host, m_Atlas);
    }
    void TearDown() override
    {
        m_BitmapFont.Reset();
        m_Host.Reset();
        GuiKitTest::TearDown();
    }

    managed::Ref<VelmoEngine::GameObject> m_Host;
    managed::Ref<dfFont> m_BitmapFont;
};

} // namespace GuiKit::BitmapTextTest
