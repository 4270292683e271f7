// The dropdown: the list's size, place and scroll bar, the selection by index, value, keys and wheel, what
// closes the list, the modal stack, and the notifications with the list open.
#include "GuiKit/Tests/ButtonTestSupport.h"

#include "GuiKit/Controls/dfDropdown.h"
#include "GuiKit/Controls/dfListbox.h"
#include "GuiKit/Controls/dfScrollbar.h"

#include <functional>
#include <string>
#include <vector>

namespace dropdowntest {

using GuiKit::dfControl;
using GuiKit::dfDropdown;
using GuiKit::dfListbox;
using managed::Ref;
using VelmoEngine::Vector2;
using VelmoEngine::Vector3;
using interactivetest::Heard;

// Each dropdown that Dropdown() builds reports to the same two records, m_Selected for index
// changes and m_Closed for closes. A test that builds or reuses several dropdowns has to clear
// them between its rows, or a later row would count what an earlier one raised.
class DropdownTest : public interactivetest::InteractiveTest
{
protected:
    // Builds a 120 x 20 dropdown with the values Item0, Item1 and so on and hooks both recorders
    // to it. With items 0 the array is empty but not null, which the test for opening without
    // items relies on.
    Ref<dfDropdown> Dropdown(int items)
    {
        Ref<dfDropdown> dropdown = AddControl<dfDropdown>(nullptr, "Choice");
        dropdown->set_Size(Vector2(120.0f, 20.0f));
        Ref<managed::StringArray> texts = managed::StringArray::Create(items);
        for (int i = 0; i < items; ++i)
            (*texts)[i] = Text(("Item" + std::to_string(i)).c_str());
        dropdown->set_Items(texts);
        // Makes 4 pixels of vertical padding and none across. The expected list heights include
        // them, while the list keeps the dropdown's full width.
        dropdown->set_ListPadding(GuiKit::offsets::Make(0, 0, 2, 2));
        Step();
        // Subscribed after Step(), so whatever the setup above raises is not recorded. The lambdas
        // capture the fixture itself, so it has to outlive the dropdown's last notification.
        dropdown->add_SelectedIndexChanged(dfDropdown::IndexChangedHandler::FromCallable(
            [this](Ref<dfControl>, int32_t index) { m_Selected.push_back(index); }));
        dropdown->add_DropdownClose(GuiKit::dfDropdownPopupEventHandler::FromCallable(
            [this](Ref<dfDropdown>, Ref<dfListbox>, bool&) { ++m_Closed; }));
        return dropdown;
    }
    std::vector<int32_t> m_Selected;
    int m_Closed = 0;
};

TEST_F(DropdownTest, TheListIsSizedToItsItemsUpToTheMaximumWithACloneOfTheScrollBar)
{
    Ref<GuiKit::dfScrollbar> templateBar = AddControl<GuiKit::dfScrollbar>(nullptr, "BarTemplate");
    // Its width of 10 is what a list with a bar loses: 120 - 10 = 110. The height of 50 does not
    // survive in the clone, which takes the list's height instead.
    templateBar->set_Size(Vector2(10.0f, 50.0f));
    // The clone's margins are captured before it becomes the list's child, so they count from the screen's
    // left edge, where the world origin (the new list's place) sits this far in.
    Ref<dfControl> probe = AddControl<dfControl>(nullptr, "Origin");
    probe->get_transform()->set_position(Vector3(0.0f, 0.0f, 0.0f));
    const float originX = probe->get_RelativePosition().x;
    struct Row
    {
        int items;
        float height;
        bool scrollbar;
    };
    // 129 is 5 items of 25 plus the padding of 4. Twelve items would need 304 and stop at the
    // maximum of 200. Eight are the edge case: their 8 x 25 = 200 would just fit, but the padding
    // makes 204, so they are limited and get a bar as well.
    const Row rows[] = {{5, 129.0f, false}, {12, 200.0f, true}, {8, 200.0f, true}};
    for (const Row& row : rows)
    {
        Ref<dfDropdown> dropdown = Dropdown(row.items);
        dropdown->set_ListScrollbar(templateBar);
        dropdown->OpenPopup();
        Ref<dfListbox> list = dropdown->get_Popup();
        ASSERT_TRUE(list) << row.items;
        EXPECT_EQ(list->get_Height(), row.height) << row.items;
        Ref<GuiKit::dfScrollbar> bar = list->get_Scrollbar();
        EXPECT_EQ(static_cast<bool>(bar), row.scrollbar) << row.items;
        if (bar)
        {
            EXPECT_NE(bar.Get(), templateBar.Get());
            EXPECT_EQ(bar->get_Parent().Get(), list.Get());
            EXPECT_EQ(list->get_Width(), 110.0f) << "narrowed by the bar";
            EXPECT_EQ(bar->get_Height(), row.height);
            EXPECT_FLOAT_EQ(bar->get_RelativePosition().x, 110.0f + originX) << "at the list's right edge";
        }
        else
        {
            EXPECT_EQ(list->get_Width(), 120.0f);
        }
        dropdown->ClosePopup(false);
    }
}

TEST_F(DropdownTest, SelectedIndexClampsAndRaisesOnlyOnAChange)
{
    Ref<dfDropdown> dropdown = Dropdown(3);
    struct Row
    {
        int32_t set;
        int32_t stored;
        bool raised;
    };
    // The rows share one dropdown and depend on their order: with 3 items, 10 is clamped to the
    // last index 2, so setting 2 next is no change and stays silent. In the same way -5 becomes
    // -1, the value for no selection, and the -1 after it raises nothing. The notification carries
    // the stored index, not the requested one.
    const Row rows[] = {{10, 2, true}, {2, 2, false}, {-5, -1, true}, {-1, -1, false}, {1, 1, true}};
    for (const Row& row : rows)
    {
        m_Selected.clear();
        dropdown->set_SelectedIndex(row.set);
        EXPECT_EQ(dropdown->get_SelectedIndex(), row.stored) << row.set;
        EXPECT_EQ(m_Selected, row.raised ? std::vector<int32_t>{row.stored} : std::vector<int32_t>{}) << row.set;
    }
}

TEST_F(DropdownTest, KeysAndTheWheelMoveTheSelectionWithTheListClosed)
{
    Ref<dfDropdown> dropdown = Dropdown(4);
    struct Row
    {
        int32_t from;
        int32_t key;  // 0: the wheel
        float wheel;
        int32_t to;
    };
    // With 4 items the last index is 3. Key 278 goes to the first item and 279 to the last. The
    // wheel delta is rounded first and then subtracted: 1.5 counts as 2, so index 2 becomes 0,
    // while 0.5 counts as 0 and leaves 2.
    const Row rows[] = {
        {-1, 273, 0.0f, 0},  // up with nothing selected: the first
        {3, 274, 0.0f, 3},   // down on the last keeps it
        {1, 274, 0.0f, 2},  {2, 278, 0.0f, 0}, {0, 279, 0.0f, 3},
        {2, 0, 1.0f, 1},     // a positive delta moves up
        {2, 0, 0.5f, 2},     // rounds to 0 (halves to even)
        {2, 0, 1.5f, 0},     // rounds to 2
        {1, 0, -1.0f, 2},
    };
    for (const Row& row : rows)
    {
        dropdown->set_SelectedIndex(row.from);
        if (row.key != 0)
        {
            dropdown->OnKeyDown(Key(dropdown, row.key));
        }
        else
        {
            Ref<GuiKit::dfMouseEventArgs> wheel = Mouse(dropdown, GuiKit::dfMouseButtons::None);
            wheel->WheelDelta = row.wheel;
            dropdown->OnMouseWheel(wheel);
            // Holds for the row with delta 0.5 too: the event is consumed even when the selection
            // does not move.
            EXPECT_TRUE(wheel->Used);
        }
        EXPECT_EQ(dropdown->get_SelectedIndex(), row.to) << "row " << (&row - rows);
    }
    EXPECT_FALSE(dropdown->get_Popup());
}

TEST_F(DropdownTest, SelectedValueSelectsWithoutNotifyingAndIsNullWithNothingSelected)
{
    Ref<dfDropdown> dropdown = Dropdown(3);
    dropdown->set_SelectedIndex(1);
    // Drops the notification that setting index 1 just raised, so the empty check below speaks for
    // set_SelectedValue alone.
    m_Selected.clear();
    struct Row
    {
        const char* value;
        int32_t index;
    };
    for (const Row& row : {Row{"Item2", 2}, Row{"Absent", -1}, Row{"Item0", 0}})
    {
        dropdown->set_SelectedValue(Text(row.value));
        EXPECT_EQ(dropdown->get_SelectedIndex(), row.index) << row.value;
    }
    EXPECT_TRUE(m_Selected.empty());
    dropdown->set_SelectedValue(Text("Absent"));
    EXPECT_FALSE(dropdown->get_SelectedValue());
    dropdown->set_SelectedIndex(2);
    EXPECT_EQ(dropdown->get_SelectedValue()->ToUtf8(), "Item2");
}

TEST_F(DropdownTest, OpeningWithNothingSelectedSelectsTheFirstOnceAndAnnounces)
{
    Ref<dfDropdown> dropdown = Dropdown(3);
    Observe(dropdown);
    int opened = 0;
    dropdown->add_DropdownOpen(GuiKit::dfDropdownPopupEventHandler::FromCallable(
        [&](Ref<dfDropdown> from, Ref<dfListbox> list, bool&) {
            ++opened;
            EXPECT_EQ(from.Get(), dropdown.Get());
            EXPECT_TRUE(list);
        }));
    // Emptied just before opening, so the comparison below covers exactly the messages of this one
    // call and their order.
    Heard().clear();
    dropdown->OpenPopup();
    Ref<dfListbox> list = dropdown->get_Popup();
    ASSERT_TRUE(list);
    EXPECT_EQ(m_Selected, std::vector<int32_t>{0});
    EXPECT_EQ(opened, 1);
    EXPECT_EQ(list->get_SelectedIndex(), 0);
    EXPECT_TRUE(list->get_HasFocus());
    EXPECT_EQ(Heard(), (std::vector<std::string>{"OnSelectedIndexChanged(0)", "OnDropdownOpen()"}));

    // With the list open a new index arrives twice: from the list's notification, then from the setter.
    m_Selected.clear();
    dropdown->set_SelectedIndex(2);
    EXPECT_EQ(m_Selected, (std::vector<int32_t>{2, 2}));
    EXPECT_EQ(list->get_SelectedIndex(), 2);

    // Opening twice does nothing; no items, no list.
    dropdown->OpenPopup();
    EXPECT_EQ(opened, 1);
    Ref<dfDropdown> empty = Dropdown(0);
    empty->OpenPopup();
    EXPECT_FALSE(empty->get_Popup());
}

TEST_F(DropdownTest, ChangingWhatTheListShowsClosesItWithNotification)
{
    struct Row
    {
        const char* what;
        std::function<void(dfDropdown&)> change;
        bool closes;
    };
    // The last two rows guard the other direction: setting the hover sprite or the maximum width
    // must neither close the open list nor send a message.
    const Row rows[] = {
        {"Items", [](dfDropdown& d) { d.set_Items(managed::StringArray::Create(2)); }, true},
        {"Font", [](dfDropdown& d) { d.set_Font(nullptr); }, true},
        {"TextColor", [](dfDropdown& d) { d.set_TextColor(VelmoEngine::Color32(1, 2, 3, 255)); }, true},
        {"ItemHeight", [](dfDropdown& d) { d.set_ItemHeight(30); }, true},
        {"ListPosition", [](dfDropdown& d) { d.set_ListPosition(dfDropdown::PopupListPosition::Above); }, true},
        {"ItemHoverSprite", [](dfDropdown& d) { d.set_ItemHoverSprite(interactivetest::InteractiveTest::Text("plain")); },
         false},
        {"MaxListWidth", [](dfDropdown& d) { d.set_MaxListWidth(300); }, false},
    };
    for (const Row& row : rows)
    {
        Ref<dfDropdown> dropdown = Dropdown(3);
        Observe(dropdown);
        dropdown->OpenPopup();
        ASSERT_TRUE(dropdown->get_Popup());
        Heard().clear();
        row.change(*dropdown);
        EXPECT_EQ(!dropdown->get_Popup(), row.closes) << row.what;
        EXPECT_EQ(m_Closed, row.closes ? 1 : 0) << row.what;
        EXPECT_EQ(Heard(), row.closes ? std::vector<std::string>{"OnDropdownClose()"} : std::vector<std::string>{})
            << row.what;
        // Closes the list in the rows that left it open. It comes before the reset of m_Closed, so
        // that a count it might add does not reach the next row.
        dropdown->ClosePopup(false);
        m_Closed = 0;
    }
}

TEST_F(DropdownTest, ACloseHandlerMayTakeTheListOver)
{
    Ref<dfDropdown> dropdown = Dropdown(3);
    Observe(dropdown);
    Ref<dfListbox> kept;
    // Runs in addition to the fixture's own close handler. Setting handled keeps the dropdown from
    // destroying the list and from sending its close message; the list then belongs to whoever
    // kept the reference.
    dropdown->add_DropdownClose(GuiKit::dfDropdownPopupEventHandler::FromCallable(
        [&](Ref<dfDropdown>, Ref<dfListbox> list, bool& handled) {
            kept = list;
            handled = true;
        }));
    dropdown->OpenPopup();
    Heard().clear();
    dropdown->ClosePopup(true);
    EXPECT_FALSE(dropdown->get_Popup()) << "forgotten either way";
    EXPECT_TRUE(Heard().empty()) << "no close message";
    // Gives a deferred destruction the time to happen; without it the check on kept could pass for
    // a list already marked to go.
    Step();
    EXPECT_TRUE(kept) << "not destroyed";
}

TEST_F(DropdownTest, EscapeOrReturnInTheListClosesItAndRefocusesTheDropdown)
{
    for (int32_t key : {27, 13})
    {
        Ref<dfDropdown> dropdown = Dropdown(3);
        dropdown->OpenPopup();
        Ref<dfListbox> list = dropdown->get_Popup();
        ASSERT_TRUE(list);
        list->KeyDown.Raise(Ref<dfControl>(list), Key(list, key));
        EXPECT_FALSE(dropdown->get_Popup()) << key;
        EXPECT_EQ(m_Closed, 1) << key;
        EXPECT_TRUE(dropdown->get_HasFocus()) << key;
        m_Closed = 0;
    }
}

TEST_F(DropdownTest, AboveAndBelowPlaceTheListOnTheDropdownsEdgesPlusTheOffset)
{
    struct Row
    {
        dfDropdown::PopupListPosition position;
        Vector2 offset;
    };
    const Row rows[] = {
        {dfDropdown::PopupListPosition::Below, Vector2(0.0f, 0.0f)},
        {dfDropdown::PopupListPosition::Above, Vector2(0.0f, 0.0f)},
        {dfDropdown::PopupListPosition::Above, Vector2(5.0f, 3.0f)},
        {dfDropdown::PopupListPosition::Below, Vector2(-2.0f, 4.0f)},
    };
    for (const Row& row : rows)
    {
        Ref<dfDropdown> dropdown = Dropdown(3);
        // Set before opening, since a change of position closes an open list.
        dropdown->set_ListPosition(row.position);
        dropdown->set_ListOffset(row.offset);
        dropdown->OpenPopup();
        Ref<dfListbox> list = dropdown->get_Popup();
        ASSERT_TRUE(list);
        const Vector3 top = dropdown->get_transform()->get_position();  // pivot TopLeft: the upper-left corner
        const Vector3 at = list->get_transform()->get_position();
        const float listHeight = list->get_Height();
        // Pixels are units here, y up in the world: the offset's y goes down.
        EXPECT_FLOAT_EQ(at.x, top.x + row.offset.x) << "row " << (&row - rows);
        // Above puts the list's bottom edge on the dropdown's top, so the list's height is taken
        // off first: with offset (5, 3) the bottom lies 3 below that top and the left edge 5 to
        // the right. Below starts from the dropdown's bottom, 20 under its top, so offset (-2, 4)
        // puts the list's top 24 under it.
        if (row.position == dfDropdown::PopupListPosition::Above)
            EXPECT_FLOAT_EQ(at.y - listHeight, top.y - row.offset.y) << "row " << (&row - rows);
        else
            EXPECT_FLOAT_EQ(at.y, top.y - 20.0f - row.offset.y) << "row " << (&row - rows);
        dropdown->ClosePopup(false);
    }
}

TEST_F(DropdownTest, InsideAModalDialogTheListIsPushedAndPoppedOnTheModalStack)
{
    // The modal control here is simply a second dropdown, built independently of the first. What
    // puts the list on the stack is that a modal control exists when it opens, not that the
    // dropdown is a child of it.
    Ref<dfDropdown> dialog = Dropdown(1);
    Ref<dfDropdown> dropdown = Dropdown(3);
    GuiKit::dfGUIManager::PushModal(Ref<dfControl>(dialog));
    dropdown->OpenPopup();
    EXPECT_EQ(GuiKit::dfGUIManager::GetModalControl().Get(), dropdown->get_Popup().Get());
    dropdown->ClosePopup(true);
    EXPECT_EQ(GuiKit::dfGUIManager::GetModalControl().Get(), dialog.Get());
    GuiKit::dfGUIManager::PopModal();

    // Without a modal control nothing is pushed.
    dropdown->OpenPopup();
    EXPECT_FALSE(GuiKit::dfGUIManager::GetModalControl());
    dropdown->ClosePopup(true);
}

TEST_F(DropdownTest, DisablingOrDestroyingClosesTheListSilently)
{
    Ref<dfDropdown> dropdown = Dropdown(3);
    dropdown->OpenPopup();
    ASSERT_TRUE(dropdown->get_Popup());
    dropdown->set_enabled(false);
    EXPECT_FALSE(dropdown->get_Popup());
    // Disabling takes the list away without running the close handlers, which ClosePopup(true)
    // does run.
    EXPECT_EQ(m_Closed, 0);

    dropdown->set_enabled(true);
    dropdown->OpenPopup();
    // Keeps a reference across the destruction: the dropdown itself can no longer be asked, and a
    // reference to a destroyed object tests false.
    Ref<dfListbox> list = dropdown->get_Popup();
    ASSERT_TRUE(list);
    VelmoEngine::Object::DestroyImmediate(Ref<VelmoEngine::Object>(dropdown->get_gameObject()));
    Step();
    EXPECT_EQ(m_Closed, 0);
    EXPECT_FALSE(list) << "the list went with the dropdown";
}

TEST_F(DropdownTest, TheTriggerButtonTogglesTheList)
{
    Ref<dfDropdown> dropdown = Dropdown(3);
    Ref<GuiKit::dfButton> trigger = AddControl<GuiKit::dfButton>(nullptr, "Trigger");
    dropdown->set_TriggerButton(trigger);
    Step();
    // Each click gets new mouse arguments, because used ones are ignored, as the end of the test
    // shows.
    trigger->OnClick(Mouse(trigger));
    EXPECT_TRUE(dropdown->get_Popup());
    trigger->OnClick(Mouse(trigger));
    EXPECT_FALSE(dropdown->get_Popup());
    EXPECT_EQ(m_Closed, 1);
    // A click already used elsewhere does nothing.
    Ref<GuiKit::dfMouseEventArgs> used = Mouse(trigger);
    // Marked used before the click, with the list closed: had the click counted, the toggle would
    // have opened the list.
    used->Use();
    trigger->OnClick(used);
    EXPECT_FALSE(dropdown->get_Popup());
}

} // namespace dropdowntest
