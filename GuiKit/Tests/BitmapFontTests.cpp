/*
 * Checks what dfFont answers about itself: glyph and kerning look-ups, validity, atlas values and
 * the renderer it hands out. The tests work on m_BitmapFont, which the base fixture builds anew in
 * SetUp. The order of calls matters, because a first look-up fills the glyph map or the kerning
 * table and later additions to the lists stay hidden behind it. A test therefore edits before it
 * asks, or asks first to pin the stale answer.
 */
#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <initializer_list>

#include "GuiKit/Render/dfBitmapTextRenderer.h"
#include "GuiKit/Render/dfFont.h"
#include "GuiKit/Tests/BitmapTextTestSupport.h"
#include "GuiKit/Tests/GuiKitTestSupport.h"
#include "Platform/Managed/Tests/ExceptionTestSupport.h"

namespace bitmapfont_tests {

using namespace GuiKit;
using managed::Ref;
using managed::testsupport::RaisedName;

class BitmapFontTest : public BitmapTextTest::BitmapFontTestBase
{
protected:
    // A font on its own object with the given kerning pairs and no glyphs.
    Ref<dfFont> KerningFont(std::initializer_list<std::array<int32_t, 3>> pairs)
    {
        // The component goes onto m_Host beside the fixture font, so the returned reference is
        // what tells the two apart.
        Ref<dfFont> font = managed::As<dfFont>(m_Host->AddComponent(managed::TypeOf<dfFont>()));
        for (const auto& [first, second, amount] : pairs)
            font->AddKerning(first, second, amount);
        return font;
    }
};

TEST_F(BitmapFontTest, AnswersGlyphsAndNoneForACharacterWithout)
{
    // 6 and 1 come from b's row in kGlyphs. A character without a glyph answers a null reference,
    // not a substitute, so callers have to test the result.
    const Ref<dfFont::GlyphDefinition> b = m_BitmapFont->GetGlyph(u'b');
    ASSERT_TRUE(b);
    EXPECT_EQ(b->xadvance, 6);
    EXPECT_EQ(b->xoffset, 1);
    EXPECT_FALSE(m_BitmapFont->GetGlyph(u'z'));
    EXPECT_FALSE(m_BitmapFont->GetGlyph(0));
    EXPECT_EQ(m_BitmapFont->get_Count(), static_cast<int32_t>(std::size(BitmapTextTest::kGlyphs)));
    EXPECT_EQ(m_BitmapFont->get_LineHeight(), BitmapTextTest::kLineHeight);
    EXPECT_EQ(m_BitmapFont->get_FontSize(), BitmapTextTest::kFontSize);
    EXPECT_EQ(m_BitmapFont->get_Baseline(), BitmapTextTest::kBaseline);
}

TEST_F(BitmapFontTest, TheLaterOfTwoGlyphsWithOneIdWins)
{
    BitmapTextTest::GlyphRow later = BitmapTextTest::kGlyphs[0];
    later.xadvance = 9;
    // Appended behind the original a, whose advance is 5. No glyph has been looked up yet, so the
    // map is built after this and takes the 9.
    m_BitmapFont->glyphs->Add(BitmapTextTest::MakeGlyph(later));
    EXPECT_EQ(m_BitmapFont->GetGlyph(u'a')->xadvance, 9);
}

TEST_F(BitmapFontTest, KerningIsTheLastAmountOfThePairAndZeroWithoutIt)
{
    struct Case
    {
        std::initializer_list<std::array<int32_t, 3>> pairs;
        int32_t av;
    } cases[] = {
        {{}, 0},
        {{{'B', 'V', -4}}, 0},           // no pair starting with A
        {{{'A', 'W', -4}}, 0},           // A, but not before V
        {{{'A', 'V', -2}, {'A', 'V', -3}}, -3},
        {{{'A', 'V', -2}, {'V', 'A', 5}}, -2},
    };
    // A new font per case, since the first GetKerning fixes the table. Pairs are ordered: V before
    // A with 5 leaves A before V at -2.
    for (const auto& c : cases)
        EXPECT_EQ(KerningFont(c.pairs)->GetKerning(u'A', u'V'), c.av);
}

TEST_F(BitmapFontTest, PairsAddedAfterTheFirstKerningLookUpNeverShow)
{
    // This look-up builds the table from the fixture's one pair. The two pairs added next reach
    // the list, which grows from 1 to 3, but not the table.
    EXPECT_EQ(m_BitmapFont->GetKerning(u'A', u'V'), -1);
    m_BitmapFont->AddKerning(u'V', u'A', -7);
    m_BitmapFont->AddKerning(u'A', u'V', -5);
    EXPECT_EQ(m_BitmapFont->GetKerning(u'V', u'A'), 0);
    EXPECT_EQ(m_BitmapFont->GetKerning(u'A', u'V'), -1);
    EXPECT_EQ(m_BitmapFont->get_Kerning()->GetCount(), 3);
    // Invalidate drops the glyph map only.
    m_BitmapFont->Invalidate();
    EXPECT_EQ(m_BitmapFont->GetKerning(u'V', u'A'), 0);
}

TEST_F(BitmapFontTest, OnlyADifferentAtlasOrSpriteOrInvalidateRebuildsTheGlyphMap)
{
    Ref<VelmoEngine::GameObject> other = MakeGameObject("Other atlas");
    const Ref<dfAtlas> otherAtlas = RenderTest::AddAtlasFixture(*other);
    // Each step edits the glyph list first; the map shows the edit only after a step that drops it.
    struct Step
    {
        const char* what;
        std::function<void(dfFont&)> change;
        bool rebuilt;
    } steps[] = {
        {"the same atlas", [&](dfFont& f) { f.set_Atlas(m_Atlas); }, false},
        {"the same sprite name", [](dfFont& f) { f.set_Sprite(managed::String::FromUtf8(RenderTest::kPlainItem)); },
         false},
        {"another sprite", [](dfFont& f) { f.set_Sprite(managed::String::FromUtf8(RenderTest::kBorderedItem)); },
         true},
        {"another atlas", [&](dfFont& f) { f.set_Atlas(otherAtlas); }, true},
        {"no atlas", [](dfFont& f) { f.set_Atlas(nullptr); }, true},
        {"Invalidate", [](dfFont& f) { f.Invalidate(); }, true},
    };
    // The steps get the advances 21 to 26, none equal to the fixture's 5, so the value read back
    // tells which edit the map was built from.
    int32_t advance = 20;
    // This look-up builds the map and makes shown 5. The first two steps leave it there although
    // 21 and 22 are in the list; the third drops the map and shows 23.
    int32_t shown = m_BitmapFont->GetGlyph(u'a')->xadvance;
    for (const Step& step : steps)
    {
        BitmapTextTest::GlyphRow edited = BitmapTextTest::kGlyphs[0];
        edited.xadvance = ++advance;
        m_BitmapFont->glyphs->Add(BitmapTextTest::MakeGlyph(edited));
        step.change(*m_BitmapFont);
        if (step.rebuilt)
            shown = advance;
        EXPECT_EQ(m_BitmapFont->GetGlyph(u'a')->xadvance, shown) << step.what;
    }
    // This test made the second atlas itself, so it also destroys its material.
    RenderTest::DestroyAtlasMaterial(otherAtlas->material);
}

TEST_F(BitmapFontTest, IsValidNeedsAnAtlasHoldingTheSprite)
{
    EXPECT_TRUE(m_BitmapFont->get_IsValid());
    EXPECT_EQ(m_BitmapFont->get_Material().Get(), m_Atlas->material.Get());
    EXPECT_EQ(m_BitmapFont->get_Texture().Get(), m_Atlas->material->get_mainTexture().Get());
    m_BitmapFont->set_Sprite(managed::String::FromUtf8("missing"));
    EXPECT_FALSE(m_BitmapFont->get_IsValid());
    // Without an atlas, material and texture answer null instead of failing.
    m_BitmapFont->set_Atlas(nullptr);
    EXPECT_FALSE(m_BitmapFont->get_IsValid());
    EXPECT_FALSE(m_BitmapFont->get_Material());
    EXPECT_FALSE(m_BitmapFont->get_Texture());
}

TEST_F(BitmapFontTest, SizeLineHeightAndMaterialAreTheAssetsAndRefuseToBeSet)
{
    const char* kInvalid = "System.InvalidOperationException";
    EXPECT_EQ(RaisedName([&] { m_BitmapFont->set_FontSize(20); }), kInvalid);
    EXPECT_EQ(RaisedName([&] { m_BitmapFont->set_LineHeight(20); }), kInvalid);
    EXPECT_EQ(RaisedName([&] { m_BitmapFont->set_Material(nullptr); }), kInvalid);
    // The refused calls leave the old values in place.
    EXPECT_EQ(m_BitmapFont->get_FontSize(), BitmapTextTest::kFontSize);
    EXPECT_EQ(m_BitmapFont->get_LineHeight(), BitmapTextTest::kLineHeight);
    EXPECT_EQ(m_BitmapFont->get_Material().Get(), m_Atlas->material.Get());
}

TEST_F(BitmapFontTest, ObtainRendererHandsOutAPooledBitmapRendererBoundToTheFont)
{
    const Ref<dfFontRendererBase> renderer = m_BitmapFont->ObtainRenderer();
    const Ref<dfBitmapTextRenderer> bitmap = managed::As<dfBitmapTextRenderer>(renderer);
    ASSERT_TRUE(bitmap);
    EXPECT_EQ(bitmap->Font.Get(), m_BitmapFont.Get());
    // Counted after the obtain, which may itself take a renderer out of the pool. Dispose then
    // adds one, and bitmap still refers to that object, so its cleared Font can be read.
    const int32_t pooled = dfBitmapTextRenderer::GetPooledCount();
    renderer->Dispose();
    EXPECT_EQ(dfBitmapTextRenderer::GetPooledCount(), pooled + 1);
    EXPECT_FALSE(bitmap->Font);
}

} // namespace bitmapfont_tests
