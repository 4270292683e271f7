// Golden buffers (GoldenTestSupport.h) of the dropdown: its state background and the selected item's text, and the
// open list's background, highlight and rows.
#include <gtest/gtest.h>

#include "GuiKit/Controls/dfButtonOffsets.h"
#include "GuiKit/Controls/dfDropdown.h"
#include "GuiKit/Controls/dfListbox.h"
#include "GuiKit/Tests/GoldenTestSupport.h"
#include "GuiKit/Tests/GuiKitTestSupport.h"

#include <string>
#include <vector>

namespace dropdownrendertest {

using namespace GuiKit;
using goldentest::AddGlyphs;
using goldentest::AddQuad;
using goldentest::Bordered;
using managed::Ref;
using RenderTest::GoldenBuffer;
using VelmoEngine::Color32;
using VelmoEngine::Vector2;

const Color32 kTint(220, 230, 240, 255);
const Color32 kInk(10, 20, 30, 255);
const Color32 kGrey(90, 90, 90, 255);
const Color32 kGreyInk(60, 60, 60, 255);

class DropdownRenderTest : public guikittest::GuiKitTest
{
protected:
    // 100 x 30, the text 4 px in from the sides and 2 from top and bottom, items "Ab" and "Cde".
    Ref<dfDropdown> MakeDropdown()
    {
        Ref<dfDropdown> dropdown = AddControl<dfDropdown>(nullptr, "Choice");
        Step();
        dropdown->set_Size(Vector2(100, 30));
        dropdown->set_BackgroundSprite(managed::String::FromUtf8(RenderTest::kBorderedItem));
        dropdown->set_FocusSprite(managed::String::FromUtf8(RenderTest::kPlainItem));
        dropdown->set_TextFieldPadding(offsets::Make(4, 4, 2, 2));
        dropdown->set_Color(kTint);
        dropdown->set_DisabledColor(kGrey);
        dropdown->set_TextColor(kInk);
        dropdown->set_DisabledTextColor(kGreyInk);
        Ref<managed::StringArray> items = managed::StringArray::Create(2);
        (*items)[0] = managed::String::FromUtf8("Ab");
        (*items)[1] = managed::String::FromUtf8("Cde");
        dropdown->set_Items(items);
        return dropdown;
    }
    RenderTest::RecordingFont& Font() { return *m_Font; }
};

// At a unit and at half a unit per pixel (the root's UI scale halved): every position scales.
TEST_F(DropdownRenderTest, BackgroundAndSelectedTextGoldens)
{
    GoldenBuffer padded;
    AddGlyphs(padded, 4, -2, 3, kInk, kInk);
    // About its centre the upper-left corner is (-50, 15); disabled, the normal item in the disabled colours.
    GoldenBuffer centred;
    AddGlyphs(centred, -46, 13, 2, kGreyInk, kGreyInk);
    GoldenBuffer focusedBackground;
    AddQuad(focusedBackground, 0, 0, 100, -30, goldentest::kPlainUV, kTint);

    struct Case
    {
        const char* name;
        int32_t selected;
        dfPivotPoint pivot;
        bool enabled, focused;
        GoldenBuffer background, text;
    };
    const Case cases[] = {
        {"second item", 1, dfPivotPoint::TopLeft, true, false, Bordered(0, 0, 100, 30, kTint), padded},
        {"first item, centred, disabled", 0, dfPivotPoint::MiddleCenter, false, false,
         Bordered(-50, 15, 100, 30, kGrey), centred},
        // Focused, the focus item; nothing selected, no text.
        {"focused, nothing selected", -1, dfPivotPoint::TopLeft, true, true, focusedBackground, GoldenBuffer{}},
    };
    for (const float u : {1.0f, 0.5f})
    {
        m_Root->uiScale = u;  // read by controls made from now on
        for (const Case& c : cases)
        {
            Ref<dfDropdown> dropdown = MakeDropdown();
            dropdown->set_Pivot(c.pivot);
            dropdown->set_SelectedIndex(c.selected);
            dropdown->set_IsEnabled(c.enabled);
            if (c.focused)
                dropdown->Focus();
            const std::vector<Ref<dfRenderData>> buffers = BuffersOf(dropdown);
            ASSERT_EQ(buffers.size(), 2u) << c.name;
            EXPECT_TRUE(RenderTest::BufferMatches(buffers[0], goldentest::Scaled(c.background, u)))
                << c.name << " at " << u << ": background";
            EXPECT_TRUE(RenderTest::BufferMatches(buffers[1], goldentest::Scaled(c.text, u)))
                << c.name << " at " << u << ": text";
            EXPECT_EQ(Font().log.Outstanding(), 0) << c.name;
            VelmoEngine::Object::DestroyImmediate(dropdown->get_gameObject());
        }
    }
}

// The open list: 100 wide, 2 rows of 20 plus list padding 3 top and bottom: 46 high, a client area from y -3 to
// -43. Its rows take the text field's padding: the first from (2 + 4, -3 - 2).
TEST_F(DropdownRenderTest, TheOpenListGolden)
{
    Ref<dfDropdown> dropdown = MakeDropdown();
    dropdown->set_ItemHeight(20);
    dropdown->set_ListPadding(offsets::Make(2, 2, 3, 3));
    dropdown->set_ListBackgroundSprite(managed::String::FromUtf8(RenderTest::kBorderedItem));
    dropdown->set_ItemHighlightSprite(managed::String::FromUtf8(RenderTest::kPlainItem));
    dropdown->set_SelectedIndex(1);
    dropdown->OpenPopup();
    Ref<dfListbox> list = dropdown->get_Popup();
    ASSERT_TRUE(list);
    EXPECT_EQ(list->get_Size().x, 100.0f);
    EXPECT_EQ(list->get_Size().y, 46.0f);

    GoldenBuffer sprites = Bordered(0, 0, 100, 46, kTint);
    AddQuad(sprites, 2, -23, 98, -43, goldentest::kPlainUV, kTint);  // row 1 highlighted
    GoldenBuffer rows;
    AddGlyphs(rows, 6, -5, 2, kInk, kInk);
    AddGlyphs(rows, 6, -25, 3, kInk, kInk);
    GoldenBuffer text;
    AddGlyphs(text, 4, -2, 3, kInk, kInk);

    const std::vector<Ref<dfRenderData>> listBuffers = BuffersOf(list);
    ASSERT_EQ(listBuffers.size(), 2u);
    EXPECT_TRUE(RenderTest::BufferMatches(listBuffers[0], sprites)) << "the list's background and highlight";
    EXPECT_TRUE(RenderTest::BufferMatches(listBuffers[1], rows)) << "the list's rows";
    const std::vector<Ref<dfRenderData>> own = BuffersOf(dropdown);
    ASSERT_EQ(own.size(), 2u);
    EXPECT_TRUE(RenderTest::BufferMatches(own[0], Bordered(0, 0, 100, 30, kTint)));
    EXPECT_TRUE(RenderTest::BufferMatches(own[1], text));
    EXPECT_EQ(Font().log.Outstanding(), 0);

    dropdown->ClosePopup(false);
    Step();
    for (const guikittest::Rendered& rendered : RenderPass())
        EXPECT_NE(rendered.control.Get(), list.Get()) << "a closed list draws nothing";
}

} // namespace dropdownrendertest
