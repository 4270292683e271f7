// The list box: selection, keys, pointer and touch, scrolling, the hover sprite and the clipped rows.
#include <gtest/gtest.h>

#include "GuiKit/Controls/dfListbox.h"
#include "GuiKit/Tests/TextTestSupport.h"

#include <string>
#include <vector>

namespace listboxtests {

using namespace GuiKit;
using namespace GuiKit::TextTests;

using managed::Ref;
using VelmoEngine::Vector2;

// The tests drive a list box through its setters, its input handlers or a render pass, then
// compare the selection, scroll position, raised events or vertex buffers it ends up with.
// MakeList gives them a fresh control, so no selection or scroll offset carries over between
// cases. With 25 px rows in a 100 px client area four rows fit, and expected values follow from
// that. Starting states are often written straight to fields such as selectedIndex and hoverIndex,
// which leaves the setter under test to run once. Tests that render read buffer 0 for the row
// sprites and buffer 1 for the text.
class Listbox : public TextControlsTest
{
protected:
    // rows of 25 px; a 200 x 100 list (client height 100 without padding).
    Ref<dfListbox> MakeList(int rows)
    {
        Ref<dfListbox> list = AddControl<dfListbox>();
        list->set_Size(Vector2(200.0f, 100.0f));
        std::vector<std::string> names;
        // Up to ten rows the names stay five characters long ("row 0" to "row 9"). The text vertex
        // count in HoverAndSelectionSprites relies on that length.
        for (int i = 0; i < rows; ++i)
            names.push_back("row " + std::to_string(i));
        list->set_Items(Strings(names));
        return list;
    }
};

TEST_F(Listbox, SelectedIndexClampsAndRaisesOnChangeOnly)
{
    struct Case
    {
        int32_t from, written, stored, raised;
    };
    // Three rows allow indices -1 to 2, so 5 is stored as 2 and -7 as -1. The event depends on the
    // stored index differing from the old one: writing 1 over 1 raises nothing.
    const Case cases[] = {{-1, 5, 2, 1}, {1, -7, -1, 1}, {1, 1, 1, 0}, {-1, -1, -1, 0}, {0, 2, 2, 1}};
    for (const Case& c : cases)
    {
        Ref<dfListbox> list = MakeList(3);
        // Written to the field, so the starting row does not pass through the setter that the
        // recorder below is there to observe.
        list->selectedIndex = c.from;
        std::vector<int32_t> seen;
        list->add_SelectedIndexChanged(IndexRecorder(seen));
        list->set_SelectedIndex(c.written);
        EXPECT_EQ(list->get_SelectedIndex(), c.stored) << c.from << " -> " << c.written;
        EXPECT_EQ(static_cast<int32_t>(seen.size()), c.raised) << c.from << " -> " << c.written;
    }
}

TEST_F(Listbox, KeysMoveTheSelectionWithoutWrapping)
{
    struct Case
    {
        int32_t from, key, to;
    };
    // Ten rows, so the last index is 9. A page is the number of rows that fit: page down goes from
    // 2 to 2 + 4 = 6, while page up from 2 would reach -2 and stops at 0.
    const Case cases[] = {
        {9, 274, 9},  // down on the last row
        {0, 273, 0},  // up on row 0
        {-1, 273, 0}, // up from no selection
        {3, 279, 9},  // end
        {5, 278, 0},  // home
        {2, 281, 6},  // page down: 100 / 25 = four rows
        {2, 280, 0},  // page up
        {4, 97, 4},   // any other key
    };
    for (const Case& c : cases)
    {
        Ref<dfListbox> list = MakeList(10);
        list->selectedIndex = c.from;
        list->OnKeyDown(KeyArgs(list, c.key, 0));
        EXPECT_EQ(list->get_SelectedIndex(), c.to) << "key " << c.key << " from " << c.from;
    }
}

TEST_F(Listbox, ScrollPositionStaysInTheContent)
{
    struct Case
    {
        int rows;
        float written, stored;
    };
    // The largest offset is the content height less the client height: 10 * 25 - 100 = 150, so 500
    // is cut to 150. Three rows take 75 px, less than the client area, so the only position left
    // is 0.
    const Case cases[] = {{10, 500.0f, 150.0f}, {10, -20.0f, 0.0f}, {10, 60.0f, 60.0f}, {3, 40.0f, 0.0f}};
    for (const Case& c : cases)
    {
        Ref<dfListbox> list = MakeList(c.rows);
        list->set_ScrollPosition(c.written);
        EXPECT_FLOAT_EQ(list->get_ScrollPosition(), c.stored) << c.rows << " rows, " << c.written;
    }
    Ref<dfListbox> list = MakeList(10);
    // Row 7 covers 175 to 200 px. From the top the view shows 0 to 100, so it moves by the least
    // that brings the row in: 200 - 100 = 100.
    list->EnsureVisible(7);
    EXPECT_FLOAT_EQ(list->get_ScrollPosition(), 100.0f); // row 7 ends at the client bottom
}

TEST_F(Listbox, ItemsAndValues)
{
    Ref<dfListbox> list = MakeList(10);
    list->set_ScrollPosition(50.0f);
    // Handing the list its own array must not count as a change, or the reader's place would be
    // lost. A different array, as below, sends the list back to the top.
    list->set_Items(list->get_Items());
    EXPECT_FLOAT_EQ(list->get_ScrollPosition(), 50.0f); // the same array
    list->set_Items(Strings({"a", "b", "a"}));
    EXPECT_FLOAT_EQ(list->get_ScrollPosition(), 0.0f);

    std::vector<int32_t> seen;
    list->add_SelectedIndexChanged(IndexRecorder(seen));
    // "a" stands at rows 0 and 2; the first match is the one selected.
    list->set_SelectedValue(Text("a"));
    EXPECT_EQ(list->get_SelectedIndex(), 0);
    list->set_SelectedValue(Text("b"));
    EXPECT_EQ(list->get_SelectedIndex(), 1);
    // A value that no row holds clears the selection instead of keeping row 1.
    list->set_SelectedValue(Text("none"));
    EXPECT_EQ(list->get_SelectedIndex(), -1);
    // Selecting by value moved the index three times without raising the event, unlike
    // set_SelectedIndex.
    EXPECT_TRUE(seen.empty());

    // No selection, and an index left past a shorter array, give null.
    EXPECT_EQ(list->get_SelectedValue().Get(), nullptr);
    EXPECT_EQ(list->get_SelectedItem().Get(), nullptr);
    // Row 2 is valid for the three items here. Replacing them with a single one leaves the index
    // at 2, so the getters have to check it against the array length.
    list->set_SelectedIndex(2);
    list->set_Items(Strings({"only"}));
    EXPECT_EQ(list->get_SelectedIndex(), 2);
    EXPECT_EQ(list->get_SelectedItem().Get(), nullptr);
    EXPECT_EQ(list->get_SelectedValue().Get(), nullptr);

    list->AddItem(Text("two"));
    ASSERT_EQ(list->get_Items()->GetLength(), 2);
    EXPECT_EQ(Utf8((*list->get_Items())[1]), "two");
}

TEST_F(Listbox, PressesSelectTheRowUnderThePointer)
{
    struct Case
    {
        float y;       // pixels below the control's top
        int32_t index; // -1: nothing selected
        int clicks;
    };
    // 10 px of list padding at the top; 3 rows of 25 px.
    const Case cases[] = {{5.0f, -1, 0}, {12.0f, 0, 1}, {40.0f, 1, 1}, {95.0f, 2, 1}};
    for (const Case& c : cases)
    {
        Ref<dfListbox> list = MakeList(3);
        // The padding is changed in place through its getter, so the press below must read the
        // list's own padding object for the new top to count.
        list->get_ListPadding()->set_top(10);
        std::vector<int32_t> clicked;
        list->add_ItemClicked(IndexRecorder(clicked));
        // The row comes from the position less the top padding: 40 - 10 = 30 falls in row 1, and
        // 12 - 10 = 2 in row 0. A press at 95 gives 85, past the 75 px of rows, and still selects
        // and clicks the last row. A press at 5 lies in the padding and does neither.
        list->OnMouseDown(MouseArgsAt(list, Vector2(20.0f, c.y)));
        EXPECT_EQ(list->get_SelectedIndex(), c.index) << c.y;
        EXPECT_EQ(static_cast<int>(clicked.size()), c.clicks) << c.y;
    }
}

TEST_F(Listbox, TouchSelectsOnReleaseAndScrollsPastHalfARow)
{
    struct Release
    {
        float dy;
        int32_t index;
    };
    // Both touches start in row 0 and report a zero delta, so the distance between press and
    // release decides. After 10 px the touch still counts as a tap; after 30 px it counts as a
    // drag and selects nothing.
    for (const Release& r : {Release{10.0f, 0}, Release{30.0f, -1}})
    {
        Ref<dfListbox> list = MakeList(10);
        list->OnMouseDown(TouchArgsAt(list, Vector2(20.0f, 5.0f), Vector2(0.0f, 0.0f)));
        // Unlike a mouse press, a touch press must leave the selection alone, because it may turn
        // out to be the start of a scroll.
        EXPECT_EQ(list->get_SelectedIndex(), -1);
        list->OnMouseUp(TouchArgsAt(list, Vector2(20.0f, 5.0f + r.dy), Vector2(0.0f, 0.0f)));
        EXPECT_EQ(list->get_SelectedIndex(), r.index) << r.dy;
    }
    struct Move
    {
        float dy;
        float scroll;
    };
    // Half of a 25 px row in whole pixels is 12: a move of 11 px does nothing and one of 12 px
    // scrolls. The amount scrolled is the event's own delta of 7, not the 12 px travelled since
    // the press.
    for (const Move& m : {Move{11.0f, 0.0f}, Move{12.0f, 7.0f}})
    {
        Ref<dfListbox> list = MakeList(10);
        list->OnMouseDown(TouchArgsAt(list, Vector2(20.0f, 50.0f), Vector2(0.0f, 0.0f)));
        list->OnMouseMove(TouchArgsAt(list, Vector2(20.0f, 50.0f + m.dy), Vector2(0.0f, 7.0f)));
        EXPECT_FLOAT_EQ(list->get_ScrollPosition(), m.scroll) << m.dy;
    }
}

TEST_F(Listbox, WheelDeltaIsTruncated)
{
    struct Case
    {
        float from, delta, to;
    };
    // One wheel step is one row of 25 px, and a positive delta scrolls up. 1.9 counts as 1, so 50
    // becomes 25 and not 2.5; from 10 a step up would give -15 and stops at 0.
    const Case cases[] = {{50.0f, 1.9f, 25.0f}, {50.0f, -1.0f, 75.0f}, {10.0f, 1.0f, 0.0f}};
    for (const Case& c : cases)
    {
        Ref<dfListbox> list = MakeList(10);
        list->set_ScrollPosition(c.from);
        list->OnMouseWheel(WheelArgs(list, c.delta));
        EXPECT_FLOAT_EQ(list->get_ScrollPosition(), c.to) << c.delta;
    }
}

TEST_F(Listbox, ItemHeightAndPaddingSetters)
{
    Ref<dfListbox> list = MakeList(10);
    list->set_ScrollPosition(40.0f);
    list->set_ItemHeight(25); // unchanged height still scrolls back to the top
    EXPECT_FLOAT_EQ(list->get_ScrollPosition(), 0.0f);
    // A height of zero is raised to 1, and a text scale of zero to 0.1.
    list->set_ItemHeight(0);
    EXPECT_EQ(list->get_ItemHeight(), 1);
    list->set_ItemTextScale(0.0f);
    EXPECT_FLOAT_EQ(list->get_ItemTextScale(), 0.1f);
    // The setter keeps the very object it is given and raises negative sides to zero inside it, so
    // the caller's own offset changes as well.
    Ref<VelmoEngine::RectOffset> pad = Offset(-2, 3, -4, 5);
    list->set_ListPadding(pad);
    EXPECT_EQ(list->get_ListPadding().Get(), pad.Get());
    EXPECT_EQ(pad->get_left(), 0);
    EXPECT_EQ(pad->get_top(), 0);
    EXPECT_EQ(pad->get_bottom(), 5);
}

TEST_F(Listbox, AnimatedHoverStartsHalfTheClientHeightAway)
{
    Ref<dfListbox> list = MakeList(20);
    list->set_ItemHoverSprite(Text("plain"));
    list->set_AnimateHover(true);
    Step();
    // The field is set without a pointer event, so Invalidate has to ask for the rebuild that
    // places the sprite.
    list->hoverIndex = 10;
    list->Invalidate();
    list->RenderBuffers();
    // Row 10 starts at 250 px; the sprite starts 50 px above it and moves on at 2 px per second.
    EXPECT_NEAR(list->hoverTweenLocation, 200.0f, 1.0f);
    EXPECT_TRUE(list->isControlInvalidated); // still on its way: drawn again at the next pass

    // Without animation the sprite is put on its row in the first pass, 3 * 25 = 75, and no
    // further redraw is requested.
    Ref<dfListbox> plain = MakeList(20);
    plain->set_ItemHoverSprite(Text("plain"));
    plain->hoverIndex = 3;
    plain->Invalidate();
    plain->RenderBuffers();
    EXPECT_FLOAT_EQ(plain->hoverTweenLocation, 75.0f);
    EXPECT_FALSE(plain->isControlInvalidated);
}

TEST_F(Listbox, HoverAndSelectionSprites)
{
    struct Case
    {
        const char* name;
        bool playing;
        int32_t hover, selected;
        const char* hoverSprite;
        int32_t vertices; // of the row sprites, after the background
    };
    // A plain sprite takes 4 vertices, so hover and selection together give 8. A nine-sliced one
    // shares its corners in a 4 by 4 grid, hence 16. Index 3 is one past the three rows and draws
    // no hover sprite, while the selection on row 2 stays.
    const Case cases[] = {
        {"both", true, 1, 2, "plain", 8},
        {"hover past the items", true, 3, 2, "plain", 4},
        {"hover while not playing", false, 1, 2, "plain", 4},
        {"no hover sprite", true, 1, 2, "", 4},
        {"nine-sliced hover", true, 1, -1, "bordered", 16},
        {"no selection", true, -1, -1, "plain", 0},
    };
    for (const Case& c : cases)
    {
        SetPlaying(c.playing);
        Ref<dfListbox> list = MakeList(3);
        list->set_ItemHighlightSprite(Text("plain"));
        list->set_ItemHoverSprite(Text(c.hoverSprite));
        list->hoverIndex = c.hover;
        list->selectedIndex = c.selected;
        list->Invalidate();
        Ref<BufferList> buffers = list->RenderBuffers();
        ASSERT_TRUE(buffers) << c.name;
        EXPECT_EQ((*buffers)[0]->Vertices->get_Count(), c.vertices) << c.name;
        EXPECT_EQ((*buffers)[1]->Vertices->get_Count(), (5 * 3) * 4) << c.name; // "row n" in each row
    }
    SetPlaying(true);
}

TEST_F(Listbox, RowsCutAtTheEdgesKeepTheirTexture)
{
    // Two lists alike except for the scroll offset, so the uncut glyph serves as the measure for
    // the cut one.
    Ref<dfListbox> whole = MakeList(10);
    Ref<dfListbox> scrolled = MakeList(10);
    scrolled->set_ScrollPosition(10.0f);
    Ref<dfRenderData> wholeText = (*whole->RenderBuffers())[1];
    Ref<dfRenderData> cutText = (*scrolled->RenderBuffers())[1];
    const float units = m_Root->PixelsToUnits();
    // The first glyph of row 0: 16 px high, 10 of them scrolled above the list's top.
    const float wholeV = (*wholeText->UV)[0].y - (*wholeText->UV)[3].y;
    const float cutV = (*cutText->UV)[0].y - (*cutText->UV)[3].y;
    // Dividing by the units per pixel turns the height back into pixels: 16 - 10 = 6 should
    // remain.
    const float cutHeight = ((*cutText->Vertices)[0].y - (*cutText->Vertices)[3].y) / units;
    EXPECT_NEAR(cutHeight, RenderTest::kGlyphHeight - 10.0f, 1e-3f);
    EXPECT_NEAR(cutV / wholeV, (RenderTest::kGlyphHeight - 10.0f) / RenderTest::kGlyphHeight, 1e-4f);
    // Nothing lies outside the list area.
    const float top = (*whole->GetCorners())[0].y;
    // Scrolled by 10, the view shows content from 10 to 110 px, so row 4 (100 to 125) crosses the
    // bottom edge just as row 0 crosses the top. Y grows upwards, which puts the bottom at top -
    // 100 px.
    for (int32_t i = 0; i < cutText->Vertices->get_Count(); ++i)
    {
        const float y = (*cutText->Vertices)[i].y;
        EXPECT_LE(y, top + 1e-3f);
        EXPECT_GE(y, top - 100.0f * units - 1e-3f);
    }
}

TEST_F(Listbox, EveryRowRendererIsReleased)
{
    // The log counts on across tests, so only the difference from these starting values belongs to
    // this list.
    const int obtained = FontLog().obtained;
    const int released = FontLog().released;
    Ref<dfListbox> list = MakeList(10);
    RenderPass();
    const int used = FontLog().obtained - obtained;
    // Without this check the comparison below would also hold if no renderer had been obtained at
    // all.
    EXPECT_GT(used, 0);
    EXPECT_EQ(FontLog().released - released, used);
}

} // namespace listboxtests
