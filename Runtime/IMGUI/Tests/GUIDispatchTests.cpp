// The GUI event dispatcher: which clients and windows run in which pass and
// order, when an event counts as used, the keyboard focus and Tab.
#include "Runtime/IMGUI/Tests/GUIClientTestSupport.h"

namespace guidispatchtest
{
using namespace guiclienttest;

// Drives the GUI event dispatcher with fake clients and compares the calls they log, as
// "name:event type", with the expected sequence. Two tests walk tables: a row is turned into
// clients, events are fed in, and the log, used flag or keyboard control is checked afterwards.
// The fixture is rebuilt for each table row, so rows do not depend on each other. Dispatching
// queued events comes before repainting, because the repaint replaces the used flag.
struct ClientPlan
{
    const char* name;
    int depth;
    bool layout;
    // Compared with the event type in every pass, layout and repaint included; -1 matches none of
    // them.
    int usesType;  // the event type its method uses, -1 none
    int windowId;  // a window it declares at (0, 0, 100, 100) in every pass, 0 none
};

struct DispatchCase
{
    const char* name;
    std::vector<ClientPlan> clients;
    bool dialog;  // a permission dialog "D" is pending
    // Must not be empty, since the test reads the last element.
    std::vector<InputEvent> events;
    std::vector<std::string> log;
    bool usedAfterEvents;
    bool usedAfterRepaint;
    // 0 means an unused click cleared the control; 42 means nothing touched it.
    int keyboardControlAfter;  // it is 42 before
};

// All four positions lie inside the 100 x 100 window at the origin, so in rows with a window the
// mouse is over it.
const InputEvent kDown = TestEvent(0, 50, 50);
const InputEvent kUp = TestEvent(1, 50, 50);
const InputEvent kMove = TestEvent(2, 60, 60);
const InputEvent kDrag = TestEvent(3, 55, 55);

// In the logs 8 is the layout pass, 0 the click and 7 the repaint. With depths 5 (A) and -3 (B),
// the click visits B, W1, A and the repaint visits A, W1, B, so what is drawn last gets input
// first. Layout keeps the order A, B, W1 in both rounds.
const DispatchCase kDispatchCases[] = {
    {"a mouse move is never dispatched",
     {{"A", 1, true, -1, 0}},
     false,
     {kDown, kMove, kUp, kMove},
     {"A:8", "A:0", "A:8", "A:1", "A:8", "A:7"},
     false,
     false,
     0},
    {"no behaviours: nothing runs, nothing is used", {}, false, {kDown}, {}, false, false, 42},
    {"depths 5 and -3: -3 takes input first, 5 draws first, the windows go with 5",
     {{"A", 5, true, -1, 1}, {"B", -3, true, -1, 0}},
     false,
     {kDown},
     {"A:8", "B:8", "W1:8", "B:0", "W1:0", "A:0", "A:8", "B:8", "W1:8", "A:7", "W1:7", "B:7"},
     false,
     true,
     0},
    {"all at depth 1: the windows take input with the first and draw after the last",
     {{"A", 1, true, -1, 1}, {"B", 1, true, -1, 0}},
     false,
     {kDown},
     {"A:8", "B:8", "W1:8", "W1:0", "A:0", "B:0", "A:8", "B:8", "W1:8", "B:7", "A:7", "W1:7"},
     false,
     true,
     0},
    {"a used click keeps the keyboard control and the mouse",
     {{"A", 1, true, 0, 0}},
     false,
     {kDown},
     {"A:8", "A:0", "A:8", "A:7"},
     true,
     false,
     42},
    {"a drag leaves mouseUsed as the click left it",
     {{"A", 1, true, 0, 0}},
     false,
     {kDown, kDrag},
     {"A:8", "A:0", "A:8", "A:3", "A:8", "A:7"},
     true,
     false,
     42},
    {"a used drag does not take the mouse",
     {{"A", 1, true, 3, 0}},
     false,
     {kDrag},
     {"A:8", "A:3", "A:8", "A:7"},
     false,
     false,
     42},
    {"a behaviour without layout that uses the event stops the others; layout ones get only the layout",
     {{"A", 1, false, 0, 0}, {"B", 1, false, -1, 0}, {"C", 1, true, -1, 0}},
     false,
     {kDown},
     {"A:0", "C:8", "A:7", "B:7", "C:8", "C:7"},
     true,
     false,
     42},
    {"the pending dialog takes every pass",
     {{"A", 1, true, -1, 0}, {"B", 1, false, -1, 0}},
     true,
     {kDown},
     {"D:8", "D:0", "D:8", "D:7"},
     false,
     false,
     0},
};

class GUIDispatchTest : public GUIClientTest
{
protected:
    GUIFunction Behave(const ClientPlan& plan)
    {
        // The plan is copied into the function, which runs later during dispatch and so does not
        // depend on the caller's reference.
        return [this, plan](GUIState& state) {
            if (plan.windowId != 0)
                DeclareWindow(state, plan.windowId, Rectf(0, 0, 100, 100));
            if (state.event->type == plan.usesType)
                state.event->Use();
        };
    }
};

TEST_F(GUIDispatchTest, PassesOrderAndTheUsedVerdict)
{
    for (const DispatchCase& row : kDispatchCases)
    {
        SCOPED_TRACE(row.name);
        // The framework calls SetUp once per test, not per row. Without this pair, clients and log
        // entries of the previous row would leak into the next; the framework's own TearDown then
        // matches the last SetUp.
        TearDown();
        SetUp();
        for (const ClientPlan& plan : row.clients)
            AddClient(plan.name, plan.depth, plan.layout, Behave(plan));
        if (row.dialog)
            MakeDialog("D");
        GUIEventDispatcher& dispatcher = GetGUIEventDispatcher();
        dispatcher.GetKeyboardState().keyboardControl = 42;

        Queue(row.events);
        // Events and repaint are run separately so the used flag can be read between them: a used
        // click gives true here and false after the repaint.
        dispatcher.DispatchQueuedEvents();
        EXPECT_EQ(dispatcher.GetUsed(), row.usedAfterEvents);
        // Holds for an undispatched event too: the first row ends with a mouse move that no client
        // sees, yet it is the last event.
        EXPECT_EQ(dispatcher.GetLastEvent().type, row.events.back().type);
        EXPECT_EQ(dispatcher.GetKeyboardState().keyboardControl, row.keyboardControlAfter);
        dispatcher.Repaint();
        EXPECT_EQ(dispatcher.GetUsed(), row.usedAfterRepaint);
        EXPECT_EQ(log, row.log);
    }
}

TEST_F(GUIDispatchTest, ABehaviourGoneDuringTheLayoutPassIsSkipped)
{
    // Captured by reference, so A's function sees the pointer assigned after A was added. B has to
    // be added second for A's layout to run before B's turn.
    FakeClient* second = nullptr;
    AddClient("A", 1, true, [&](GUIState& state) {
        if (state.event->type == 8 && second != nullptr)
            Destroy(*second);
    });
    second = &AddClient("B");
    RunFrame({kDown});
    // B has no entry at all, not even for layout, although it was registered when the pass began.
    EXPECT_EQ(log, (std::vector<std::string>{"A:8", "A:0", "A:8", "A:7"}));
    EXPECT_EQ(GetGUIEventDispatcher().GetGUIBehaviourCount(), 1);
}

TEST_F(GUIDispatchTest, ClicksAndKeyDownsRecordTheClockAndNothingElseDoes)
{
    AddClient("A");
    s_Clock = 2.5;
    RunFrame({kDown});
    EXPECT_EQ(GetGUIEventDispatcher().GetLastInputTime(), 2.5f);
    s_Clock = 4.0;
    // The clock already reads 4.0 here, so a time still at 2.5 shows that none of these events
    // recorded it.
    RunFrame({kDrag, TestEvent(6), kMove});
    EXPECT_EQ(GetGUIEventDispatcher().GetLastInputTime(), 2.5f);
    RunFrame({TestKeyDown('a')});
    EXPECT_EQ(GetGUIEventDispatcher().GetLastInputTime(), 4.0f);
}

struct TabCase
{
    const char* name;
    std::vector<int> controls;  // keyboard-focusable controls per client
    // With -1, focusControl is ignored and the keyboard control starts at 0.
    int focusClient;            // -1: no focus
    int focusControl;
    bool shift;
    bool consumed;  // the first client uses the key
    int expectClient;
    int expectControl;
};

// With controls {2, 2} and focus on client 0, control 1, Tab gives client 1, control 0; from
// client 1, control 1 it wraps to client 0, control 0.
const TabCase kTabCases[] = {
    {"Tab moves to the next control", {2}, 0, 0, false, false, 0, 1},
    {"Tab leaves one client's last control for the next client's first", {2, 2}, 0, 1, false, false, 1, 0},
    {"Shift+Tab goes back across clients", {2, 2}, 1, 0, true, false, 0, 1},
    {"Tab on the last client's last control wraps to the first client", {2, 2}, 1, 1, false, false, 0, 0},
    {"Shift+Tab on the first client's first control wraps to the last client", {2, 2}, 0, 0, true, false, 1, 1},
    {"one client: Tab on its last control wraps to its first", {3}, 0, 2, false, false, 0, 0},
    {"one client: Shift+Tab on its first control wraps to its last", {3}, 0, 0, true, false, 0, 2},
    {"without focus Tab takes the first control", {2, 2}, -1, 0, false, false, 0, 0},
    {"a consumed Tab does not move the focus", {2}, 0, 0, false, true, 0, 0},
};

TEST_F(GUIDispatchTest, TabAndShiftTabMoveTheKeyboardFocus)
{
    for (const TabCase& row : kTabCases)
    {
        SCOPED_TRACE(row.name);
        TearDown();
        SetUp();
        std::vector<FakeClient*> clients;
        for (size_t c = 0; c < row.controls.size(); ++c)
        {
            const int count = row.controls[c];
            const bool consumes = c == 0 && row.consumed;
            clients.push_back(&AddClient(std::string(1, char('A' + c)), 1, true, [count, consumes](GUIState& state) {
                // The same number of controls is requested in every pass, whatever the event, so a
                // control keeps its position in the client's ID list.
                for (int i = 0; i < count; ++i)
                    state.GetControlID(1, kFocusKeyboard);
                if (consumes && state.event->type == 4)
                    state.event->Use();
            }));
        }
        RunFrame({}); // hands out the IDs
        // The clients request only keyboard-focusable controls, so the control number is also the
        // index into the entries. Valid only once a frame has filled them.
        auto id = [&](int client, int control) { return clients[client]->objectState.ids.entries[control].id; };
        GUIKeyboardState& keys = GetGUIEventDispatcher().GetKeyboardState();
        keys.keyboardControl = row.focusClient >= 0 ? id(row.focusClient, row.focusControl) : 0;

        RunFrame({TestKeyDown(9, row.shift ? 1 : 0)});
        EXPECT_EQ(keys.keyboardControl, id(row.expectClient, row.expectControl));
    }
}

TEST(GUICycleKeyboardFocus, NoListOrNoFocusableControlGivesZero)
{
    EXPECT_EQ(CycleKeyboardFocus({}, true), 0);
    ObjectGuiIds empty;
    empty.BeginPass();
    // Two empty lists check that the search across clients ends with 0 in either direction instead
    // of wrapping forever.
    EXPECT_EQ(CycleKeyboardFocus({&empty, &empty}, true), 0);
    EXPECT_EQ(CycleKeyboardFocus({&empty, &empty}, false), 0);
}
} // namespace guidispatchtest
