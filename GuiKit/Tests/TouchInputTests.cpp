// Touch dispatch over real controls and ray casts: taps and clicks, ignored fingers, capture, multi-touch, drag and
// drop, cancelled fingers and the argument objects each notification gets.
#include "GuiKit/Tests/TouchInputTestSupport.h"

namespace touchinputtests {

using namespace touchinputtest;

constexpr TouchPhase kBegan = TouchPhase::Began;
constexpr TouchPhase kMoved = TouchPhase::Moved;
constexpr TouchPhase kStill = TouchPhase::Stationary;
constexpr TouchPhase kEnded = TouchPhase::Ended;
constexpr TouchPhase kCanceled = TouchPhase::Canceled;

// a spans screen x 100..160, y 110..150; b x 200..260, the same rows; (50, 20) is over nothing.
class TouchInput : public TouchInputTest
{
protected:
    void SetUp() override
    {
        TouchInputTest::SetUp();
        a = Place("a", {100, 50}, {60, 40});
        b = Place("b", {200, 50}, {60, 40});
        Settle();
    }
    void TearDown() override
    {
        EXPECT_FALSE(m_Reused) << "an argument object went to two notifications";
        a.Reset();
        b.Reset();
        TouchInputTest::TearDown();
    }

    // A drag start handler that takes the drag with this data.
    void AcceptDrags(const Ref<dfControl>& source, Ref<managed::Object> data)
    {
        source->DragStart.Add(dfDragEventHandler::FromCallable([data](Ref<dfControl>, Ref<dfDragEventArgs> args) {
            args->State = dfDragDropState::Dragging;
            args->Data = data;
            args->Use();
        }));
    }

    const Vector2 nowhere{50, 20};
    Ref<dfControl> a, b;
};

// A tap: enter, down, click, up, as long as the finger stays within the click radius and the control within a
// pixel; tap count 2 makes it a double click.
TEST_F(TouchInput, TapClicksWithinTheRadiusOnAControlThatStayed)
{
    struct Case
    {
        const char* what;
        float travel;      // pixels right between the down and the end
        int taps;
        int radius;        // the manager's TouchClickRadius
        float controlMove; // pixels the control moves while the finger is down
        Lines expected;
    };
    const Case cases[] = {
        {"in place", 0, 1, 25, 0, {"a Enter 0 (110,140)", "a Down 0 (110,140)", "a Click 0 (110,140)", "a Up 0 (110,140)"}},
        {"24 px", 24, 1, 25, 0,
         {"a Enter 0 (110,140)", "a Down 0 (110,140)", "a DragStart None (134,140)", "a Move 0 (134,140)",
          "a Click 0 (134,140)", "a Up 0 (134,140)"}},
        {"25 px", 25, 1, 25, 0,
         {"a Enter 0 (110,140)", "a Down 0 (110,140)", "a DragStart None (135,140)", "a Move 0 (135,140)",
          "a Up 0 (135,140)"}},
        {"radius 0 is no limit", 40, 1, 0, 0,
         {"a Enter 0 (110,140)", "a Down 0 (110,140)", "a DragStart None (150,140)", "a Move 0 (150,140)",
          "a Click 0 (150,140)", "a Up 0 (150,140)"}},
        {"tap count 2", 0, 2, 25, 0,
         {"a Enter 0 taps 2 (110,140)", "a Down 0 taps 2 (110,140)", "a DoubleClick 0 taps 2 (110,140)",
          "a Up 0 taps 2 (110,140)"}},
        {"control moved 1 px", 0, 1, 25, 1,
         {"a Enter 0 (110,140)", "a Down 0 (110,140)", "a Click 0 (110,140)", "a Up 0 (110,140)"}},
        {"control moved 2 px", 0, 1, 25, 2, {"a Enter 0 (110,140)", "a Down 0 (110,140)", "a Up 0 (110,140)"}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        m_Touch = managed::New<TouchInputManager>(m_Manager);
        m_Manager->set_TouchClickRadius(c.radius);
        const Vector2 down = At(a, {10, 10});
        const Vector2 end(down.x + c.travel, down.y);
        Frame({Touch(0, kBegan, down, c.taps)});
        if (c.controlMove != 0)
        {
            a->set_RelativePosition(Vector3(100 + c.controlMove, 50, 0));
            Settle();
        }
        if (c.travel != 0)
            Frame({Touch(0, kMoved, end, c.taps)});
        Frame({Touch(0, kEnded, end, c.taps)});
        EXPECT_EQ(Log(), c.expected);
        a->set_RelativePosition(Vector3(100, 50, 0));
        Settle();
    }
}

// A finger that goes down over no control is ignored to its end, wherever it goes; its id is free again then.
TEST_F(TouchInput, FingerDownOverNothingIsIgnoredUntilItEnds)
{
    for (TouchPhase end : {kEnded, kCanceled})
    {
        SCOPED_TRACE(end == kEnded ? "ended" : "cancelled");
        Frame({Touch(3, kBegan, nowhere)});
        EXPECT_FALSE(dfInputManager::ControlUnderMouse);
        Frame({Touch(3, kMoved, At(a, {10, 10}))});
        EXPECT_EQ(dfInputManager::ControlUnderMouse.Get(), a.Get()) << "the pick is written for an ignored finger too";
        Frame({Touch(3, kStill, At(a, {10, 10}))});
        Frame({Touch(3, end, At(a, {10, 10}))});
        EXPECT_EQ(Log(), Lines{});
        EXPECT_EQ(m_Touch->ignoredFingers->GetCount(), 0);
        Frame({Touch(3, kBegan, At(a, {10, 10}))});
        Frame({Touch(3, kEnded, At(a, {10, 10}))});
        EXPECT_EQ(Log(), (Lines{"a Enter 3 (110,140)", "a Down 3 (110,140)", "a Click 3 (110,140)", "a Up 3 (110,140)"}));
    }
}

// Down on a, up over b: a keeps the captured finger (moves, not a leave; no hover while it rests off a) and gets
// the up without a click; b gets nothing.
TEST_F(TouchInput, DownOnOneControlAndUpOverAnotherGivesNoClick)
{
    Frame({Touch(0, kBegan, At(a, {10, 10}))});
    Frame({Touch(0, kMoved, At(b, {10, 10}))});
    Frame({Touch(0, kStill, At(b, {10, 10}))});
    Frame({Touch(0, kEnded, At(b, {10, 10}))});
    EXPECT_EQ(Log(), (Lines{"a Enter 0 (110,140)", "a Down 0 (110,140)", "a DragStart None (210,140)",
                            "a Move 0 (210,140)", "a Up 0 (210,140)"}));
    ASSERT_EQ(m_Touch->trackers->GetCount(), 1) << "b never had a finger";
}

// A finger first seen moving was never down: it enters, hovers, moves, leaves a and enters b the next frame, and
// its end raises nothing.
TEST_F(TouchInput, AFingerThatWasNotDownHereHoversAndLeaves)
{
    Frame({Touch(5, kMoved, At(a, {10, 10}))});
    Frame({Touch(5, kStill, At(a, {10, 10}))});
    Frame({Touch(5, kMoved, At(a, {20, 10}))});
    Frame({Touch(5, kMoved, At(b, {10, 10}))});
    Frame({Touch(5, kMoved, At(b, {20, 10}))});
    Frame({Touch(5, kEnded, At(b, {20, 10}))});
    EXPECT_EQ(Log(), (Lines{"a Enter 5 (110,140)", "a Hover 5 (110,140)", "a Move 5 (120,140)", "a Leave 5 (210,140)",
                            "b Enter 5 (220,140)"}));
}

// Two fingers on a: multi-touch once per finger per frame, multi-touch-end when one lifts. Only the captured first
// finger's end gives the up (and the click).
TEST_F(TouchInput, MultiTouchInBothLiftOrders)
{
    struct Case
    {
        const char* what;
        std::vector<dfTouchInfo> lift, last;
        Lines expected;
    };
    const Vector2 one = At(a, {10, 10}), two = At(a, {40, 20}), twoMoved = At(a, {45, 20});
    const Lines common = {"a Enter 0 (110,140)", "a Down 0 (110,140)", "a Hover 0 (110,140)",
                          "a MultiTouch [0,1] (110,140)", "a MultiTouch [0,1] (110,140)",
                          "a MultiTouch [0,1] (110,140)"};
    const Case cases[] = {
        {"second lifted first",
         {Touch(0, kStill, one), Touch(1, kEnded, twoMoved)},
         {Touch(0, kEnded, one)},
         {"a MultiTouch [0,1] (110,140)", "a MultiTouchEnd", "a Click 0 (110,140)", "a Up 0 (110,140)"}},
        {"first lifted first",
         {Touch(0, kEnded, one), Touch(1, kStill, twoMoved)},
         {Touch(1, kEnded, twoMoved)},
         {"a MultiTouchEnd", "a Hover 1 (145,130)"}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        m_Touch = managed::New<TouchInputManager>(m_Manager);
        Frame({Touch(0, kBegan, one)});
        Frame({Touch(0, kStill, one), Touch(1, kBegan, two)});
        Frame({Touch(0, kStill, one), Touch(1, kMoved, twoMoved)});
        Frame(c.lift);
        Frame(c.last);
        Lines expected = common;
        expected.insert(expected.end(), c.expected.begin(), c.expected.end());
        EXPECT_EQ(Log(), expected);
        EXPECT_EQ(m_Touch->trackers->GetItem(0)->get_TouchCount(), 0);
    }
}

// The multi-touch list holds each tracked finger as the source has it now; a finger the source no longer lists
// keeps the record of the frame the tracker took it in.
TEST_F(TouchInput, MultiTouchListsTheSourcesRecordsOrTheStoredOne)
{
    std::vector<Ref<dfTouchEventArgs>> seen;
    a->MultiTouch.Add(dfTouchEventHandler::FromCallable(
        [&seen](Ref<dfControl>, Ref<dfTouchEventArgs> args) { seen.push_back(args); }));
    Frame({Touch(0, kBegan, At(a, {10, 10}))});
    Frame({Touch(1, kBegan, At(a, {40, 20}))});  // finger 0 missing from the source this frame
    Frame({Touch(0, kMoved, At(a, {20, 10})), Touch(1, kStill, At(a, {40, 20}))});
    ASSERT_EQ(seen.size(), 3u);
    struct Row
    {
        size_t event;
        int32_t index;
        TouchPhase phase;
        Vector2 position;
    };
    const Row rows[] = {
        {0, 0, kBegan, At(a, {10, 10})},  // stored
        {0, 1, kBegan, At(a, {40, 20})},
        {1, 0, kMoved, At(a, {20, 10})},  // the source's current
        {1, 1, kStill, At(a, {40, 20})},
        {2, 0, kMoved, At(a, {20, 10})},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE("event " + std::to_string(row.event) + " touch " + std::to_string(row.index));
        Ref<dfTouchEventArgs::TouchList> touches = seen[row.event]->Touches;
        ASSERT_EQ(touches->GetCount(), 2);
        EXPECT_TRUE(seen[row.event]->get_IsMultiTouch());
        const VelmoEngine::Touch touch = touches->GetItem(row.index);
        EXPECT_EQ(touch.m_FingerId, row.index);
        EXPECT_EQ(touch.m_Phase, row.phase);
        EXPECT_EQ(touch.m_Position.x, row.position.x);
        EXPECT_EQ(touch.m_Position.y, row.position.y);
    }
}

// An accepted drag start carries its data to the drop; no enter, over or leave is raised over touch. The end
// depends on where the finger lifts and whether the target takes the drop.
TEST_F(TouchInput, DragEndsByWhereTheFingerLifts)
{
    Ref<managed::String> data = managed::String::FromUtf8("payload");
    AcceptDrags(a, data);
    bool acceptDrop = false;
    std::vector<managed::Object*> dropped;
    b->DragDrop.Add(dfDragEventHandler::FromCallable([&](Ref<dfControl>, Ref<dfDragEventArgs> args) {
        dropped.push_back(args->Data.Get());
        if (acceptDrop)
        {
            args->State = dfDragDropState::Dropped;
            args->Use();
        }
    }));
    struct Case
    {
        const char* what;
        Vector2 end;
        TouchPhase phase;
        bool accept;
        Lines expected;
    };
    const Vector2 overA = At(a, {30, 10}), overB = At(b, {10, 10});
    const Case cases[] = {
        {"on the source", overA, kEnded, true, {"a DragEnd CancelledNoTarget (130,140)"}},
        {"on nothing", nowhere, kEnded, true, {"a DragEnd CancelledNoTarget (50,20)"}},
        {"on a taker", overB, kEnded, true, {"b DragDrop Dragging (210,140)", "a DragEnd Dropped on b (210,140)"}},
        {"on a refuser", overB, kEnded, false, {"b DragDrop Dragging (210,140)", "a DragEnd Cancelled on b (210,140)"}},
        {"cancelled", overB, kCanceled, true, {"a DragEnd Cancelled (210,140)"}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        acceptDrop = c.accept;
        dropped.clear();
        Frame({Touch(0, kBegan, At(a, {10, 10}))});
        Frame({Touch(0, kMoved, At(a, {20, 10}))});
        Frame({Touch(0, kMoved, overB)});
        Frame({Touch(0, kStill, overB)});
        Frame({Touch(0, kMoved, c.end)});
        Frame({Touch(0, c.phase, c.end)});
        Lines expected = {"a Enter 0 (110,140)", "a Down 0 (110,140)", "a DragStart None (120,140)"};
        expected.insert(expected.end(), c.expected.begin(), c.expected.end());
        EXPECT_EQ(Log(), expected);
        for (managed::Object* carried : dropped)
            EXPECT_EQ(carried, data.Get());
        EXPECT_FALSE(m_Touch->trackers->GetItem(0)->get_IsDragging());
        EXPECT_EQ(m_Touch->trackers->GetItem(0)->get_TouchCount(), 0);
    }
}

// A drag start that is not both Dragging and used is refused: no more drag starts while the finger stays; once the
// last finger lifts the next touch is offered one again.
TEST_F(TouchInput, RefusedDragStartHoldsUntilTheLastFingerLifts)
{
    struct Case
    {
        const char* what;
        bool setDragging, use;
    };
    const Case cases[] = {{"ignored", false, false}, {"Dragging, not used", true, false}, {"used, not Dragging", false, true}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        Ref<dfDragEventHandler> handler =
            dfDragEventHandler::FromCallable([c](Ref<dfControl>, Ref<dfDragEventArgs> args) {
                if (c.setDragging)
                    args->State = dfDragDropState::Dragging;
                if (c.use)
                    args->Use();
            });
        a->DragStart.Add(handler);
        m_Touch = managed::New<TouchInputManager>(m_Manager);
        Frame({Touch(0, kBegan, At(a, {10, 10}))});
        Frame({Touch(0, kMoved, At(a, {20, 10}))});
        EXPECT_EQ(m_Touch->trackers->GetItem(0)->dragState, dfDragDropState::Denied);
        Frame({Touch(0, kMoved, At(a, {30, 10}))});
        Frame({Touch(0, kEnded, At(a, {30, 10}))});
        EXPECT_EQ(m_Touch->trackers->GetItem(0)->dragState, dfDragDropState::None);
        Frame({Touch(1, kBegan, At(a, {10, 10}))});
        Frame({Touch(1, kMoved, At(a, {15, 10}))});
        Frame({Touch(1, kCanceled, At(a, {15, 10}))});
        EXPECT_EQ(Log(), (Lines{"a Enter 0 (110,140)", "a Down 0 (110,140)", "a DragStart None (120,140)",
                                "a Move 0 (120,140)", "a Move 0 (130,140)", "a Click 0 (130,140)", "a Up 0 (130,140)",
                                "a Enter 1 (110,140)", "a Down 1 (110,140)", "a DragStart None (115,140)",
                                "a Move 1 (115,140)", "a Move 1 (115,140)"}));
        a->DragStart.Remove(handler);
    }
}

// A cancelled single finger gives no click and no up: a move while still over the control, else a leave.
TEST_F(TouchInput, CancelledFingerMovesOrLeavesWithoutUp)
{
    struct Case
    {
        const char* what;
        Vector2 at;
        Lines last;
    };
    const Case cases[] = {
        {"over the control", At(a, {10, 10}), {"a Move 0 (110,140)"}},
        {"over another", At(b, {10, 10}), {"a Leave 0 (210,140)"}},
        {"over nothing", nowhere, {"a Leave 0 (50,20)"}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        Frame({Touch(0, kBegan, At(a, {10, 10}))});
        Frame({Touch(0, kCanceled, c.at)});
        Lines expected = {"a Enter 0 (110,140)", "a Down 0 (110,140)"};
        expected.insert(expected.end(), c.last.begin(), c.last.end());
        EXPECT_EQ(Log(), expected);
        EXPECT_EQ(m_Touch->trackers->GetItem(0)->get_TouchCount(), 0);
    }
}

// Each notification gets an argument object of its own (the fixture's TearDown checks that none is seen twice): a
// handler marking the enter used does not stop the down. The touch arguments present the finger as the left button.
TEST_F(TouchInput, EachNotificationHasItsOwnTouchArguments)
{
    guikittest::FakeInput::State().deltaTime = 0.02f;
    a->MouseEnter.Add(dfMouseEventHandler::FromCallable([](Ref<dfControl>, Ref<dfMouseEventArgs> args) { args->Use(); }));
    Ref<dfTouchEventArgs> move;
    a->MouseMove.Add(dfMouseEventHandler::FromCallable(
        [&move](Ref<dfControl>, Ref<dfMouseEventArgs> args) { move = managed::As<dfTouchEventArgs>(args); }));
    a->DragStart.Add(dfDragEventHandler::FromCallable([](Ref<dfControl>, Ref<dfDragEventArgs> args) { args->Use(); }));
    const Vector2 moved = At(a, {14, 8});
    Frame({Touch(0, kBegan, At(a, {10, 10}))});
    Frame({Touch(0, kMoved, moved, 1, {4, 2}, 0.04f)});
    EXPECT_EQ(Log(), (Lines{"a Enter 0 (110,140)", "a Down 0 (110,140)", "a DragStart None (114,142)",
                            "a Move 0 (114,142)"}));
    ASSERT_TRUE(move);
    EXPECT_EQ(move->Source.Get(), a.Get());
    EXPECT_FALSE(move->Used);
    EXPECT_EQ(move->Buttons, dfMouseButtons::Left);
    EXPECT_EQ(move->Clicks, 1);
    EXPECT_EQ(move->Touch.m_Phase, kMoved);
    EXPECT_EQ(move->Touch.m_RawPosition.x, moved.x);
    EXPECT_EQ(move->Touches->GetCount(), 1);
    EXPECT_FLOAT_EQ(move->MoveDelta.x, 2.0f);  // delta x frame time / touch time
    EXPECT_FLOAT_EQ(move->MoveDelta.y, 1.0f);
    const VelmoEngine::Ray ray = m_Camera->ScreenPointToRay(Vector3(moved.x, moved.y, 0));
    EXPECT_EQ(move->Ray.origin.x, ray.origin.x);
    EXPECT_EQ(move->Ray.direction.y, ray.direction.y);
}

} // namespace touchinputtests
