// The tab container and tab strip: clamped selection, page visibility and layout, keyboard navigation, linking
// a strip to a container, and tabs closing up behind hidden ones.
#include "GuiKit/Tests/ButtonTestSupport.h"

#include "GuiKit/Controls/dfPanel.h"
#include "GuiKit/Controls/dfTabContainer.h"
#include "GuiKit/Controls/dfTabstrip.h"

#include <string>
#include <vector>

namespace tabtest {

using GuiKit::dfButton;
using GuiKit::dfControl;
using GuiKit::dfPanel;
using GuiKit::dfTabContainer;
using GuiKit::dfTabstrip;
using managed::Ref;
using State = GuiKit::dfButton::ButtonState;
using VelmoEngine::Vector2;
using interactivetest::Heard;

// Builds a tab container or a tab strip with numbered children, changes its selection, keys or
// layout, and reads the result straight from the controls. Both builders end with a Step, so a
// test starts from controls that have been through a frame. Index events gather in m_Events
// through Record and observed messages in Heard; tests empty them where set-up would otherwise be
// counted.
class TabTest : public interactivetest::InteractiveTest
{
protected:
    // Pages get no size of their own, as the container lays them out within its 200 x 100.
    Ref<dfTabContainer> Container(int pages)
    {
        Ref<dfTabContainer> container = AddControl<dfTabContainer>(nullptr, "Pages");
        container->set_Size(Vector2(200.0f, 100.0f));
        for (int i = 0; i < pages; ++i)
            AddControl<dfPanel>(container, "Page" + std::to_string(i));
        Step();
        return container;
    }
    // The tabs need a size here because the strip places them one after another by their width.
    Ref<dfTabstrip> Strip(int tabs)
    {
        Ref<dfTabstrip> strip = AddControl<dfTabstrip>(nullptr, "Strip");
        for (int i = 0; i < tabs; ++i)
        {
            Ref<dfButton> tab = AddControl<dfButton>(strip, "Tab" + std::to_string(i));
            tab->set_Size(Vector2(40.0f, 20.0f));
        }
        Step();
        return strip;
    }
    // The handler captures the fixture and appends each new index, so events pile up in order
    // until a test clears them.
    void Record(const Ref<dfTabstrip>& strip)
    {
        strip->add_SelectedIndexChanged(dfTabstrip::IndexChangedHandler::FromCallable(
            [this](Ref<dfControl>, int32_t index) { m_Events.push_back(index); }));
    }
    std::vector<int32_t> m_Events;
};

TEST_F(TabTest, TheContainerClampsTheIndexAndShowsOnlyThatPage)
{
    Ref<dfTabContainer> container = Container(3);
    struct Row
    {
        int32_t set;
        int32_t stored;
    };
    // With three pages 5 is cut to 2, while any negative index becomes -1, which matches no page
    // and so hides them all. The rows share one container: the last shows that a page comes back
    // after none was selected.
    const Row rows[] = {{5, 2}, {1, 1}, {-7, -1}, {0, 0}};
    for (const Row& row : rows)
    {
        container->set_SelectedIndex(row.set);
        EXPECT_EQ(container->get_SelectedIndex(), row.stored) << row.set;
        Ref<dfTabContainer::ControlList> pages = container->get_Controls();
        for (int32_t i = 0; i < pages->get_Count(); ++i)
            EXPECT_EQ((*pages)[i]->GetIsVisibleRaw(), i == row.stored) << row.set << " page " << i;
    }
}

TEST_F(TabTest, PagesFillThePaddedAreaAndAResizedPageIsRestored)
{
    Ref<dfTabContainer> container = Container(2);
    container->set_Padding(GuiKit::offsets::Make(4, 6, 3, 7));
    Ref<dfControl> page = (*container->get_Controls())[0];
    // The width is 200 - 4 - 6 and the height 100 - 3 - 7; the position is the left and top
    // padding. No Step is needed after the padding changes.
    EXPECT_EQ(page->get_Size().x, 190.0f);
    EXPECT_EQ(page->get_Size().y, 90.0f);
    EXPECT_EQ(page->get_RelativePosition().x, 4.0f);
    EXPECT_EQ(page->get_RelativePosition().y, 3.0f);
    // The container undoes this before the next line reads the size, without waiting for a frame.
    page->set_Size(Vector2(50.0f, 50.0f));
    EXPECT_EQ(page->get_Size().x, 190.0f);
    EXPECT_EQ(page->get_Size().y, 90.0f);
}

TEST_F(TabTest, TheStripSelectsByKeysAndClampsAtTheEnds)
{
    Ref<dfTabstrip> strip = Strip(3);
    Observe(strip);
    Record(strip);
    struct Row
    {
        int32_t from;
        int32_t key;
        bool shift;
        int32_t to;
        bool used;
    };
    // At either end the index stays but the key still counts as used; only a key the strip does
    // not handle is left unused.
    const Row rows[] = {
        {2, 275, false, 2, true},  // right arrow on the last tab
        {0, 9, true, 0, true},     // Shift+Tab on the first
        {0, 9, false, 1, true},    // Tab moves on
        {1, 276, false, 0, true},  // left arrow
        {1, 97, false, 1, false},  // another key: the base handles it
    };
    for (const Row& row : rows)
    {
        strip->set_SelectedIndex(row.from);
        // Moving to the row's start can raise an event itself, so the list is emptied after it and
        // before the key.
        m_Events.clear();
        Ref<GuiKit::dfKeyEventArgs> key = Key(strip, row.key, row.shift);
        strip->OnKeyDown(key);
        EXPECT_EQ(strip->get_SelectedIndex(), row.to) << "row " << (&row - rows);
        EXPECT_EQ(key->Used, row.used) << "row " << (&row - rows);
        EXPECT_EQ(m_Events.size(), row.from == row.to ? 0u : 1u) << "row " << (&row - rows);
    }
    // A used key is not looked at.
    strip->set_SelectedIndex(0);
    // The right arrow would move from 0 to 1, so an index still at 0 shows that the key was
    // ignored.
    Ref<GuiKit::dfKeyEventArgs> used = Key(strip, 275);
    used->Use();
    strip->OnKeyDown(used);
    EXPECT_EQ(strip->get_SelectedIndex(), 0);
}

TEST_F(TabTest, SelectingHighlightsTheTabAndDrivesALinkedContainer)
{
    Ref<dfTabstrip> strip = Strip(4);
    Ref<dfTabContainer> container = Container(1);
    strip->set_SelectedIndex(2);
    // Emptied before observing starts, so that the exact comparison further down holds only
    // messages sent after this point.
    Heard().clear();
    Observe(strip);
    // The container has one page for four tabs: linking adds the other three and takes over the
    // strip's index 2 at once.
    strip->set_TabPages(container);
    EXPECT_EQ(container->get_Controls()->get_Count(), 4) << "pages added for the tabs";
    EXPECT_EQ(container->get_SelectedIndex(), 2);

    Record(strip);
    strip->set_SelectedIndex(2);
    EXPECT_TRUE(m_Events.empty()) << "the same index raises nothing";
    // Sets the two apart on purpose: the strip still holds 2, so setting 2 again is no change and
    // the container stays at 0.
    container->set_SelectedIndex(0);
    strip->set_SelectedIndex(2);
    EXPECT_EQ(container->get_SelectedIndex(), 0) << "an unchanged strip does not touch the container";

    strip->set_SelectedIndex(3);
    EXPECT_EQ(m_Events, std::vector<int32_t>{3});
    EXPECT_EQ(Heard(), std::vector<std::string>{"OnSelectedIndexChanged(3)"});
    EXPECT_EQ(container->get_SelectedIndex(), 3);
    Ref<dfTabstrip::ControlList> tabs = strip->get_Controls();
    for (int32_t i = 0; i < tabs->get_Count(); ++i)
    {
        Ref<dfButton> tab = managed::As<dfButton>((*tabs)[i]);
        // Tab 2 was selected before, so this also checks that it lost its highlight.
        EXPECT_EQ(tab->get_State(), i == 3 ? State::Focus : State::Default) << i;
    }
    // The selected tab gets its look back the next frame after losing it.
    managed::As<dfButton>((*tabs)[3])->set_State(State::Default);
    // The look comes back during a frame, not in set_State, so the check needs this Step.
    Step();
    EXPECT_EQ(managed::As<dfButton>((*tabs)[3])->get_State(), State::Focus);
}

TEST_F(TabTest, HiddenAndDisabledTabsKeepTheirPlacesWhileTheOthersCloseUp)
{
    Ref<dfTabstrip> strip = Strip(3);
    strip->set_Padding(GuiKit::offsets::Make(2, 3, 1, 0));
    Ref<dfTabstrip::ControlList> tabs = strip->get_Controls();
    auto x = [&](int i) { return (*tabs)[i]->get_RelativePosition().x; };
    EXPECT_EQ(x(0), 2.0f);
    // Each tab takes 40 plus the right padding 3 and the left padding 2, so the places are 2, 47
    // and 92.
    EXPECT_EQ(x(1), 47.0f);
    EXPECT_EQ(x(2), 92.0f);
    (*tabs)[1]->Hide();
    // Hiding closes the gap at once: tab 2 moves into the place of tab 1.
    EXPECT_EQ(x(2), 47.0f);
    EXPECT_EQ((*tabs)[1]->get_ZOrder(), 1) << "a hidden tab keeps its index";
    (*tabs)[1]->Show();
    (*tabs)[0]->set_enabled(false);
    // After disabling a tab the layout is read only once the strip was invalidated and a frame has
    // run. Tab 0 then takes no room, and tab 1 starts at the left padding.
    strip->Invalidate();
    Step();
    EXPECT_EQ(x(1), 2.0f);
}

TEST_F(TabTest, AddTabAndAddTabPageNameAndStyleAfterTheFirstOfTheirKind)
{
    Ref<dfTabstrip> strip = Strip(1);
    Ref<dfTabContainer> container = Container(1);
    strip->set_TabPages(container);
    Ref<dfButton> first = managed::As<dfButton>((*strip->get_Controls())[0]);
    // Styled before AddTab, which takes the look of the new tab from this one.
    first->set_BackgroundSprite(Text("bordered"));
    first->set_Padding(GuiKit::offsets::Make(1, 2, 3, 4));

    // With null for the text, the generated name serves as both object name and caption; its
    // number counts the new tab, the second here.
    Ref<dfButton> added = strip->AddTab(nullptr);
    ASSERT_TRUE(added);
    EXPECT_EQ(added->get_gameObject()->get_name()->ToUtf8(), "Tab_2");
    EXPECT_EQ(added->get_Text()->ToUtf8(), "Tab_2");
    EXPECT_EQ(added->get_BackgroundSprite()->ToUtf8(), "bordered");
    EXPECT_EQ(added->get_Size().x, 40.0f);
    // The padding has equal values but is an object of its own, so changing it on one tab leaves
    // the other alone.
    EXPECT_NE(added->get_Padding().Get(), first->get_Padding().Get());
    EXPECT_EQ(added->get_Padding()->get_bottom(), 4);
    EXPECT_EQ(added->get_ButtonGroup().Get(), strip.Get());
    // The linked container gets a page along with the tab, keeping the counts equal.
    EXPECT_EQ(container->get_Controls()->get_Count(), 2);
    Ref<dfControl> page = (*container->get_Controls())[1];
    EXPECT_EQ(page->get_gameObject()->get_name()->ToUtf8(), "TabsPage_2");
    EXPECT_TRUE(page->get_ClipChildren());
    EXPECT_EQ(static_cast<int32_t>(page->get_Anchor()), 15);
}

} // namespace tabtest
