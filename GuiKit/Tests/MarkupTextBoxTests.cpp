// The drawing boxes: text measuring (space minimum, tab widening, whitespace measured as one space), the text box
// pool, golden glyph quads (a flipped glyph, whole-pixel pens, descent, colour), the sprite, texture and background
// quads, the texture box's one material, and the texture cache's keys.
#include "GuiKit/KitTexts.h"
#include "GuiKit/Tests/DejaVuTestSupport.h"
#include "GuiKit/Tests/MarkupTestSupport.h"
#include "GuiKit/Tests/SpriteTestSupport.h"

#include "Platform/Managed/Exception.h"
#include "Runtime/Core/Tests/LogCapture.h"
#include "ScriptApi/Rendering/Texture.h"

#include <gtest/gtest.h>

#include <string>

namespace markuptextboxtests {

using GuiKit::dfMarkupBox;
using GuiKit::dfMarkupDisplay;
using GuiKit::dfMarkupSpriteBox;
using GuiKit::dfMarkupStyle;
using GuiKit::dfMarkupTextBox;
using GuiKit::dfMarkupTextureBox;
using GuiKit::dfMarkupTextureCache;
using GuiKit::dfRenderData;
using GuiKit::RenderTest::GoldenBuffer;
using managed::Ref;
using managed::String;
using VelmoEngine::Color;
using VelmoEngine::Color32;
using VelmoEngine::Texture2D;
using VelmoEngine::Vector2;
using VelmoEngine::Vector3;

class MarkupBoxDrawTest : public GuiKit::MarkupTest::MarkupTest
{
protected:
    void TearDown() override
    {
        dfMarkupTextureCache::Clear();
        MarkupTest::TearDown();
    }
    // The quad indices of a buffer of n quads.
    static std::vector<int32_t> QuadIndices(int32_t n)
    {
        std::vector<int32_t> out;
        for (int32_t q = 0; q < n; ++q)
            for (int32_t i : {0, 1, 3, 3, 1, 2})
                out.push_back(4 * q + i);
        return out;
    }
};

// Width and whitespace flag after SetText, on the markup font (glyphs s / 2 wide, space and tab empty).
TEST_F(MarkupBoxDrawTest, SetTextMeasures)
{
    const struct
    {
        const char16_t* text;
        int32_t size;
        bool preserve;
        float width;
        bool whitespace;
    } cases[] = {
        {u"ab", 16, false, 16, false},
        {u" ", 16, false, 5.28f, true},        // a space is at least 0.33 x size
        {u"   ", 16, false, 5.28f, true},      // a whitespace run measures as one space
        {u"   ", 16, true, 15.84f, true},      // unless it is preserved
        {u"\t", 16, true, 48, true},           // a tab adds 3 x size to its glyph
        {u"a\tb", 16, true, 64, true},
        {u"a\tb", 16, false, 5.28f, true},     // any whitespace inside makes the box whitespace
        {u"ab", 24, false, 24, false},
        {u"", 16, false, 0, false},
    };
    for (const auto& c : cases)
    {
        dfMarkupStyle style = Style(c.size);
        style.PreserveWhitespace = c.preserve;
        Ref<dfMarkupTextBox> box = Word(style, c.text);
        const std::string name = String::Utf16ToUtf8(c.text) + " at " + std::to_string(c.size);
        EXPECT_FLOAT_EQ(box->Size.x, c.width) << name;
        EXPECT_EQ(box->Size.y, static_cast<float>(c.size)) << name;
        EXPECT_EQ(box->IsWhitespace, c.whitespace) << name;
        EXPECT_EQ(box->Baseline, c.size) << name;
        box->Release();
    }
    // The height is the style's line height.
    dfMarkupStyle tall = Style();
    tall.set_LineHeight(30);
    Ref<dfMarkupTextBox> box = Word(tall, u"ab");
    EXPECT_EQ(box->Size.y, 30.0f);
    box->Release();
}

// A pooled box starts with baseline 1.1 x font size and its fields reset; a new one with the font size.
TEST_F(MarkupBoxDrawTest, PooledTextBoxes)
{
    while (dfMarkupTextBox::GetPooledCount() > 0)
        dfMarkupTextBox::Obtain(nullptr, dfMarkupDisplay::Inline, Style());
    Ref<dfMarkupTextBox> fresh = dfMarkupTextBox::Obtain(nullptr, dfMarkupDisplay::Inline, Style());
    EXPECT_EQ(fresh->Baseline, 16);
    fresh->SetText(String::FromUtf8("ab"));
    fresh->Position = Vector2(3, 4);
    fresh->Margins = GuiKit::dfMarkupBorders(1, 2, 3, 4);
    fresh->Padding = GuiKit::dfMarkupBorders(1, 2, 3, 4);
    fresh->Render();
    fresh->Release();
    EXPECT_EQ(dfMarkupTextBox::GetPooledCount(), 1);
    EXPECT_EQ(fresh->renderData->Vertices->get_Count(), 0);

    Ref<dfMarkupTextBox> again = dfMarkupTextBox::Obtain(nullptr, dfMarkupDisplay::InlineBlock, Style(20));
    EXPECT_EQ(again.Get(), fresh.Get());
    EXPECT_EQ(again->Baseline, 22);
    EXPECT_EQ(again->Display, dfMarkupDisplay::InlineBlock);
    EXPECT_EQ(again->Style.FontSize, 20);
    EXPECT_EQ(again->Text->ToUtf8(), "");
    EXPECT_TRUE(Vector2::op_Equality(again->Position, Vector2(0, 0)));
    EXPECT_TRUE(Vector2::op_Equality(again->Size, Vector2(0, 0)));
    EXPECT_EQ(again->Margins.get_Horizontal() + again->Margins.get_Vertical(), 0);
    EXPECT_EQ(again->Padding.get_Horizontal() + again->Padding.get_Vertical(), 0);
    again->SetText(String::FromUtf8("ab"));
    EXPECT_EQ(again->Baseline, 20);
    again->Release();
}

// Without a font the text is only recorded, and nothing is drawn.
TEST_F(MarkupBoxDrawTest, TextBoxWithoutFont)
{
    dfMarkupStyle style = Style();
    style.Font = nullptr;
    Ref<dfMarkupTextBox> box = dfMarkupTextBox::Obtain(nullptr, dfMarkupDisplay::Inline, style);
    box->Size = Vector2(7, 9);
    const int32_t baseline = box->Baseline;
    box->SetText(String::FromUtf8("a b"));
    EXPECT_EQ(box->Text->ToUtf8(), "a b");
    EXPECT_TRUE(Vector2::op_Equality(box->Size, Vector2(7, 9)));
    EXPECT_EQ(box->Baseline, baseline);
    EXPECT_FALSE(box->Render());
    box->Release();
}

// Glyph quads on the fixed-metric engine font at 20 px (scale 1.25, descent 2.5): every glyph spans
// pen + 1.25 .. pen + 8.75 and -4 .. -19; the pen moves by whole pixels (9), the space and the missing tab draw
// empty quads and move it by nothing; 'F' is stored flipped.
TEST_F(MarkupBoxDrawTest, GoldenTextBox)
{
    Ref<GuiKit::RenderTest::FixedMetricEngineFont> font =
        MakeGameObject("fixed")->AddComponent<GuiKit::RenderTest::FixedMetricEngineFont>();
    font->baseFont = VelmoEngine::Font::Create(String::FromUtf8("fixed"));
    font->material = m_Atlas->material;
    dfMarkupStyle style = Style(20);
    style.Font = font;
    style.PreserveWhitespace = true;
    style.Color = Color(1, 0, 0.2f, 1);
    Ref<dfMarkupTextBox> box = Word(style, u"aF b\t");
    EXPECT_FLOAT_EQ(box->Size.x, 8.75f * 3 + 6.6f + 60.0f);
    EXPECT_EQ(box->Baseline, 20);

    GoldenBuffer golden;
    auto quad = [&](float left, float right, float top, float bottom) {
        golden.vertices.insert(golden.vertices.end(), {Vector3(left, top, 0), Vector3(right, top, 0),
                                                       Vector3(right, bottom, 0), Vector3(left, bottom, 0)});
    };
    quad(1.25f, 8.75f, -4, -19);
    quad(10.25f, 17.75f, -4, -19);
    quad(18, 18, -1.5f, -1.5f);
    quad(19.25f, 26.75f, -4, -19);
    quad(27, 27, -1.5f, -1.5f);
    golden.uv = {{0.0625f, 0.4375f}, {0.125f, 0.4375f}, {0.125f, 0.375f},  {0.0625f, 0.375f},  // a
                 {0.4375f, 0.25f},   {0.4375f, 0.3125f}, {0.375f, 0.3125f}, {0.375f, 0.25f},   // F, flipped
                 {0, 0},             {0, 0},             {0, 0},            {0, 0},            // space
                 {0.125f, 0.4375f},  {0.1875f, 0.4375f}, {0.1875f, 0.375f}, {0.125f, 0.375f},  // b
                 {0, 0},             {0, 0},             {0, 0},            {0, 0}};           // tab (missing)
    golden.colors.assign(20, Color32(255, 0, 51, 255));
    golden.indices = QuadIndices(5);
    Ref<dfRenderData> data = box->Render();
    EXPECT_TRUE(GuiKit::RenderTest::BufferMatches(data, golden));
    ASSERT_TRUE(data);
    EXPECT_EQ(data->Material.Get(), m_Atlas->material.Get());
    // The buffer is the box's own, refilled.
    EXPECT_EQ(box->Render().Get(), data.Get());
    EXPECT_TRUE(GuiKit::RenderTest::BufferMatches(data, golden));
    box->Release();
    VelmoEngine::Object::DestroyImmediate(font->baseFont);
}

// One word on DejaVu Sans at 16 px (line height 19: descent 3) as the engine rasterises it: its glyphs' own
// rectangles, pens rounded up per glyph.
TEST_F(MarkupBoxDrawTest, GoldenTextBoxOnDejaVuSans)
{
    guikittest::DejaVuBaseFont base;
    ASSERT_TRUE(base.get());
    Ref<GuiKit::dfEngineFont> font = MakeGameObject("DejaVu Sans")->AddComponent<GuiKit::dfEngineFont>();
    font->fontSize = 16;
    font->lineSpacing = 19;
    font->lineHeight = 19;
    font->baseFont = base.get();
    dfMarkupStyle style = Style();
    style.Font = font;
    Ref<dfMarkupTextBox> box = Word(style, u"Av");
    EXPECT_TRUE(Vector2::op_Equality(box->Size, Vector2(20, 16)));
    EXPECT_EQ(box->Baseline, 16);
    // 'A' 11 wide and 12 high, 'v' 9 by 9, both standing on y = 3; their cells on the engine's 256 px texture.
    const float u = 1.0f / 256.0f;
    EXPECT_TRUE(GuiKit::RenderTest::BufferMatches(
        box->Render(),
        {{Vector3(0, 15, 0), Vector3(11, 15, 0), Vector3(11, 3, 0), Vector3(0, 3, 0), Vector3(11, 12, 0),
          Vector3(20, 12, 0), Vector3(20, 3, 0), Vector3(11, 3, 0)},
         {Vector2(0, 0), Vector2(11 * u, 0), Vector2(11 * u, 12 * u), Vector2(0, 12 * u), Vector2(12 * u, 0),
          Vector2(21 * u, 0), Vector2(21 * u, 9 * u), Vector2(12 * u, 9 * u)},
         std::vector<Color32>(8, Color32(255, 255, 255, 255)),
         QuadIndices(2)}));
    box->Release();
}

TEST_F(MarkupBoxDrawTest, SpriteBox)
{
    dfMarkupStyle style = Style();
    style.Color = Color(0, 1, 0, 1);
    Ref<dfMarkupSpriteBox> box = managed::New<dfMarkupSpriteBox>(nullptr, dfMarkupDisplay::Inline, style);
    try
    {
        box->LoadImage(m_Atlas, String::FromUtf8("nope"));
        ADD_FAILURE() << "no error";
    }
    catch (const managed::ThrownException& thrown)
    {
        EXPECT_EQ(thrown.GetException()->GetMessageUtf8(), std::string(GuiKit::KitTexts::kMissingMarkupSprite) + "nope");
    }
    EXPECT_FALSE(box->Atlas);
    EXPECT_TRUE(Vector2::op_Equality(box->Size, Vector2(0, 0)));
    ASSERT_TRUE(box->Render());
    EXPECT_EQ(box->Render()->Vertices->get_Count(), 0);

    box->LoadImage(m_Atlas, String::FromUtf8(GuiKit::RenderTest::kPlainItem));
    EXPECT_TRUE(Vector2::op_Equality(box->Size, Vector2(40, 20)));
    EXPECT_EQ(box->Baseline, 20);
    Ref<dfRenderData> data = box->Render();
    ASSERT_TRUE(data);
    // The nine-slice builder: 16 vertices, 54 indices, over the box and the item's region.
    ASSERT_EQ(data->Vertices->get_Count(), 16);
    EXPECT_EQ(data->Triangles->get_Count(), 54);
    EXPECT_EQ(data->Material.Get(), m_Atlas->get_Material().Get());
    float minX = 1e9f, maxX = -1e9f, minY = 1e9f, maxY = -1e9f, minU = 1e9f, maxU = -1e9f, minV = 1e9f, maxV = -1e9f;
    for (int32_t i = 0; i < 16; ++i)
    {
        const Vector3 v = data->Vertices->data()[i];
        const Vector2 uv = data->UV->data()[i];
        minX = std::min(minX, v.x), maxX = std::max(maxX, v.x), minY = std::min(minY, v.y), maxY = std::max(maxY, v.y);
        minU = std::min(minU, uv.x), maxU = std::max(maxU, uv.x), minV = std::min(minV, uv.y), maxV = std::max(maxV, uv.y);
        const Color32 c = data->Colors->data()[i];
        EXPECT_TRUE(c.r == 0 && c.g == 255 && c.b == 0 && c.a == 255) << i;
    }
    EXPECT_EQ(minX, 0.0f);
    EXPECT_EQ(maxX, 40.0f);
    EXPECT_EQ(minY, -20.0f);
    EXPECT_EQ(maxY, 0.0f);
    const VelmoEngine::Rect region = GuiKit::RenderTest::kPlainRegion;
    EXPECT_FLOAT_EQ(minU, region.x);
    EXPECT_FLOAT_EQ(maxU, region.x + region.width);
    EXPECT_FLOAT_EQ(minV, region.y);
    EXPECT_FLOAT_EQ(maxV, region.y + region.height);
}

// One material per box, made on the first render (hide flags 4), destroyed at release.
TEST_F(MarkupBoxDrawTest, TextureBox)
{
    spritetest::KitShader();
    dfMarkupStyle style = Style();
    style.Color = Color(1, 1, 0, 1);
    Ref<dfMarkupTextureBox> box = managed::New<dfMarkupTextureBox>(nullptr, dfMarkupDisplay::Inline, style);
    EXPECT_THROW(box->LoadTexture(nullptr), managed::ThrownException);
    Ref<Texture2D> texture = Texture2D::Create(16, 8);
    box->LoadTexture(texture);
    EXPECT_TRUE(Vector2::op_Equality(box->Size, Vector2(16, 8)));
    EXPECT_EQ(box->Baseline, 8);
    EXPECT_FALSE(box->material);

    GoldenBuffer golden{{Vector3(0, 0, 0), Vector3(16, 0, 0), Vector3(16, -8, 0), Vector3(0, -8, 0)},
                        {Vector2(0, 1), Vector2(1, 1), Vector2(1, 0), Vector2(0, 0)},
                        std::vector<Color32>(4, Color32(255, 255, 0, 255)),
                        QuadIndices(1)};
    Ref<dfRenderData> data = box->Render();
    EXPECT_TRUE(GuiKit::RenderTest::BufferMatches(data, golden));
    Ref<VelmoEngine::Material> material = box->material;
    ASSERT_TRUE(material);
    EXPECT_EQ(data->Material.Get(), material.Get());
    EXPECT_EQ(material->get_name()->ToUtf8(), std::string(GuiKit::KitTexts::kTextureSpriteMaterialName));
    EXPECT_EQ(static_cast<int32_t>(material->get_hideFlags()), 4);
    EXPECT_EQ(material->get_mainTexture().Get(), texture.Get());
    EXPECT_EQ(material->get_shader().Get(), spritetest::KitShader().Get());
    EXPECT_TRUE(GuiKit::RenderTest::BufferMatches(box->Render(), golden));
    EXPECT_EQ(box->material.Get(), material.Get());

    box->Release();
    EXPECT_FALSE(box->material);
    EXPECT_FALSE(material->IsAlive());
}

TEST_F(MarkupBoxDrawTest, TextureBoxWithoutShaderDrawsNothing)
{
    spritetest::KitShader();
    spritetest::HiddenKitShader hidden;
    Ref<dfMarkupTextureBox> box = managed::New<dfMarkupTextureBox>(nullptr, dfMarkupDisplay::Inline, Style());
    box->LoadTexture(Texture2D::Create(4, 4));
    LogCapture log;
    EXPECT_FALSE(box->Render());
    EXPECT_FALSE(box->material);
    EXPECT_TRUE(log.Contains(std::string(GuiKit::KitTexts::kTextureSpriteShaderMissing))) << log.Console();
}

// The background quad of the box's whole-pixel size, in the background colour, with texture coordinates 0.
TEST_F(MarkupBoxDrawTest, BackgroundQuad)
{
    dfMarkupStyle style = Style();
    style.BackgroundColor = Color(0, 0, 1, 1);
    Ref<dfMarkupBox> box = managed::New<dfMarkupBox>(nullptr, dfMarkupDisplay::Block, style);
    box->Size = Vector2(30.7f, 10.2f);
    Ref<dfRenderData> data = managed::New<dfRenderData>();
    box->RenderBackground(data);
    EXPECT_TRUE(GuiKit::RenderTest::BufferMatches(
        data, {{Vector3(0, 0, 0), Vector3(30, 0, 0), Vector3(30, -10, 0), Vector3(0, -10, 0)},
               std::vector<Vector2>(4, Vector2(0, 0)),
               std::vector<Color32>(4, Color32(0, 0, 255, 255)),
               QuadIndices(1)}));
    EXPECT_FALSE(box->Render());
    EXPECT_THROW(box->RenderBackground(nullptr), managed::ThrownException);
}

// Keys are lower-cased character by character: any letter case shares one entry; a miss caches nothing.
TEST_F(MarkupBoxDrawTest, TextureCacheKeys)
{
    Ref<Texture2D> texture = Texture2D::Create(2, 2);
    const struct
    {
        const char16_t* store;
        const char16_t* load;
        bool found;
    } cases[] = {
        {u"Badge", u"badge", true},
        {u"badge", u"BADGE", true},
        {u"\u00C4rger", u"\u00E4RGER", true},
        {u"Badge", u"Badge ", false},
    };
    for (const auto& c : cases)
    {
        dfMarkupTextureCache::Clear();
        dfMarkupTextureCache::Store(String::FromUtf16(c.store), texture);
        EXPECT_EQ(dfMarkupTextureCache::Load(String::FromUtf16(c.load)).Get(), c.found ? texture.Get() : nullptr)
            << String::Utf16ToUtf8(c.load);
    }
    dfMarkupTextureCache::Store(String::FromUtf8("Badge"), texture);
    dfMarkupTextureCache::Remove(String::FromUtf8("BADGE"));
    EXPECT_FALSE(dfMarkupTextureCache::Load(String::FromUtf8("badge")));
    dfMarkupTextureCache::Store(String::FromUtf8("one"), texture);
    dfMarkupTextureCache::Clear();
    EXPECT_FALSE(dfMarkupTextureCache::Load(String::FromUtf8("one")));
}

} // namespace markuptextboxtests
