// The button: its state machine and notifications, the space key, radio groups, the background by state, and
// the properties' edge values.
#include "GuiKit/Tests/ButtonTestSupport.h"

#include "GuiKit/Controls/dfPanel.h"
#include "GuiKit/Controls/dfTabstrip.h"
#include "GuiKit/Render/dfLocalizationTable.h"

#include "ScriptApi/Device/Screen.h"

#include <string>
#include <vector>

namespace buttontest {

using GuiKit::dfButton;
using GuiKit::dfControl;
using GuiKit::dfMouseEventArgs;
using managed::Ref;
using State = GuiKit::dfButton::ButtonState;
using interactivetest::Heard;

// The tests drive a button by calling its setters and input handlers directly, mostly from tables
// with a new button per row, and compare the resulting state, events and observer messages.
// Starting conditions are often written straight into fields, which avoids the side effects of the
// setters under test. Record collects what the button's own event reports, while Heard collects
// messages sent to observer scripts. Both lists outlive a row, so they are emptied before the step
// that is measured. Tests that switch the playing mode turn it back on at the end of each row.
class ButtonTest : public interactivetest::InteractiveTest
{
protected:
    // The states the button's own event reported, in order.
    void Record(const Ref<dfButton>& button)
    {
        // The list is shared by all rows of a test, so each newly recorded button starts with it
        // empty.
        m_Changes.clear();
        button->add_ButtonStateChanged(dfButton::StateChangedHandler::FromCallable(
            [this](Ref<dfControl>, State state) { m_Changes.push_back(state); }));
    }
    std::vector<State> m_Changes;
};

TEST_F(ButtonTest, StateSetterForcesDisabledOnADisabledButtonAndSkipsTheSameValue)
{
    struct Row
    {
        bool enabled;
        State from;
        State requested;
        State stored;
    };
    // A request other than the stored state always passes the notification, which forces Disabled.
    const Row rows[] = {
        {true, State::Default, State::Pressed, State::Pressed},
        {true, State::Pressed, State::Pressed, State::Pressed},
        {false, State::Default, State::Pressed, State::Disabled},
        {false, State::Disabled, State::Disabled, State::Disabled},
        {false, State::Default, State::Hover, State::Disabled},
        {true, State::Focus, State::Hover, State::Hover},
    };
    for (const Row& row : rows)
    {
        Ref<dfButton> button = AddControl<dfButton>();
        Observe(button);
        // Written to the fields because set_State on a disabled button stores Disabled; a row such
        // as disabled with Default could not be set up through it.
        button->state = row.from;
        button->isEnabled = row.enabled;
        Record(button);
        // The fixture empties this list only at teardown, so messages from the previous row would
        // otherwise be counted here.
        Heard().clear();
        button->set_State(row.requested);
        EXPECT_EQ(button->get_State(), row.stored) << static_cast<int>(row.requested);
        // The setter compares the request with the old state, not with what ends up stored.
        // Disabled with Default to Pressed stores Disabled and notifies once with Disabled;
        // Disabled to Disabled is equal from the start and stays silent.
        if (row.from != row.requested)
        {
            EXPECT_EQ(m_Changes.size(), 1u);
            EXPECT_EQ(m_Changes[0], row.stored);
            ASSERT_EQ(Heard().size(), 1u);
            EXPECT_EQ(Heard()[0], "OnButtonStateChanged(" + std::to_string(static_cast<int>(row.stored)) + ")");
        }
        else
        {
            EXPECT_TRUE(m_Changes.empty());
            EXPECT_TRUE(Heard().empty());
        }
    }
}

TEST_F(ButtonTest, InputMovesTheStateAsTheTableSays)
{
    enum class Trigger
    {
        MouseDown,
        MouseUp,
        MouseEnter,
        MouseLeave,
        EnterFocus,
        LeaveFocus
    };
    struct Row
    {
        Trigger trigger;
        State from;
        bool inTabstrip;
        bool focused;
        State to;
    };
    // Releasing or leaving returns to Focus if the button holds the focus and to Default
    // otherwise. EnterFocus leaves Pressed alone but turns Default into Focus. In a tabstrip a
    // press on a button in Focus changes nothing, while one in Default still becomes Pressed.
    const Row rows[] = {
        {Trigger::MouseDown, State::Default, false, false, State::Pressed},
        {Trigger::MouseDown, State::Focus, false, true, State::Pressed},
        {Trigger::MouseDown, State::Focus, true, true, State::Focus},
        {Trigger::MouseDown, State::Default, true, false, State::Pressed},
        {Trigger::MouseUp, State::Pressed, false, true, State::Focus},
        {Trigger::MouseUp, State::Pressed, false, false, State::Default},
        {Trigger::MouseEnter, State::Default, false, false, State::Default},
        {Trigger::MouseLeave, State::Hover, false, true, State::Focus},
        {Trigger::MouseLeave, State::Hover, false, false, State::Default},
        {Trigger::EnterFocus, State::Pressed, false, false, State::Pressed},
        {Trigger::EnterFocus, State::Default, false, false, State::Focus},
        {Trigger::LeaveFocus, State::Focus, false, false, State::Default},
    };
    for (const Row& row : rows)
    {
        Ref<GuiKit::dfTabstrip> strip;
        if (row.inTabstrip)
            strip = AddControl<GuiKit::dfTabstrip>();
        // The strip reference is still null for rows outside a tabstrip, and the button is then
        // added without it as parent.
        Ref<dfButton> button = AddControl<dfButton>(strip);
        Step();
        // The strip selected no tab while it had none; selecting this one now keeps its own focus reaction out.
        if (strip)
            strip->set_SelectedIndex(0);
        if (row.focused)
            button->Focus();
        else
            GuiKit::dfGUIManager::SetFocus(nullptr);
        // Set after the focus calls, because gaining the focus moves the state by itself: a button
        // in Default would become Focus and spoil the row's starting state.
        button->state = row.from;
        Ref<dfMouseEventArgs> mouse = Mouse(button);
        // Both argument objects are built for every row, though each trigger uses one. The
        // handlers are called directly, so the EnterFocus and LeaveFocus rows test the reaction
        // without moving the manager's focus.
        Ref<GuiKit::dfFocusEventArgs> focus = managed::New<GuiKit::dfFocusEventArgs>(Ref<dfControl>(button), nullptr);
        switch (row.trigger)
        {
        case Trigger::MouseDown:
            // The press asks for the focus too; entering it keeps Pressed.
            button->OnMouseDown(mouse);
            break;
        case Trigger::MouseUp: button->OnMouseUp(mouse); break;
        case Trigger::MouseEnter: button->OnMouseEnter(mouse); break;
        case Trigger::MouseLeave: button->OnMouseLeave(mouse); break;
        case Trigger::EnterFocus: button->OnEnterFocus(focus); break;
        case Trigger::LeaveFocus: button->OnLeaveFocus(focus); break;
        }
        EXPECT_EQ(button->get_State(), row.to) << "row " << (&row - rows);
    }
}

TEST_F(ButtonTest, SpaceClicksAnInteractiveButtonInsteadOfAKeyPress)
{
    struct Row
    {
        bool clickOnSpace;
        bool interactive;
        int32_t key;
        int clicks;
        int keyPresses;
    };
    // Key 32 is the space. It counts as a click only with both the flag and an interactive button,
    // and the key press event is then withheld. Without the flag it is an ordinary key press, as
    // is the other key, 13, even with the flag set.
    const Row rows[] = {
        {true, true, 32, 1, 0},
        {false, true, 32, 0, 1},
        {true, false, 32, 0, 0},  // a control that is not interactive raises no key event of its own
        {true, true, 13, 0, 1},
    };
    for (const Row& row : rows)
    {
        Ref<dfButton> button = AddControl<dfButton>();
        button->set_ClickWhenSpacePressed(row.clickOnSpace);
        button->isInteractive = row.interactive;
        std::vector<Ref<dfMouseEventArgs>> clicks;
        int keyPresses = 0;
        button->Click.Add(GuiKit::dfMouseEventHandler::FromCallable(
            [&](Ref<dfControl>, Ref<dfMouseEventArgs> args) { clicks.push_back(args); }));
        button->KeyPress.Add(GuiKit::dfKeyEventHandler::FromCallable(
            [&](Ref<dfControl>, Ref<GuiKit::dfKeyEventArgs>) { ++keyPresses; }));
        // The key goes straight to the handler, so the button does not need the focus for this
        // test.
        button->OnKeyPress(Key(button, row.key));
        EXPECT_EQ(static_cast<int>(clicks.size()), row.clicks) << "row " << (&row - rows);
        EXPECT_EQ(keyPresses, row.keyPresses) << "row " << (&row - rows);
        // Only the first row produces a click. No mouse was involved, so its arguments are made up
        // by the button: left button, one click, position (0, 0), and the button itself as source.
        if (!clicks.empty())
        {
            EXPECT_EQ(clicks[0]->Buttons, GuiKit::dfMouseButtons::Left);
            EXPECT_EQ(clicks[0]->Clicks, 1);
            EXPECT_EQ(clicks[0]->Position.x, 0.0f);
            EXPECT_EQ(clicks[0]->Position.y, 0.0f);
            EXPECT_EQ(clicks[0]->Source.Get(), button.Get());
        }
    }
}

TEST_F(ButtonTest, AGroupedClickResetsTheGroupUnderTheParentAndTellsAGroupOutsideOnce)
{
    Ref<GuiKit::dfPanel> groupPanel = AddControl<GuiKit::dfPanel>(nullptr, "Group");
    Ref<GuiKit::dfPanel> otherGroup = AddControl<GuiKit::dfPanel>(nullptr, "Other");
    Ref<GuiKit::dfPanel> row = AddControl<GuiKit::dfPanel>(nullptr, "Row");
    // The observer sits on the group panel, which is not an ancestor of the clicked button.
    // Bubbling cannot reach it, so whatever it hears was sent to the group explicitly.
    Observe(groupPanel);
    Ref<dfButton> clicked = AddControl<dfButton>(row, "A");
    Ref<dfButton> sameGroup = AddControl<dfButton>(row, "B");
    Ref<dfButton> otherGrouped = AddControl<dfButton>(row, "C");
    Ref<dfButton> ungrouped = AddControl<dfButton>(row, "D");
    Step();
    clicked->set_ButtonGroup(groupPanel);
    sameGroup->set_ButtonGroup(groupPanel);
    otherGrouped->set_ButtonGroup(otherGroup);
    // Hover differs from Default, so a reset by the click becomes visible, and a button that was
    // left alone still shows Hover.
    for (const Ref<dfButton>& b : {clicked, sameGroup, otherGrouped, ungrouped})
        b->set_State(State::Hover);
    Heard().clear();

    clicked->OnClick(Mouse(clicked));

    // The clicked button is left out of the reset. B shares its group and parent and falls back to
    // Default; C has another group and D none, so both keep Hover.
    EXPECT_EQ(clicked->get_State(), State::Hover);
    EXPECT_EQ(sameGroup->get_State(), State::Default);
    EXPECT_EQ(otherGrouped->get_State(), State::Hover);
    EXPECT_EQ(ungrouped->get_State(), State::Hover);
    // The group lies outside the button's subtree: signalled once, with the clicking button first.
    EXPECT_EQ(Heard(), std::vector<std::string>{"OnClick(A)"});
}

TEST_F(ButtonTest, AGroupAboveTheButtonHearsTheClickByBubblingOnly)
{
    Ref<GuiKit::dfPanel> groupPanel = AddControl<GuiKit::dfPanel>(nullptr, "Group");
    Observe(groupPanel);
    Ref<dfButton> button = AddControl<dfButton>(groupPanel, "A");
    Step();
    button->set_ButtonGroup(groupPanel);
    Heard().clear();
    button->OnClick(Mouse(button));
    // The name tells the two routes apart: bubbling reports the control that is hearing the
    // message, Group, while the explicit signal names the clicked button, A. A second entry would
    // mean that the group was told twice.
    EXPECT_EQ(Heard(), std::vector<std::string>{"OnClick(Group)"});
}

TEST_F(ButtonTest, BackgroundItemAndColourFollowTheState)
{
    // Sprite names are looked up in the atlas, so without one none of the rows below could find an
    // item.
    ASSERT_TRUE(m_Root->get_DefaultAtlas());
    struct Row
    {
        State state;
        const char* sprite;  // the state's own item name, empty: none
        const char* drawn;   // the item drawn
        VelmoEngine::Color32 colour;
    };
    // The red parts run from 1 to 5 without repeats, so comparing red alone is enough to identify
    // the colour that was chosen.
    const VelmoEngine::Color32 normal{1, 1, 1, 255}, hover{2, 2, 2, 255}, pressed{3, 3, 3, 255},
        focus{4, 4, 4, 255}, disabled{5, 5, 5, 255};
    // An empty name or one the atlas lacks falls back to the background item, but the colour still
    // follows the state: Pressed with "missing" draws "plain" in the pressed colour, red 3.
    const Row rows[] = {
        {State::Default, "", "plain", normal},
        {State::Hover, "bordered", "bordered", hover},
        {State::Pressed, "bordered", "bordered", pressed},
        {State::Focus, "bordered", "bordered", focus},
        {State::Disabled, "bordered", "bordered", disabled},
        {State::Pressed, "missing", "plain", pressed},
        {State::Focus, "", "plain", focus},
    };
    for (const Row& row : rows)
    {
        Ref<dfButton> button = AddControl<dfButton>();
        button->set_BackgroundSprite(Text("plain"));
        // All four state items get the same name, so one column serves every row.
        button->set_HoverSprite(Text(row.sprite));
        button->set_PressedSprite(Text(row.sprite));
        button->set_FocusSprite(Text(row.sprite));
        button->set_DisabledSprite(Text(row.sprite));
        button->set_NormalBackgroundColor(normal);
        button->set_HoverBackgroundColor(hover);
        button->set_PressedBackgroundColor(pressed);
        button->set_FocusBackgroundColor(focus);
        button->set_DisabledColor(disabled);
        // The field is set directly so that the Disabled row needs no disabled button.
        button->state = row.state;
        Ref<GuiKit::dfAtlas::ItemInfo> item = button->GetBackgroundSprite();
        ASSERT_TRUE(item) << "row " << (&row - rows);
        EXPECT_EQ(item->Name->ToUtf8(), row.drawn) << "row " << (&row - rows);
        const VelmoEngine::Color32 colour = button->GetActiveColor();
        EXPECT_EQ(colour.r, row.colour.r) << "row " << (&row - rows);
    }
}

TEST_F(ButtonTest, PropertyEdges)
{
    Ref<dfButton> button = AddControl<dfButton>();
    struct ScaleRow
    {
        float set;
        float stored;
    };
    // The scale has a lower bound of 0.1: 0, -3 and 0.05 are all raised to it, while 2.5 is stored
    // unchanged.
    for (const ScaleRow& row : {ScaleRow{0.0f, 0.1f}, ScaleRow{-3.0f, 0.1f}, ScaleRow{0.05f, 0.1f}, ScaleRow{2.5f, 2.5f}})
    {
        button->set_TextScale(row.set);
        EXPECT_FLOAT_EQ(button->get_TextScale(), row.stored) << row.set;
    }

    // AutoSize reads Left, and the stored alignment stays Left after it is switched off.
    button->set_TextAlignment(GuiKit::dfTextAlignment::Right);
    button->set_AutoSize(true);
    EXPECT_EQ(button->get_TextAlignment(), GuiKit::dfTextAlignment::Left);
    button->set_AutoSize(false);
    EXPECT_EQ(button->get_TextAlignment(), GuiKit::dfTextAlignment::Left);

    // Padding: negative sides raised to 0 in place; none becomes a new zero offset.
    Ref<VelmoEngine::RectOffset> padding = GuiKit::offsets::Make(-2, 3, -1, 4);
    button->set_Padding(padding);
    EXPECT_EQ(button->get_Padding().Get(), padding.Get());
    EXPECT_EQ(padding->get_left(), 0);
    EXPECT_EQ(padding->get_top(), 0);
    // The sum is 0 + 3 = 3. With the negative left side still in place it would be -2 + 3 = 1.
    EXPECT_EQ(padding->get_horizontal(), 3);
    button->set_Padding(nullptr);
    ASSERT_TRUE(button->get_Padding());
    // The button must not go on using the caller's object after null was set; the replacement is a
    // separate offset with zero sides.
    EXPECT_NE(button->get_Padding().Get(), padding.Get());
    EXPECT_EQ(button->get_Padding()->get_horizontal(), 0);
}

TEST_F(ButtonTest, TextScaleMultiplierByModeAndAnUnsizedButtonScalesByOne)
{
    using Mode = GuiKit::dfTextScaleMode;
    struct Row
    {
        Mode mode;
        bool playing;
        bool autoSize;
        float startHeight;  // the height recorded at Awake
        float expected;
    };
    // ControlSize divides the current height by the starting one, 20 / 10 = 2, but only while
    // playing and without auto size; in the other cases the multiplier is 1. A starting height of
    // 0 also gives 1.
    const Row rows[] = {
        {Mode::None, true, false, 10.0f, 1.0f},
        {Mode::ControlSize, false, false, 10.0f, 1.0f},
        {Mode::ControlSize, true, false, 10.0f, 2.0f},
        {Mode::ControlSize, true, true, 10.0f, 1.0f},
        // Created unsized: a height of 0 at Awake would divide by 0.
        {Mode::ControlSize, true, false, 0.0f, 1.0f},
        // The screen's height over the root's fixed height (2): filled in below.
        {Mode::ScreenResolution, true, false, 0.0f, -1.0f},
    };
    for (const Row& row : rows)
    {
        Ref<dfButton> button = AddControl<dfButton>();
        // Awake ran before the button had a size, so it recorded 0. The row's starting height
        // therefore has to be written by hand below.
        EXPECT_EQ(button->startSize.y, 0.0f) << "added without a size";
        button->set_Size(VelmoEngine::Vector2(40.0f, 20.0f));
        button->startSize = VelmoEngine::Vector2(40.0f, row.startHeight);
        // Set as a field, because set_AutoSize fits the button to its caption and could change the
        // height of 20 that the expected values rely on.
        button->autoSize = row.autoSize;
        button->set_TextScaleMode(row.mode);
        SetPlaying(row.playing);
        // A negative expectation marks the row whose result depends on the screen. With a screen
        // height of 600, for example, it becomes 600 / 2 = 300.
        const float expected =
            row.expected >= 0.0f ? row.expected : static_cast<float>(VelmoEngine::Screen::get_height()) / 2.0f;
        EXPECT_FLOAT_EQ(button->GetTextScaleMultiplier(), expected) << "row " << (&row - rows);
        // Restored before the next row adds its button, so every button is created in playing
        // mode.
        SetPlaying(true);
    }
}

TEST_F(ButtonTest, ALocalizedCaptionIsTranslatedWhilePlayingAndKeptAsTheKeyOtherwise)
{
    AddLanguageTable({{"START", "Start the game"}});
    struct Row
    {
        bool playing;
        bool localized;
        const char* key;
        const char* shown;
    };
    // Translation needs three things at once: playing mode, the localized flag and a key in the
    // table. If one is absent, the key itself is shown, as with "MISSING".
    const Row rows[] = {
        {true, true, "START", "Start the game"},
        {false, true, "START", "START"},
        {true, false, "START", "START"},
        {true, true, "MISSING", "MISSING"},
    };
    for (const Row& row : rows)
    {
        // The mode is in place before the text is set and stays until it has been read, so storing
        // and reading see the same mode.
        SetPlaying(row.playing);
        Ref<dfButton> button = AddControl<dfButton>();
        // The flag is written before set_Text and without its setter, so that set_Text and
        // get_Text alone have to produce the translation; the setter's own effect is tested after
        // the loop.
        button->isLocalized = row.localized;
        button->set_Text(Text(row.key));
        EXPECT_EQ(button->get_Text()->ToUtf8(), row.shown) << "row " << (&row - rows);
        SetPlaying(true);
    }
    // Localizing later passes the stored text through the table.
    Ref<dfButton> later = AddControl<dfButton>();
    // The button is not localized yet, so this stores the plain key, which gives the next call
    // something to translate.
    later->set_Text(Text("START"));
    later->set_IsLocalized(true);
    EXPECT_EQ(later->get_Text()->ToUtf8(), "Start the game");
}

} // namespace buttontest
