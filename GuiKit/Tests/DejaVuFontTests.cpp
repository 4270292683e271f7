// The engine font and its renderer on the engine's own rasteriser: a dynamic font over DejaVu Sans, its glyphs'
// own metrics as the engine reports them.
#include "GuiKit/Tests/DejaVuTestSupport.h"
#include "GuiKit/Tests/GuiKitTestSupport.h"

#include "GuiKit/Render/dfDynamicFontRenderer.h"
#include "GuiKit/Render/dfEngineFont.h"
#include "Runtime/Fonts/Font.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Textures/Texture2D.h"
#include "Runtime/Mono/ScriptingObjects.h"
#include "Runtime/Scene/DestroyObject.h"
#include "ScriptApi/Rendering/Text.h"

#include <cstdio>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace dejavufonttests {

using namespace GuiKit;
using managed::Ref;
using managed::String;
using VelmoEngine::CharacterInfo;
using VelmoEngine::Vector2;
using VelmoEngine::Vector3;

Ref<String> Str(const std::u16string& text) { return String::FromUtf16(text); }

class DejaVuFontTest : public guikittest::GuiKitTest
{
protected:
    void SetUp() override
    {
        GuiKitTest::SetUp();
        m_Font = std::make_unique<guikittest::DejaVuBaseFont>();
        m_Base = m_Font->get();
        ASSERT_TRUE(m_Base);
        m_EngineFont = MakeGameObject("DejaVu Sans")->AddComponent<dfEngineFont>();
        m_EngineFont->fontSize = 16;
        m_EngineFont->lineSpacing = 19;
        m_EngineFont->lineHeight = 19;
        m_EngineFont->baseFont = m_Base;
    }
    void TearDown() override
    {
        m_EngineFont.Reset();
        m_Base.Reset();
        m_Font.reset();
        GuiKitTest::TearDown();
    }
    // The engine's own record of c at size.
    CharacterInfo Record(char16_t c, int32_t size)
    {
        m_Base->RequestCharactersInTexture(Str(std::u16string(1, c)), size, 0);
        CharacterInfo info;
        EXPECT_TRUE(m_Base->GetCharacterInfo(c, info, size, 0)) << static_cast<int>(c);
        return info;
    }

    std::unique_ptr<guikittest::DejaVuBaseFont> m_Font;
    Ref<VelmoEngine::Font> m_Base;
    Ref<dfEngineFont> m_EngineFont;
};

// Sizes come from the glyphs' own records: DejaVu Sans at 16 px draws 'A' and 'V' 11 wide, 'g' 9 (from 0), the
// space advances 5; at 24 px 17, 17, 14 (from 1) and 8. The tab has no glyph.
TEST_F(DejaVuFontTest, MeasureTextUsesTheGlyphsOwnMetrics)
{
    RenderTest::ExpectMeasureText(*m_EngineFont, {
        {u"AVg", 16, 31, 19},
        {u"A A", 16, 27, 19},
        {u"A\t", 16, 75, 19},  // 11 + 4 x 16
        {u"AVg", 24, 48, 29},  // 17 + 17 + ceil(1 + 13); ceil(24 / 16 x 19)
    });
}

// Golden quads from the engine's records: each glyph at the pen plus its vertex rectangle, lowered by the font's
// glyph offset; its texture rectangle as the engine packed it ('.' is stored turned); a lacking glyph is empty.
TEST_F(DejaVuFontTest, RendersTheGlyphsAtTheirOwnMetrics)
{
    m_EngineFont->lineHeight = 4;  // glyph offset 4 - 19: the tops of capitals 3 px below the pen
    const std::u16string text = u"AV g\x01.";
    struct Case
    {
        float textScale, pixelRatio;
        int32_t size;
    };
    for (const Case& c : {Case{1.0f, 1.0f, 16}, Case{1.5f, 0.5f, 24}})
    {
        SCOPED_TRACE(c.size);
        // Every glyph in the texture before the records are read: no rebuild moves them while rendering.
        m_Base->RequestCharactersInTexture(Str(text), c.size, 0);
        RenderTest::GoldenBuffer golden;
        const float shift = static_cast<float>(16 - c.size - 15);
        float pen = 0.0f;
        for (char16_t ch : text)
        {
            if (ch == u' ')
            {
                pen += std::ceil(Record(ch, c.size).width);
                continue;
            }
            CharacterInfo r;
            if (ch == 1 || !m_Base->GetCharacterInfo(ch, r, c.size, 0))
                r = CharacterInfo();
            const float left = pen + r.vert.x, top = shift + r.vert.y;
            const float right = left + r.vert.width, bottom = top + r.vert.height;
            const int32_t b = static_cast<int32_t>(golden.vertices.size());
            for (int32_t i : {0, 1, 3, 3, 1, 2})
                golden.indices.push_back(b + i);
            const float p = c.pixelRatio;
            golden.vertices.insert(golden.vertices.end(), {Vector3(left * p, top * p, 0), Vector3(right * p, top * p, 0),
                                                           Vector3(right * p, bottom * p, 0),
                                                           Vector3(left * p, bottom * p, 0)});
            const float l = r.uv.x, rr = r.uv.x + r.uv.width, t = r.uv.y + r.uv.height, d = r.uv.y;
            if (r.flipped)
                golden.uv.insert(golden.uv.end(), {Vector2(rr, d), Vector2(rr, t), Vector2(l, t), Vector2(l, d)});
            else
                golden.uv.insert(golden.uv.end(), {Vector2(l, t), Vector2(rr, t), Vector2(rr, d), Vector2(l, d)});
            golden.colors.insert(golden.colors.end(), 4, VelmoEngine::Color32(20, 40, 60, 255));
            pen += std::ceil(r.vert.x + r.vert.width);
        }
        Ref<dfDynamicFontRenderer> r = managed::Cast<dfDynamicFontRenderer>(m_EngineFont->ObtainRenderer());
        r->PixelRatio = c.pixelRatio;
        r->TextScale = c.textScale;
        r->MaxSize = Vector2(200, 100);
        r->DefaultColor = VelmoEngine::Color32(20, 40, 60, 200);  // opacity 1 replaces the alpha
        Ref<dfRenderData> out = dfRenderData::Obtain();
        r->Render(Str(text), out);
        EXPECT_TRUE(RenderTest::BufferMatches(out, golden));
        EXPECT_EQ(r->RenderedSize.x, pen * c.textScale);
        EXPECT_EQ(r->RenderedSize.y, std::ceil(19.0f * c.textScale) * c.textScale);
        // Pinned from the records of the two sizes: 'A' from 0 to its width, its top 3 px (at 24: 5 px) below.
        const float aTop = c.size == 16 ? -3.0f : -5.0f, aRight = c.size == 16 ? 11.0f : 17.0f;
        EXPECT_EQ(out->Vertices->get_Item(0).y, aTop * c.pixelRatio);
        EXPECT_EQ(out->Vertices->get_Item(1).x, aRight * c.pixelRatio);
        r->Release();
        out->Release();
    }
}

TEST_F(DejaVuFontTest, CharacterWidthsAreTheGlyphsRightEdges)
{
    Ref<dfDynamicFontRenderer> r = managed::Cast<dfDynamicFontRenderer>(m_EngineFont->ObtainRenderer());
    r->PixelRatio = 1.0f;
    r->CharacterSpacing = 4;
    r->TabSize = 30;
    Ref<dfFontRendererBase::FloatArray> widths = r->GetCharacterWidths(Str(u"AV g.\t"));
    const std::vector<float> want = {11, 11, 5, 9, 4, 30};  // '.' spans 1 .. 4
    ASSERT_EQ(widths->GetLength(), static_cast<int32_t>(want.size()));
    for (size_t i = 0; i < want.size(); ++i)
        EXPECT_EQ((*widths)[static_cast<int32_t>(i)], want[i]) << i;
    r->Release();
}

// Glyphs that no longer fit make the engine rebuild the font texture: the font, registered by its first glyph
// request, asks for a refresh after the next root's render.
TEST_F(DejaVuFontTest, AnOverflowingTextureAsksForARefresh)
{
    const dfEngineFont::RootPass saved = dfEngineFont::GetRootPass();
    int added = 0;
    dfEngineFont::GetRootPass().addAfterRender = [&](const Ref<dfEngineFont::RootPass::Handler>&) { ++added; };
    std::u16string many;
    for (char16_t c = 0x21; c < 0x17F; ++c)
        many.push_back(c);
    m_EngineFont->GetCharacters(Str(u"A"), 16, 0);
    EXPECT_FALSE(m_EngineFont->textureRebuilt);
    for (int32_t size = 32; size <= 128 && !m_EngineFont->textureRebuilt; size *= 2)
        m_EngineFont->GetCharacters(Str(many), size, 0);
    EXPECT_TRUE(m_EngineFont->textureRebuilt);
    EXPECT_EQ(added, 1);
    dfEngineFont::GetRootPass() = saved;
}

} // namespace dejavufonttests
