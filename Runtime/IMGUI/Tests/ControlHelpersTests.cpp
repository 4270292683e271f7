// The control helpers: control IDs per object over passes, the Tab
// bookkeeping, the event type each control sees, and the native toggle.
#include <gtest/gtest.h>
#include <vector>
#include "Runtime/IMGUI/GUIClip.h"
#include "Runtime/IMGUI/GUIContent.h"
#include "Runtime/IMGUI/GUIState.h"
#include "Runtime/IMGUI/GUIStyle.h"

namespace
{
// Holds one GUI state and one object whose ID list lasts over the passes of a test. The eternal
// state is shared by the whole process, so SetUp and TearDown put back the parts these tests
// change.
class ControlHelpersTest : public ::testing::Test
{
protected:
    // The ID counter restarts at 1 so the tests can expect literal IDs, whichever test ran before.
    // A layout event is neither used nor a key down, so a plain pass hands out IDs without Tab
    // bookkeeping.
    void SetUp() override
    {
        GetEternalGUIState().nextPermanentId = 1;
        GetEternalGUIState().hotControl = 0;
        state.event->type = InputEvent::kLayout;
    }
    void TearDown() override
    {
        // The hot control outlives the fixture and would change the event types seen by later
        // tests. The clip stack is put back before the state is destroyed.
        GetEternalGUIState().hotControl = 0;
        SetInsideClip(false);
    }

    // With no clip stack nothing is clipped; the state's own (never begun)
    // stack has the pointer outside.
    void SetInsideClip(bool inside)
    {
        // Both branches test their pointer first, so repeated calls with the same value change
        // nothing. Without the test, a second call with true would overwrite ownClip with null and
        // lose the stack.
        if (inside && state.clip != nullptr)
        {
            ownClip = state.clip;
            state.clip = nullptr;
        }
        else if (!inside && ownClip != nullptr)
        {
            state.clip = ownClip;
            ownClip = nullptr;
        }
    }

    // Runs one BeginGUI/EndGUI bracket and asks for one ID per hint, in order. The caller sets the
    // event type beforehand; the ID list stays in object, so the next call is matched against it.
    std::vector<SInt32> Pass(const std::vector<int>& hints, int focusType = kFocusNative)
    {
        std::vector<SInt32> ids;
        state.BeginGUI(&object);
        for (int hint : hints)
            ids.push_back(state.GetControlID(hint, focusType));
        state.EndGUI();
        return ids;
    }

    GUIState state;
    ObjectGUIState object;
    GUIClipState* ownClip = nullptr;
};

TEST_F(ControlHelpersTest, CallsInTheSameOrderKeepTheirIDsAndASkippedCallShiftsOnlyItsHint)
{
    const std::vector<SInt32> first = Pass({5, 7, 5});
    EXPECT_EQ(first, (std::vector<SInt32>{1, 2, 3}));
    EXPECT_EQ(Pass({5, 7, 5}), first);
    // Without the first call: hint 7 keeps its ID, the last call takes the third.
    EXPECT_EQ(Pass({7, 5}), (std::vector<SInt32>{2, 3}));
    // A call beyond the known ones gets a new ID; the old ones stay.
    EXPECT_EQ(Pass({5, 7, 5, 5}), (std::vector<SInt32>{1, 2, 3, 4}));
    // Three entries come from the first pass and one from the last. The pass with {7, 5} took out
    // nothing, although it skipped the first entry.
    EXPECT_EQ(object.ids.entries.size(), 4u);
}

TEST_F(ControlHelpersTest, AUsedEventGivesMinusOneAndLeavesTheListAlone)
{
    Pass({5, 7});
    state.event->type = InputEvent::kUsedEventType;
    // Hint 9 is unknown and would get a new ID under another event. Here it gets -1 like the known
    // ones, and the counter stays at 3, the value after IDs 1 and 2 were given.
    EXPECT_EQ(Pass({9, 5, 7}), (std::vector<SInt32>{-1, -1, -1}));
    EXPECT_EQ(object.ids.entries.size(), 2u);
    EXPECT_EQ(GetEternalGUIState().nextPermanentId, 3);
}

TEST_F(ControlHelpersTest, AKeyDownNotesTheFocusableControlsAroundTheKeyboardControl)
{
    // This pass runs under the layout event from SetUp and merely creates the entries. The
    // key-down pass below meets the same hints in the same order, so it gets the same IDs.
    Pass({1, 2, 2, 2}, kFocusKeyboard); // IDs 1..4
    state.event->type = InputEvent::kKeyDown;
    state.keyboardControl = 3;
    state.BeginGUI(&object);
    // Asked for as native this time, so ID 1 does not count as focusable and the first key control
    // is 2.
    state.GetControlID(1, kFocusNative);
    state.GetControlID(2, kFocusKeyboard);
    state.GetControlID(2, kFocusKeyboard);
    state.GetControlID(2, kFocusKeyboard);
    state.EndGUI();
    const ObjectGuiIds& ids = object.ids;
    EXPECT_TRUE(ids.hasCurrent);
    // The focusable IDs are 2, 3 and 4 around keyboard control 3. With one neighbour on either
    // side, first equals previous (2) and last equals next (4).
    EXPECT_EQ(ids.firstKeyControl, 2);
    EXPECT_EQ(ids.previousKeyControl, 2);
    EXPECT_EQ(ids.nextKeyControl, 4);
    EXPECT_EQ(ids.lastKeyControl, 4);

    // Disabled, or another event: nothing is noted.
    for (int type : {int(InputEvent::kKeyDown), int(InputEvent::kRepaint)})
    {
        // The pass before left hasCurrent true and real IDs, so the values below also show that
        // notes do not carry over from one pass to the next.
        state.BeginGUI(&object);
        state.enabled = type == InputEvent::kKeyDown ? 0 : 1;
        state.event->type = type;
        state.GetControlID(2, kFocusKeyboard);
        state.EndGUI();
        EXPECT_FALSE(object.ids.hasCurrent);
        EXPECT_EQ(object.ids.firstKeyControl, -1);
        EXPECT_EQ(object.ids.lastKeyControl, -1);
    }
}

// A rectangle is kept when the control is keyboard-focusable and the event is neither layout nor
// used. An entry without one reads -1 in its fields.
TEST_F(ControlHelpersTest, FocusableControlsKeepTheirRectangleOutsideLayoutAndUsedEvents)
{
    const Rectf rect(1, 2, 3, 4);
    const struct
    {
        int type;
        int focusType;
        bool kept;
    } cases[] = {
        {InputEvent::kRepaint, kFocusKeyboard, true},
        {InputEvent::kLayout, kFocusKeyboard, false},
        {InputEvent::kUsedEventType, kFocusKeyboard, false},
        {InputEvent::kRepaint, kFocusNative, false},
        {InputEvent::kRepaint, kFocusPassive, false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.type << " " << c.focusType);
        ObjectGUIState fresh;
        // The first pass creates the entry without a rectangle. It runs as a repaint for every
        // case, because a used event would add no entry and there would be nothing to inspect
        // afterwards.
        state.event->type = InputEvent::kRepaint;
        state.BeginGUI(&fresh);
        state.GetControlID(8, c.focusType);
        state.EndGUI();
        state.event->type = c.type;
        state.BeginGUI(&fresh);
        state.GetControlID(8, c.focusType, rect);
        state.EndGUI();
        // One entry shows that the second call found the first one again. ASSERT is needed because
        // entries[0] is read next.
        ASSERT_EQ(fresh.ids.entries.size(), 1u);
        EXPECT_EQ(fresh.ids.entries[0].rect.x, c.kept ? 1.0f : -1.0f);
        EXPECT_EQ(fresh.ids.entries[0].rect.height, c.kept ? 4.0f : -1.0f);
    }
}

TEST_F(ControlHelpersTest, EachControlSeesTheTypeItsStateAllows)
{
    // The type a control is given in place of an event it must not react to.
    enum { kIgnore = InputEvent::kNewEventType };
    const struct
    {
        bool enabled;
        bool insideClip;
        int hot;
        int type;
        int id;
        int expected;
    } cases[] = {
        // GUI disabled: only repaint, layout and used get through.
        {false, true, 0, InputEvent::kMouseDown, 1, kIgnore},
        {false, true, 0, InputEvent::kKeyDown, 1, kIgnore},
        {false, true, 0, InputEvent::kRepaint, 1, InputEvent::kRepaint},
        {false, true, 0, InputEvent::kLayout, 1, InputEvent::kLayout},
        {false, true, 0, InputEvent::kUsedEventType, 1, InputEvent::kUsedEventType},
        // Pointer outside the clip: presses, releases and drops are ignored.
        {true, false, 0, InputEvent::kMouseDown, 1, kIgnore},
        {true, false, 0, InputEvent::kMouseUp, 1, kIgnore},
        {true, false, 0, InputEvent::kDragUpdated, 1, kIgnore},
        {true, false, 0, InputEvent::kDragPerform, 1, kIgnore},
        {true, false, 0, InputEvent::kMouseDrag, 1, InputEvent::kMouseDrag},
        {true, false, 0, InputEvent::kKeyDown, 1, InputEvent::kKeyDown},
        {true, true, 0, InputEvent::kMouseDown, 1, InputEvent::kMouseDown},
        // A hot control (5; keyboard control 6) outside the clip keeps the mouse.
        {true, false, 5, InputEvent::kMouseUp, 5, InputEvent::kMouseUp},
        {true, false, 5, InputEvent::kMouseUp, 6, kIgnore},
        {true, false, 5, InputEvent::kMouseMove, 7, kIgnore},
        {true, false, 5, InputEvent::kKeyDown, 6, InputEvent::kKeyDown},
        {true, false, 5, InputEvent::kKeyDown, 7, kIgnore},
        {true, false, 5, InputEvent::kScrollWheel, 5, InputEvent::kScrollWheel},
        {true, false, 5, InputEvent::kDragUpdated, 7, InputEvent::kDragUpdated},
        {true, true, 5, InputEvent::kMouseDown, 7, InputEvent::kMouseDown},
        {true, true, 5, InputEvent::kKeyUp, 7, InputEvent::kKeyUp},
        {false, true, 5, InputEvent::kMouseDrag, 5, kIgnore},
        {false, true, 5, InputEvent::kKeyDown, 6, kIgnore},
        {false, true, 5, InputEvent::kRepaint, 5, InputEvent::kRepaint},
    };
    // Fixed for the whole table: in the rows with hot control 5, ID 5 has the mouse, 6 has the
    // keyboard and 7 has neither.
    state.keyboardControl = 6;
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "enabled " << c.enabled << " inside " << c.insideClip << " hot " << c.hot
                                        << " type " << c.type << " id " << c.id);
        state.enabled = c.enabled ? 1 : 0;
        SetInsideClip(c.insideClip);
        GetEternalGUIState().hotControl = c.hot;
        state.event->type = c.type;
        EXPECT_EQ(IMGUI::GetEventTypeForControl(state, *state.event, c.id), c.expected);
        // GetEventType takes no ID, so it is compared just where no control is hot. With one hot,
        // the answer depends on the ID: a key down outside the clip reaches 6 but not 7.
        if (c.hot == 0)
            EXPECT_EQ(IMGUI::GetEventType(state, *state.event), c.expected);
    }
}

TEST_F(ControlHelpersTest, TheToggleFlipsOnAClickInsideOrABlankWhileFocused)
{
    // One event and what must hold right after it. A typeAfter of kUsed means the toggle consumed
    // the event; an unchanged type means it was left to other controls.
    struct Step
    {
        int type;
        float x;
        UInt16 character;
        bool result;
        int typeAfter;
        int hotAfter;
    };
    // Handed straight to GUIToggle, so no ID is requested and no BeginGUI bracket is needed.
    const int kId = 3;
    const int kUsed = InputEvent::kUsedEventType;
    const struct
    {
        const char* name;
        int keyboardControl;
        std::vector<Step> steps;
        int changed;
    } cases[] = {
        {"click inside", 0,
         {{InputEvent::kMouseDown, 20, 0, false, kUsed, kId},
          {InputEvent::kMouseDrag, 200, 0, false, kUsed, kId},
          {InputEvent::kMouseUp, 20, 0, true, kUsed, 0}},
         1},
        {"released outside", 0,
         {{InputEvent::kMouseDown, 20, 0, false, kUsed, kId}, {InputEvent::kMouseUp, 200, 0, false, kUsed, 0}},
         0},
        {"pressed outside", 0,
         {{InputEvent::kMouseDown, 200, 0, false, InputEvent::kMouseDown, 0},
          {InputEvent::kMouseUp, 20, 0, false, InputEvent::kMouseUp, 0}},
         0},
        {"blank with focus", kId, {{InputEvent::kKeyDown, 0, ' ', true, kUsed, 0}}, 1},
        {"other key with focus", kId, {{InputEvent::kKeyDown, 0, 'x', false, InputEvent::kKeyDown, 0}}, 0},
        {"blank without focus", 9, {{InputEvent::kKeyDown, 0, ' ', false, InputEvent::kKeyDown, 0}}, 0},
    };
    GUIStyle style;
    GUIContent content;
    // Covers x 10 to 110 and y 10 to 30. The steps keep y at 15, so x alone decides: 20 is inside,
    // 200 outside.
    const Rectf rect(10, 10, 100, 20);
    // With the pointer outside the clip, presses and releases would be ignored before the toggle
    // could test its rectangle.
    SetInsideClip(true);
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The hot control is not reset here; the cases rely on the one before having ended with 0,
        // as each last step checks.
        state.changed = 0;
        state.keyboardControl = c.keyboardControl;
        for (const Step& step : c.steps)
        {
            // Set anew for every step, since a consumed event has turned into kUsedEventType.
            state.event->type = step.type;
            state.event->mousePosition = Vector2f(step.x, 15);
            state.event->character = step.character;
            // The value passed in is false at every step, so a true result means a flip at this
            // very step. A drag at x 200 is still consumed, because the press made the toggle hot.
            EXPECT_EQ(IMGUI::GUIToggle(state, rect, false, content, style, kId), step.result) << step.type;
            EXPECT_EQ(state.event->type, step.typeAfter) << step.type;
            EXPECT_EQ(GetEternalGUIState().hotControl, step.hotAfter) << step.type;
        }
        EXPECT_EQ(state.changed, c.changed);
    }
    // The same click turns true into false.
    state.event->type = InputEvent::kMouseDown;
    state.event->mousePosition = Vector2f(10, 10); // the top left corner is inside
    EXPECT_TRUE(IMGUI::GUIToggle(state, rect, true, content, style, kId));
    // The press consumed the event, so its type is renewed; the pointer stays on the corner for
    // the release.
    state.event->type = InputEvent::kMouseUp;
    EXPECT_FALSE(IMGUI::GUIToggle(state, rect, true, content, style, kId));
}
} // namespace
