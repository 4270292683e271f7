// The input queue as the dispatcher drains it: a GUI method that takes
// events out of the queue while they are being dispatched.
#include "Runtime/IMGUI/Tests/GUIClientTestSupport.h"

namespace inputeventdraintest
{
using namespace guiclienttest;

class InputEventDrainTest : public GUIClientTest
{
};

// The drain copies each event before it runs the GUI, so popping the event
// being handled (or any other) frees nothing the drain still reads; it then
// goes on by index over what is left.
TEST_F(InputEventDrainTest, PoppingDuringTheDrainTakesEventsOutOfItAndEndsIt)
{
    std::vector<int> popped;
    AddClient("A", 1, false, [&](GUIState& state) {
        if (state.event->type != InputEvent::kMouseDown)
            return;
        InputEvent out;
        while (GetInputEventQueue().Pop(out))
            popped.push_back(out.type);
    });
    Queue({TestEvent(InputEvent::kMouseDown, 5, 5), TestEvent(InputEvent::kMouseUp, 5, 5),
           TestEvent(InputEvent::kMouseDrag, 6, 6)});
    GetGUIEventDispatcher().DispatchQueuedEvents();
    EXPECT_EQ(log, (std::vector<std::string>{"A:0"}));
    EXPECT_EQ(popped, (std::vector<int>{InputEvent::kMouseDown, InputEvent::kMouseUp, InputEvent::kMouseDrag}));
    EXPECT_EQ(GetInputEventQueue().GetEventCount(), 0u);
    // The last queued event is kept for the repaint, whatever was popped.
    EXPECT_EQ(GetGUIEventDispatcher().GetLastEvent().type, InputEvent::kMouseDrag);
}

TEST_F(InputEventDrainTest, PoppingTheHandledEventShiftsTheRest)
{
    AddClient("A", 1, false, [&](GUIState& state) {
        InputEvent out;
        if (state.event->type == InputEvent::kKeyDown)
            GetInputEventQueue().Pop(out); // the key down itself, first in the queue
    });
    Queue({TestKeyDown('a'), TestEvent(InputEvent::kMouseDown), TestEvent(InputEvent::kMouseUp)});
    GetGUIEventDispatcher().DispatchQueuedEvents();
    // Index 1 is now the mouse up: the mouse down was skipped, never run twice.
    EXPECT_EQ(log, (std::vector<std::string>{"A:4", "A:1"}));
}
} // namespace inputeventdraintest
