// Golden buffers of the label, list box and text box: their backgrounds, row sprites, selection band and caret,
// and the glyphs the recording fonts lay out through them (GoldenTestSupport.h). Each case runs with the bitmap
// kind (the root's default font) and the engine kind (a dynamic-font renderer with a material of its own, which
// the text buffer takes), at a unit and at half a unit per pixel: the glyphs are the same, the positions scale.
#include <gtest/gtest.h>

#include "GuiKit/Controls/dfLabel.h"
#include "GuiKit/Controls/dfListbox.h"
#include "GuiKit/Controls/dfTextbox.h"
#include "GuiKit/Tests/GoldenTestSupport.h"
#include "GuiKit/Tests/TextTestSupport.h"

#include <string>
#include <utility>
#include <vector>

namespace textrendertest {

using namespace GuiKit;
using namespace GuiKit::TextTests;
using managed::Ref;
using RenderTest::GoldenBuffer;
using VelmoEngine::Color32;
using VelmoEngine::Vector2;
using VelmoEngine::Vector3;
using goldentest::AddCutGlyphs;
using goldentest::AddGlyphs;
using goldentest::AddQuad;
using goldentest::Bordered;
using goldentest::Scaled;

class TextRenderTest : public TextControlsTest
{
protected:
    void TearDown() override
    {
        if (m_EngineFont)
            RenderTest::DestroyAtlasMaterial(m_EngineFont->material);
        m_EngineFont.Reset();
        TextControlsTest::TearDown();
    }

    // The font and units per pixel each case runs with: no font (the root's default, the bitmap kind), then the
    // engine kind, each at a unit per pixel (the root's fixture) and at half a unit (its UI scale halved).
    std::vector<std::pair<Ref<dfAbstractFont>, float>> Runs()
    {
        if (!m_EngineFont)
        {
            m_EngineFont = MakeGameObject("Engine font")->AddComponent<RenderTest::RecordingEngineFont>();
            m_EngineFont->material = RenderTest::MakeAtlasMaterial();
        }
        const Ref<dfAbstractFont> engine = m_EngineFont;
        return {{nullptr, 1.0f}, {engine, 1.0f}, {nullptr, 0.5f}, {engine, 0.5f}};
    }
    static std::string KindOf(const Ref<dfAbstractFont>& font, float u)
    {
        return std::string(font ? " (engine font" : " (bitmap font") + (u == 1.0f ? ")" : ", half a unit per pixel)");
    }

    // Both buffers match (the background buffer first, then the text buffer, in the font's material), and every
    // renderer went back.
    void ExpectBuffers(const Ref<dfControl>& control, const Ref<dfAbstractFont>& font, const GoldenBuffer& atlasGolden,
                       const GoldenBuffer& textGolden, const std::string& name)
    {
        const std::vector<Ref<dfRenderData>> buffers = BuffersOf(control);
        ASSERT_EQ(buffers.size(), 2u) << name;
        EXPECT_TRUE(RenderTest::BufferMatches(buffers[0], atlasGolden)) << name << ": background buffer";
        EXPECT_TRUE(RenderTest::BufferMatches(buffers[1], textGolden)) << name << ": text buffer";
        EXPECT_EQ(buffers[0]->Material.Get(), m_Atlas->get_Material().Get()) << name;
        const Ref<dfAbstractFont> used = font ? font : Ref<dfAbstractFont>(m_Font);
        if (!textGolden.vertices.empty())
        {
            EXPECT_EQ(buffers[1]->Material.Get(), used->get_Material().Get()) << name;
        }
        EXPECT_EQ(FontLog().Outstanding(), 0) << name;
        if (m_EngineFont)
        {
            EXPECT_EQ(m_EngineFont->log.Outstanding(), 0) << name;
        }
        if (font)
        {
            EXPECT_GT(m_EngineFont->log.obtained, 0) << name << ": the engine font was not asked";
        }
    }

    Ref<RenderTest::RecordingEngineFont> m_EngineFont;
};

const Color32 kWhite(255, 255, 255, 255);

TEST_F(TextRenderTest, LabelGoldens)
{
    const Color32 ink(200, 100, 50, 255);
    const Color32 foot(0, 0, 255, 255);
    const Color32 grey(90, 90, 90, 255);
    const Color32 teal(10, 200, 180, 255);
    const Color32 halfTeal(10, 200, 180, 127);
    const Color32 halfGrey(90, 90, 90, 127);

    // 100 x 50 from the upper-left, padding left 4, right 2, top 3, bottom 5; two lines (32 px) in a client
    // height of 42, middle: lowered by 5 from (4, -3). The gradient runs down each glyph.
    GoldenBuffer middleText;
    AddGlyphs(middleText, 4, -8, 2, ink, foot);
    AddGlyphs(middleText, 4, -24, 1, ink, foot);
    // 101 x 51 about its centre, disabled at half opacity: the background quad rounds its offset (-50.5, 25.5)
    // to (-50, 26) and adds the whole size; the text origin rounds the same way and goes down by 51 - 16 = 35.
    GoldenBuffer centredBackground;
    AddQuad(centredBackground, -50, 26, 51, -25, goldentest::kPlainUV, halfTeal);
    GoldenBuffer bottomText;
    AddGlyphs(bottomText, -50, -9, 2, halfGrey, halfGrey);

    struct Case
    {
        const char* name;
        const char* text;
        Vector2 size;
        dfPivotPoint pivot;
        Ref<VelmoEngine::RectOffset> padding;
        const char* background;
        dfVerticalAlignment alignment;
        bool gradient, enabled;
        float opacity;
        GoldenBuffer atlasGolden, textGolden;
    };
    const Case cases[] = {
        {"middle, gradient", "Hi\nA", {100, 50}, dfPivotPoint::TopLeft, Offset(4, 2, 3, 5), RenderTest::kBorderedItem,
         dfVerticalAlignment::Middle, true, true, 1.0f, Bordered(0, 0, 100, 50, teal), middleText},
        {"bottom, centred, disabled", "Go", {101, 51}, dfPivotPoint::MiddleCenter, Offset(0, 0, 0, 0),
         RenderTest::kPlainItem, dfVerticalAlignment::Bottom, false, false, 0.5f, centredBackground, bottomText},
    };
    for (const auto& [font, u] : Runs())
    {
        m_Root->uiScale = u;  // read by controls made from now on
        for (const Case& c : cases)
        {
            Ref<dfLabel> label = AddControl<dfLabel>();
            label->set_Font(font);
            label->set_Pivot(c.pivot);
            label->set_Size(c.size);
            label->set_Padding(c.padding);
            label->set_BackgroundSprite(Text(c.background));
            label->set_BackgroundColor(teal);
            label->set_Color(ink);
            label->set_DisabledColor(grey);
            label->set_BottomColor(foot);
            label->set_UseGradient(c.gradient);
            label->set_VerticalAlignment(c.alignment);
            label->set_Text(Text(c.text));
            label->set_IsEnabled(c.enabled);
            label->set_Opacity(c.opacity);
            ExpectBuffers(label, font, Scaled(c.atlasGolden, u), Scaled(c.textGolden, u), c.name + KindOf(font, u));
            VelmoEngine::Object::DestroyImmediate(label->get_gameObject());
        }
    }
}

// 100 x 60, list padding 2 each side and 5 top and bottom (a client area 50 high from y -5 to -55), rows of 20
// with item padding left 3, right 1, top 2, bottom 2; three rows make 60 of content. The highlight is the plain
// item, the background the bordered one in the control's colour; row texts start at (5, -7 + scroll).
TEST_F(TextRenderTest, ListboxGoldens)
{
    const Color32 tint(220, 230, 240, 255);
    const Color32 ink(10, 20, 30, 255);

    // Row 0 selected, scrolled by 5: the highlight (0 to -20) and the first row's glyphs (-2 to -18) are cut at
    // -5, their texture tops moved a quarter and 3/16 down; the last row (-42 to -58) is cut at -55.
    GoldenBuffer firstSprites = Bordered(0, 0, 100, 60, tint);
    AddQuad(firstSprites, 2, -5, 98, -20, {{0, 0.875f}, {0.5f, 0.875f}, {0.5f, 0.5f}, {0, 0.5f}}, tint);
    GoldenBuffer firstRows;
    AddCutGlyphs(firstRows, 5, -5, -18, 1, ink, 0.8125f, 0);
    AddGlyphs(firstRows, 5, -22, 2, ink, ink);
    AddCutGlyphs(firstRows, 5, -42, -55, 3, ink, 1, 0.1875f);

    // Row 2 selected: scrolled into view by 10 (the row ends at the client bottom), nothing left to cut but the
    // first row's top half (3 to -13, cut at -5).
    GoldenBuffer lastSprites = Bordered(0, 0, 100, 60, tint);
    AddQuad(lastSprites, 2, -35, 98, -55, goldentest::kPlainUV, tint);
    GoldenBuffer lastRows;
    AddCutGlyphs(lastRows, 5, -5, -13, 1, ink, 0.5f, 0);
    AddGlyphs(lastRows, 5, -17, 2, ink, ink);
    AddGlyphs(lastRows, 5, -37, 3, ink, ink);

    // Row 1 hovered as well, the hover item the bordered one: drawn before the highlight, 96 x 20 from (2, -20).
    GoldenBuffer hoverSprites = Bordered(0, 0, 100, 60, tint);
    goldentest::Append(hoverSprites, Bordered(2, -20, 96, 20, tint));
    AddQuad(hoverSprites, 2, -5, 98, -20, {{0, 0.875f}, {0.5f, 0.875f}, {0.5f, 0.5f}, {0, 0.5f}}, tint);

    struct Case
    {
        const char* name;
        int32_t selected;
        float scroll;  // set after the selection; below 0: not set
        int32_t hover;
        GoldenBuffer sprites, rows;
    };
    const Case cases[] = {
        {"first row, scrolled by 5", 0, 5, -1, firstSprites, firstRows},
        {"last row scrolled into view", 2, -1, -1, lastSprites, lastRows},
        {"first row, second hovered", 0, 5, 1, hoverSprites, firstRows},
    };
    for (const auto& [font, u] : Runs())
    {
        m_Root->uiScale = u;  // read by controls made from now on
        for (const Case& c : cases)
        {
            Ref<dfListbox> list = AddControl<dfListbox>();
            list->set_Font(font);
            list->set_Size(Vector2(100, 60));
            list->set_BackgroundSprite(Text(RenderTest::kBorderedItem));
            list->set_ItemHighlightSprite(Text(RenderTest::kPlainItem));
            list->set_ItemHoverSprite(Text(RenderTest::kBorderedItem));
            list->set_ListPadding(Offset(2, 2, 5, 5));
            list->set_ItemPadding(Offset(3, 1, 2, 2));
            list->set_ItemHeight(20);
            list->set_Color(tint);
            list->set_ItemTextColor(ink);
            list->set_Items(Strings({"a", "bc", "def"}));
            list->set_SelectedIndex(c.selected);
            if (c.scroll >= 0)
                list->set_ScrollPosition(c.scroll);
            list->hoverIndex = c.hover;
            ExpectBuffers(list, font, Scaled(c.sprites, u), Scaled(c.rows, u), c.name + KindOf(font, u));
            VelmoEngine::Object::DestroyImmediate(list->get_gameObject());
        }
    }
}

// 120 x 30, padding 5 left and right, 4 top and bottom: a text area 110 wide from (5, -4). The background is the
// bordered item, whose 4 px border keeps the selection band one pixel inside it (y -5 to -25); the band samples
// the plain item one sprite pixel in (0.5 / 40 across, 0.5 / 20 up); the caret its whole region.
TEST_F(TextRenderTest, TextboxGoldens)
{
    const Color32 ink(10, 20, 30, 255);
    const Color32 band(0, 105, 210, 255);
    const Color32 caret(250, 0, 0, 255);
    const std::vector<Vector2> inset = {{0.0125f, 0.975f}, {0.4875f, 0.975f}, {0.4875f, 0.525f}, {0.0125f, 0.525f}};

    // Characters 1 to 3 of "Hello" selected: from 8 to 24 past the area's left edge.
    GoldenBuffer leftSprites = Bordered(0, 0, 120, 30, kWhite);
    AddQuad(leftSprites, 13, -5, 29, -25, inset, band);
    GoldenBuffer leftText;
    AddGlyphs(leftText, 5, -4, 5, ink, ink);

    // Right: 40 px of text in 110 shifts by 70; the caret after the last character at 5 + 70 + 40.
    GoldenBuffer rightSprites = Bordered(0, 0, 120, 30, kWhite);
    AddQuad(rightSprites, 115, -4, 116, -26, goldentest::kPlainUV, caret);
    GoldenBuffer rightText;
    AddGlyphs(rightText, 75, -4, 5, ink, ink);

    // 16 characters, the caret after the last: scrolled by 3 so that the 104 px before the caret fit in 110.
    GoldenBuffer scrolledSprites = Bordered(0, 0, 120, 30, kWhite);
    AddQuad(scrolledSprites, 109, -4, 110, -26, goldentest::kPlainUV, caret);
    GoldenBuffer scrolledText;
    AddGlyphs(scrolledText, 5, -4, 13, ink, ink);

    // Right, the same 16 characters: from the caret back while less than 110 - 1.25 * 16 is taken, to index 3;
    // the 104 px from there shift by 6.
    GoldenBuffer rightScrolledSprites = Bordered(0, 0, 120, 30, kWhite);
    AddQuad(rightScrolledSprites, 115, -4, 116, -26, goldentest::kPlainUV, caret);
    GoldenBuffer rightScrolledText;
    AddGlyphs(rightScrolledText, 11, -4, 13, ink, ink);

    // Centred about the control's middle (-60, 15 to its upper-left corner): "Hi", 16 px in 110, shifts by 47;
    // both characters selected.
    GoldenBuffer centreSprites = Bordered(-60, 15, 120, 30, kWhite);
    AddQuad(centreSprites, -8, 10, 8, -10, inset, band);
    GoldenBuffer centreText;
    AddGlyphs(centreText, -8, 11, 2, ink, ink);

    struct Case
    {
        const char* name;
        const char* text;
        dfTextAlignment alignment;
        dfPivotPoint pivot;
        int32_t selectionStart, selectionEnd, cursor;
        bool caretShown;
        GoldenBuffer sprites, glyphs;
    };
    const Case cases[] = {
        {"left, selection", "Hello", dfTextAlignment::Left, dfPivotPoint::TopLeft, 1, 3, 0, false, leftSprites,
         leftText},
        {"right, caret at the end", "Hello", dfTextAlignment::Right, dfPivotPoint::TopLeft, 0, 0, 5, true,
         rightSprites, rightText},
        {"left, scrolled to the caret", "abcdefghijklmnop", dfTextAlignment::Left, dfPivotPoint::TopLeft, 0, 0, 16,
         true, scrolledSprites, scrolledText},
        {"right, scrolled to the caret", "abcdefghijklmnop", dfTextAlignment::Right, dfPivotPoint::TopLeft, 0, 0, 16,
         true, rightScrolledSprites, rightScrolledText},
        {"centre, centred pivot, selection", "Hi", dfTextAlignment::Center, dfPivotPoint::MiddleCenter, 0, 2, 0,
         false, centreSprites, centreText},
    };
    for (const auto& [font, u] : Runs())
    {
        m_Root->uiScale = u;  // read by controls made from now on
        for (const Case& c : cases)
        {
            Ref<dfTextbox> box = AddControl<dfTextbox>();
            box->set_Font(font);
            box->set_Pivot(c.pivot);
            box->set_Size(Vector2(120, 30));
            box->set_Padding(Offset(5, 5, 4, 4));
            box->set_BackgroundSprite(Text(RenderTest::kBorderedItem));
            box->set_SelectionSprite(Text(RenderTest::kPlainItem));
            box->set_TextColor(ink);
            box->set_CursorColor(caret);
            box->set_TextAlignment(c.alignment);
            box->set_Text(Text(c.text));
            box->selectionStart = c.selectionStart;
            box->selectionEnd = c.selectionEnd;
            box->cursorIndex = c.cursor;
            box->cursorShown = c.caretShown;
            box->Invalidate();
            ExpectBuffers(box, font, Scaled(c.sprites, u), Scaled(c.glyphs, u), c.name + KindOf(font, u));
            VelmoEngine::Object::DestroyImmediate(box->get_gameObject());
        }
    }
}

} // namespace textrendertest
