// The GUI state: control IDs outside passes, what every pass starts with,
// tooltips and named controls.
#include <gtest/gtest.h>
#include "Runtime/IMGUI/GUIState.h"
#include "Runtime/IMGUI/GUIWindows.h"

namespace
{
// Drives a GUIState by hand. BeginGUI opens a pass on an ObjectGUIState, GetControlID hands out
// IDs and lets a focusable control take the pending name, and EndGUI closes the pass. Fixture
// tests get a fresh state and object, but permanent IDs come from a counter in the shared eternal
// state, which outlives each test. The last two tests leave the fixture aside: one works on a bare
// name table, the other on the process-wide state that it destroys and creates itself.
class GUIStateTest : public ::testing::Test
{
protected:
    // Without this reset the literal IDs 1, 2 and 3 below would depend on which tests ran earlier
    // in the process.
    void SetUp() override { GetEternalGUIState().nextPermanentId = 1; }

    GUIState state;
    ObjectGUIState object;
};

UTF16String Text(const char* utf8) { return UTF16String(utf8); }

// No BeginGUI is called, so the hints 5, 5 and 7 have no influence: the counter simply yields 1,
// 2, 3, with or without a rectangle. Even focusable requests leave the name untaken, and no name
// table is created.
TEST_F(GUIStateTest, OutsidePassesControlIDsComeFromTheSharedCounterAndANameStaysPending)
{
    state.SetNextControlName("field");
    EXPECT_EQ(state.GetControlID(5, kFocusKeyboard), 1);
    EXPECT_EQ(state.GetControlID(5, kFocusKeyboard, Rectf(0, 0, 10, 10)), 2);
    EXPECT_EQ(state.GetControlID(7, kFocusNative), 3);
    ASSERT_NE(state.nextControlName, nullptr);
    EXPECT_EQ(*state.nextControlName, "field");
    EXPECT_EQ(state.namedControls, nullptr);
}

// The first pass moves each value away from its default, so a value that BeginGUI failed to reset
// would show up in the second pass.
TEST_F(GUIStateTest, EveryPassStartsWhiteEnabledUnchangedAtDepthOne)
{
    state.BeginGUI(&object);
    state.color = ColorRGBAf(1, 0, 0, 1);
    state.backgroundColor = ColorRGBAf(0, 1, 0, 0.5f);
    state.contentColor = ColorRGBAf(0, 0, 1, 0);
    state.enabled = 0;
    state.changed = 1;
    state.depth = -4;
    state.EndGUI();

    state.BeginGUI(&object);
    const ColorRGBAf white(1, 1, 1, 1);
    EXPECT_EQ(state.color, white);
    EXPECT_EQ(state.backgroundColor, white);
    EXPECT_EQ(state.contentColor, white);
    EXPECT_EQ(state.enabled, 1);
    EXPECT_EQ(state.changed, 0);
    EXPECT_EQ(state.depth, 1);
    // guiDepth counts open passes and falls back to 0 at the end, unlike depth, which the GUI code
    // may set freely.
    EXPECT_EQ(state.guiDepth, 1);
    EXPECT_EQ(state.objectGUIState, &object);
    state.EndGUI();
    EXPECT_EQ(state.guiDepth, 0);
    EXPECT_EQ(state.objectGUIState, nullptr);
}

TEST_F(GUIStateTest, TheMouseTooltipWinsAndThePassEndClearsBoth)
{
    EXPECT_EQ(state.GetTooltip(), nullptr);
    state.SetKeyboardTooltip(Text("keys"));
    ASSERT_NE(state.GetTooltip(), nullptr);
    EXPECT_EQ(*state.GetTooltip(), Text("keys"));
    state.SetMouseTooltip(Text("mouse"));
    EXPECT_EQ(*state.GetTooltip(), Text("mouse"));
    // A copy of its own text leaves the tooltip intact.
    state.SetMouseTooltip(*state.mouseTooltip);
    EXPECT_EQ(*state.GetTooltip(), Text("mouse"));

    state.BeginGUI(&object);
    state.EndGUI();
    EXPECT_EQ(state.mouseTooltip, nullptr);
    EXPECT_EQ(state.keyboardTooltip, nullptr);
    EXPECT_EQ(state.GetTooltip(), nullptr);
}

// Only a control that can take the focus consumes the pending name. Once taken, the name is
// cleared, so a later control would not receive it too.
TEST_F(GUIStateTest, APassiveControlLeavesTheNameForTheNextFocusableOne)
{
    state.BeginGUI(&object);
    state.SetNextControlName("name");
    const SInt32 passive = state.GetControlID(1, kFocusPassive);
    const SInt32 field = state.GetControlID(2, kFocusKeyboard);
    EXPECT_EQ(state.nextControlName, nullptr);
    ASSERT_NE(state.namedControls, nullptr);
    const NamedControls::Entry* entry = state.namedControls->FindNamedControl("name");
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->id, field);
    EXPECT_NE(entry->id, passive);
    // -1 stands for a control made outside any window.
    EXPECT_EQ(entry->windowId, -1);

    // The name is found backwards, from the ID in keyboardControl. The passive control's ID has no
    // entry, so it gives an empty name.
    state.keyboardControl = field;
    EXPECT_EQ(state.GetNameOfFocusedControl(), "name");
    state.keyboardControl = passive;
    EXPECT_EQ(state.GetNameOfFocusedControl(), "");
    state.EndGUI();
}

TEST_F(GUIStateTest, ANameTakenInsideAWindowRecordsTheWindow)
{
    state.windows = new IMGUI::GUIWindowList();
    IMGUI::GUIWindow window;
    window.id = 7;
    state.windows->currentWindow = &window;
    state.BeginGUI(&object);
    state.SetNextControlName("ok");
    const SInt32 button = state.GetControlID(3, kFocusNative);
    state.EndGUI();
    // The window is a local and dies before the fixture's state, so the list must not keep
    // pointing at it.
    state.windows->currentWindow = nullptr;

    // The name table survives EndGUI, which is what lets focus be moved by name between passes.
    const NamedControls::Entry* entry = state.namedControls->FindNamedControl("ok");
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->id, button);
    EXPECT_EQ(entry->windowId, 7);
}

TEST_F(GUIStateTest, FocusControlTakesTheNamedControlOrClearsTheFocus)
{
    EXPECT_EQ(state.GetNameOfFocusedControl(), "");
    // A nonzero ID, so that clearing the focus is a visible change.
    state.keyboardControl = 12;
    state.FocusControl("nobody"); // no names at all yet
    EXPECT_EQ(state.keyboardControl, 0);

    state.BeginGUI(&object);
    state.SetNextControlName("b");
    const SInt32 b = state.GetControlID(1, kFocusKeyboard);
    state.SetNextControlName("a");
    const SInt32 a = state.GetControlID(1, kFocusKeyboard);
    state.EndGUI();

    state.FocusControl("b");
    EXPECT_EQ(state.keyboardControl, b);
    state.FocusControl("a");
    EXPECT_EQ(state.keyboardControl, a);
    state.FocusControl("A"); // names are exact
    EXPECT_EQ(state.keyboardControl, 0);
}

// Each name holds one entry, but several names may share an ID; the lookup by ID then returns the
// first in byte order. Here 4 has both "b" and "a" and answers "a". Moving "a" to 5 leaves "b" as
// the only name of 4.
TEST(NamedControls, TheFirstNameInByteOrderNamesAControl)
{
    NamedControls names;
    names.SetNamedControl("b", 4, -1);
    names.SetNamedControl("a", 4, 2);
    names.SetNamedControl("B", 9, -1);
    EXPECT_EQ(names.GetNameOfControl(4), "a");
    EXPECT_EQ(names.GetNameOfControl(9), "B");
    EXPECT_EQ(names.GetNameOfControl(5), "");
    names.SetNamedControl("a", 5, 3); // overwritten
    EXPECT_EQ(names.GetNameOfControl(4), "b");
    ASSERT_NE(names.FindNamedControl("a"), nullptr);
    EXPECT_EQ(names.FindNamedControl("a")->windowId, 3);
}

TEST(GUIStateLifetime, CreationMakesOneStateWithItsOwnEmptyEvent)
{
    // An earlier test may have left a state behind, so this one starts by removing it.
    DestroyGUIState();
    EXPECT_EQ(GetGUIStatePtr(), nullptr);
    CreateGUIState();
    GUIState* state = GetGUIStatePtr();
    ASSERT_NE(state, nullptr);
    // A second creation keeps the existing state, so pointers already taken stay valid.
    CreateGUIState();
    EXPECT_EQ(GetGUIStatePtr(), state);
    EXPECT_EQ(state->event->type, InputEvent::kNewEventType);
    EXPECT_NE(state->clip, nullptr);
    EXPECT_EQ(state->eternal, &GetEternalGUIState());

    InputEvent record;
    state->SetEventPointer(&record);
    InputEvent click;
    click.type = InputEvent::kMouseDown;
    click.SetCommandName("go");
    // The event's contents go into whatever record the state points at, here the local one.
    state->SetMasterEvent(click);
    EXPECT_EQ(record.type, InputEvent::kMouseDown);
    EXPECT_STREQ(record.GetCommandName(), "go");
    // A record that goes away hands the state back its own event.
    state->SetEventPointer(nullptr);
    // Still the initial type: the click was written to the record alone, not to the state's own
    // event.
    EXPECT_EQ(state->event->type, InputEvent::kNewEventType);

    DestroyGUIState();
    EXPECT_EQ(GetGUIStatePtr(), nullptr);
}
} // namespace
