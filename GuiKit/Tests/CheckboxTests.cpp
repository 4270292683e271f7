// The check box: toggling, radio groups, the space key, the icon at start, the caption without a label.
#include "GuiKit/Tests/ButtonTestSupport.h"

#include "GuiKit/Controls/dfCheckbox.h"
#include "GuiKit/Controls/dfLabel.h"
#include "GuiKit/Controls/dfPanel.h"
#include "GuiKit/Controls/dfSprite.h"
#include "GuiKit/KitTexts.h"

#include <string>
#include <vector>

namespace checkboxtest {

using GuiKit::dfCheckbox;
using GuiKit::dfControl;
using managed::Ref;
using interactivetest::Heard;

// The tests click check boxes, send them keys or set their properties, then compare the checked
// state, the CheckChanged events and the messages heard by observers. Record adds a handler that
// writes to one list for all boxes, so the order of events between boxes of a group can be
// checked, not just their number. Tests that attach observers or groups run Step first, after
// adding the controls. Handlers are called directly, without real input.
class CheckboxTest : public interactivetest::InteractiveTest
{
protected:
    // Every CheckChanged of the box, as "name=on|off".
    void Record(const Ref<dfCheckbox>& box)
    {
        box->add_CheckChanged(dfCheckbox::CheckChangedHandler::FromCallable([this](Ref<dfControl> c, bool value) {
            m_Events.push_back(c->get_gameObject()->get_name()->ToUtf8() + "=" + (value ? "on" : "off"));
        }));
    }
    std::vector<std::string> m_Events;
};

TEST_F(CheckboxTest, AClickTogglesWithOneEventAndOneHierarchySignal)
{
    Ref<GuiKit::dfPanel> panel = AddControl<GuiKit::dfPanel>(nullptr, "Panel");
    Observe(panel);  // heard through the hierarchy walk
    Ref<dfCheckbox> box = AddControl<dfCheckbox>(panel, "Box");
    Step();
    Record(box);
    // A new box is unchecked, so the first click checks it, the second unchecks it and the third
    // leaves it checked.
    const bool expected[] = {true, false, true};
    for (bool checked : expected)
    {
        m_Events.clear();
        Heard().clear();
        // Each click gets new arguments, because the box marks them as used and the check below
        // must not see the mark of an earlier click.
        Ref<GuiKit::dfMouseEventArgs> args = Mouse(box);
        box->OnClick(args);
        EXPECT_EQ(box->get_IsChecked(), checked);
        EXPECT_TRUE(args->Used);
        const std::string text = std::string("Box=") + (checked ? "on" : "off");
        EXPECT_EQ(m_Events, std::vector<std::string>{text});
        // The click itself is used: only the check message reaches the panel.
        EXPECT_EQ(Heard(), std::vector<std::string>{"OnCheckChanged(" + text + ")"});
    }
    m_Events.clear();
    // The loop ended with the box checked, so this assigns the value it already has.
    box->set_IsChecked(true);
    EXPECT_TRUE(m_Events.empty()) << "setting the current value changes nothing";
}

TEST_F(CheckboxTest, AGroupChecksOnlyTheClickedBoxSiblingsOffFirst)
{
    Ref<GuiKit::dfPanel> group = AddControl<GuiKit::dfPanel>(nullptr, "Group");
    Ref<GuiKit::dfPanel> elsewhere = AddControl<GuiKit::dfPanel>(nullptr, "Elsewhere");
    Ref<dfCheckbox> first = AddControl<dfCheckbox>(group, "First");
    Ref<dfCheckbox> second = AddControl<dfCheckbox>(group, "Second");
    Ref<dfCheckbox> third = AddControl<dfCheckbox>(group, "Third");
    Ref<dfCheckbox> stranger = AddControl<dfCheckbox>(group, "Stranger");
    Step();
    for (const Ref<dfCheckbox>& box : {first, second, third})
    {
        box->set_GroupContainer(group);
        Record(box);
    }
    // This box has the same parent as the others but another group container, which shows that the
    // container decides membership, not the parent. It is recorded only after being checked, so
    // any event it reports would come from the clicks below.
    stranger->set_GroupContainer(elsewhere);
    first->set_IsChecked(true);
    stranger->set_IsChecked(true);
    Record(stranger);

    struct Row
    {
        Ref<dfCheckbox> clicked;
        std::vector<std::string> events;
    };
    // The rows build on each other. First is checked at the start, so clicking Third turns First
    // off before Third goes on. Clicking Third again does nothing, since a grouped box is not
    // unchecked by its own click. Second then takes over from Third.
    const Row rows[] = {
        {third, {"First=off", "Third=on"}},
        {third, {}},
        {second, {"Third=off", "Second=on"}},
    };
    for (const Row& row : rows)
    {
        m_Events.clear();
        row.clicked->OnClick(Mouse(row.clicked));
        // The whole list is compared, so an extra event from an unaffected box or a wrong order
        // fails too.
        EXPECT_EQ(m_Events, row.events) << row.clicked->get_gameObject()->get_name()->ToUtf8();
    }
    EXPECT_TRUE(stranger->get_IsChecked()) << "another group's box is not touched";
    EXPECT_FALSE(first->get_IsChecked());
    EXPECT_TRUE(second->get_IsChecked());
}

TEST_F(CheckboxTest, SpaceActsAsAClickOnlyOnAnInteractiveBoxWithTheFlag)
{
    struct Row
    {
        bool flag;
        bool interactive;
        int32_t key;
        bool toggled;
        int keyPresses;
    };
    // Space, key 32, toggles only with both the flag and an interactive box. Without the flag it
    // is reported as a key press; on a box that is not interactive it has neither effect. Key 97
    // is an ordinary key press despite the flag.
    const Row rows[] = {
        {true, true, 32, true, 0},
        {false, true, 32, false, 1},
        {true, false, 32, false, 0},
        {true, true, 97, false, 1},
    };
    for (const Row& row : rows)
    {
        Ref<dfCheckbox> box = AddControl<dfCheckbox>();
        box->set_ClickWhenSpacePressed(row.flag);
        box->isInteractive = row.interactive;
        int keyPresses = 0;
        box->KeyPress.Add(GuiKit::dfKeyEventHandler::FromCallable(
            [&](Ref<dfControl>, Ref<GuiKit::dfKeyEventArgs>) { ++keyPresses; }));
        box->OnKeyPress(Key(box, row.key));
        EXPECT_EQ(box->get_IsChecked(), row.toggled) << "row " << (&row - rows);
        EXPECT_EQ(keyPresses, row.keyPresses) << "row " << (&row - rows);
    }
}

TEST_F(CheckboxTest, TheIconFollowsTheSerializedStateAtStart)
{
    for (bool checked : {true, false})
    {
        Ref<dfCheckbox> box = AddControl<dfCheckbox>();
        Ref<GuiKit::dfSprite> icon = AddControl<GuiKit::dfSprite>(box);
        box->checkIcon = icon;
        // Written to the field, as loaded data would be, so the icon is not updated at this point.
        box->isChecked = checked;
        // The icon starts with the opposite visibility, so the check after Step passes only if the
        // start of the box corrected it.
        icon->set_IsVisible(!checked);
        Step();
        EXPECT_EQ(icon->get_IsVisible(), checked);
        box->set_IsChecked(!checked);
        EXPECT_EQ(icon->get_IsVisible(), !checked);
    }
}

TEST_F(CheckboxTest, TextIsTheLabelsOrAPlaceholder)
{
    Ref<dfCheckbox> box = AddControl<dfCheckbox>();
    EXPECT_EQ(box->get_Text()->ToUtf8(), GuiKit::KitTexts::kCheckboxNoLabel);
    EXPECT_EQ(box->get_Text()->GetChars().size(), 15u);
    // Without a label the box has nowhere to keep a text, so the value is lost and the placeholder
    // remains.
    box->set_Text(Text("dropped"));
    EXPECT_EQ(box->get_Text()->ToUtf8(), GuiKit::KitTexts::kCheckboxNoLabel);

    Ref<GuiKit::dfLabel> label = AddControl<GuiKit::dfLabel>(box);
    // The label has to be attached before the text is set, because the text is passed on to the
    // label and read back from it.
    box->set_Label(label);
    box->set_Text(Text("Sound"));
    EXPECT_EQ(label->get_Text()->ToUtf8(), "Sound");
    EXPECT_EQ(box->get_Text()->ToUtf8(), "Sound");
}

TEST_F(CheckboxTest, CanFocusIsEnabledAndVisibleWhateverTheFlag)
{
    Ref<dfCheckbox> box = AddControl<dfCheckbox>();
    box->set_CanFocus(false);
    // The stored flag is ignored: a visible, enabled box can take the focus even after
    // set_CanFocus(false).
    EXPECT_TRUE(box->get_CanFocus());
    box->Hide();
    EXPECT_FALSE(box->get_CanFocus());
    // Shown again before it is disabled, so the last check fails the focus for being disabled and
    // not for being hidden.
    box->Show();
    box->Disable();
    EXPECT_FALSE(box->get_CanFocus());
}

} // namespace checkboxtest
