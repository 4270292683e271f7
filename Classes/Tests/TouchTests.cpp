// The touch table and the mouse emulated from it.
#include <cfloat>
#include "Classes/Tests/InputTestSupport.h"
#include "Platform/Apple/Device.h"
#include "Runtime/Core/Tests/LogCapture.h"

namespace
{
using inputtest::InputTest;
using inputtest::kScreenHeight;
using inputtest::kScreenWidth;

class TouchInputTest : public InputTest
{
};

// A tap that begins, moves and ends before the frame is read must not get lost. The phases are
// spread over two frames: Began first, with the movement gathered so far, then Ended.
TEST_F(TouchInputTest, TapWithinOneFrameReportsBeganThenEndedThenFreesTheSlot)
{
    apple::Touch& finger = Finger(100, 200);
    finger.timestamp = 1.0;
    Send({&finger});
    Move(finger, 110, 200, 1.1);
    finger.phase = apple::kTouchPhaseEnded;
    // The second list names the fingers still down after the event; here there are none.
    Send({&finger}, {});

    EndInputFrame();
    ASSERT_EQ(ReportedCount(), 1u);
    EXPECT_EQ(Reported(0).phase, kTouchBegan);
    // The move from 100 to 110 is 10 view points, which is 20 screen pixels.
    EXPECT_EQ(Reported(0).positionDelta, Vector2f(20, 0));

    EndInputFrame();
    ASSERT_EQ(ReportedCount(), 1u);
    const Touch ended = Reported(0);
    EXPECT_EQ(ended.phase, kTouchEnded);
    EXPECT_EQ(ended.positionDelta, Vector2f(0, 0));
    // The slot is already free although the ended touch can still be read in this frame.
    EXPECT_EQ(GetActiveTouchCount(), 0);

    Send({}, {});
    EndInputFrame();
    EXPECT_EQ(ReportedCount(), 0u);
    // The freed slot takes the next finger.
    apple::Touch& next = Finger(5, 5);
    Send({&next});
    EndInputFrame();
    // Finger ids are slot numbers, so getting 0 again shows that the slot was reused.
    EXPECT_EQ(Reported(0).fingerId, 0);
}

TEST_F(TouchInputTest, FingerHeldStillIsStationaryWithZeroDeltaAndItsTimeDeltaKept)
{
    apple::Touch& finger = Finger(100, 200);
    finger.timestamp = 2.0;
    Send({&finger});
    EndInputFrame();
    Move(finger, 100, 210, 2.25);
    Send({&finger});
    EndInputFrame();
    EXPECT_EQ(Reported(0).phase, kTouchMoved);
    EXPECT_FLOAT_EQ(Reported(0).timeDelta, 0.25f);

    // Two frames without events, so that the second one also proves the values stay put. The
    // position delta drops to zero, while the time delta keeps 2.25 - 2.0 = 0.25 from the last
    // move.
    for (int frame = 0; frame < 2; ++frame)
    {
        EndInputFrame();
        const Touch still = Reported(0);
        EXPECT_EQ(still.phase, kTouchStationary);
        EXPECT_EQ(still.positionDelta, Vector2f(0, 0));
        EXPECT_FLOAT_EQ(still.timeDelta, 0.25f);
    }
}

TEST_F(TouchInputTest, TwoMovesInOneFrameAddUpAndKeepTheirPhase)
{
    apple::Touch& began = Finger(0, 0);
    apple::Touch& held = Finger(100, 100);
    Send({&held});
    EndInputFrame();
    // One finger has been down for a frame and the other begins now, so the same two moves are
    // applied to a touch in each state.
    Send({&began}, {&began, &held});
    // Both fingers go 10 and then 20 points further, 30 in total, which makes 60 pixels. Keeping
    // only the last move would give 40.
    for (float x : {10.0f, 30.0f})
    {
        Move(began, x, 0, 0);
        Move(held, 100 + x, 100, 0);
        Send({&began, &held});
    }
    EndInputFrame();
    ASSERT_EQ(ReportedCount(), 2u);
    // Slot order: the held finger came first.
    EXPECT_EQ(Reported(0).phase, kTouchMoved);
    EXPECT_EQ(Reported(0).positionDelta, Vector2f(60, 0));
    EXPECT_EQ(Reported(1).phase, kTouchBegan);
    EXPECT_EQ(Reported(1).positionDelta, Vector2f(60, 0));
    // The raw position stays in view points, so it is 30 where the delta says 60.
    EXPECT_EQ(Reported(1).rawPosition, Vector2f(30, 0));
}

// Mode 0 drops the touches of the banner, mode 1 measures them in the main view and mode 2 in the
// banner itself. The banner starts 100 points down, so its point (10, 10) is (10, 110) in the main
// view.
TEST_F(TouchInputTest, ViewModesIgnoreTouchesOrMeasureThemInTheMainView)
{
    apple::View banner(apple::MakeRect(0, 100, 320, 50));
    m_View->AddSubview(&banner);
    apple::Touch& touch = Finger(10, 10, &banner);

    struct Case
    {
        int mode;
        unsigned count;
        Vector2f pos;
        Vector2f raw;
    } cases[] = {
        {0, 0, {}, {}},
        {1, 1, {20, (1 - 110.0f / 480) * kScreenHeight}, {10, 110}},
        {2, 1, {20, (1 - 10.0f / 50) * kScreenHeight}, {10, 10}}, // its own view
    };
    for (const Case& c : cases)
    {
        // Clears the table so that the same touch can begin afresh in each case.
        InitTouchInput();
        touch.phase = apple::kTouchPhaseBegan;
        SetTouchViewMode(&banner, c.mode);
        Send({&touch});
        EndInputFrame();
        ASSERT_EQ(ReportedCount(), c.count) << "mode " << c.mode;
        if (c.count == 0)
            continue;
        EXPECT_EQ(Reported(0).position, c.pos) << "mode " << c.mode;
        EXPECT_EQ(Reported(0).rawPosition, c.raw) << "mode " << c.mode;
    }
    // The banner is a local object, so its registration must go before it does.
    RemoveTouchView(&banner);
}

// Both axes are scaled by the view's size and y is flipped: 120 of 480 points from the top is
// three quarters of the screen's height from the bottom.
TEST_F(TouchInputTest, ViewPointsMapToScreenPixelsWithTheOriginAtTheBottomLeft)
{
    const struct
    {
        Vector2f point, pixels;
    } cases[] = {
        {{0, 0}, {0, kScreenHeight}},
        {{320, 480}, {kScreenWidth, 0}},
        {{160, 120}, {kScreenWidth / 2, kScreenHeight * 3 / 4}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ViewPointToScreenPixels(c.point, *m_View), c.pixels) << c.point.x << ", " << c.point.y;
}

// A touch is stale when it holds a slot but is missing from the list of fingers still down. Having
// no update is not enough.
TEST_F(TouchInputTest, StaleTouchIsCancelledWithAnError)
{
    apple::Touch& updated = Finger(10, 10);
    apple::Touch& quiet = Finger(20, 20);
    apple::Touch& other = Finger(30, 30);
    Send({&updated, &quiet});
    EndInputFrame();
    Move(updated, 12, 10, 0);
    // The quiet finger sends nothing here but is still listed as down, so it keeps its slot.
    Send({&updated}, {&updated, &quiet});

    LogCapture capture;
    // Now neither earlier finger is listed, so both are cancelled and only the new one stays
    // active.
    Send({&other}, {&other});
    EXPECT_TRUE(capture.Contains("Stale touch detected!")) << capture.Console();
    EXPECT_EQ(GetActiveTouchCount(), 1);
    EndInputFrame();
    // The finger updated in this frame shows its cancel; the quiet one just
    // stops being reported.
    ASSERT_EQ(ReportedCount(), 2u);
    EXPECT_EQ(Reported(0).phase, kTouchCancelled);
    EXPECT_EQ(Reported(0).fingerId, 0);
    EXPECT_EQ(Reported(1).phase, kTouchBegan);
    // The new finger gets id 2 and not one of the two slots whose touches were cancelled in this
    // same frame.
    EXPECT_EQ(Reported(1).fingerId, 2);
}

// There are 16 slots. A finger beyond them is left out without a log line, and may take a slot
// later with whatever event it sends next.
TEST_F(TouchInputTest, SeventeenthFingerWaitsForAFreeSlotSilently)
{
    std::vector<apple::Touch*> fingers;
    for (int i = 0; i < 17; ++i)
        fingers.push_back(&Finger(float(i), 0));
    LogCapture capture;
    Send(fingers);
    EndInputFrame();
    EXPECT_EQ(ReportedCount(), 16u);
    EXPECT_EQ(capture.Count(), 0u);

    fingers[3]->phase = apple::kTouchPhaseEnded;
    Send({fingers[3]}, fingers);
    EndInputFrame();
    // The list of fingers still down must leave out the lifted one and keep the waiting one, or
    // the stale check would interfere.
    std::vector<apple::Touch*> down(fingers);
    down.erase(down.begin() + 3);
    Move(*fingers[16], 50, 0, 0);
    Send({fingers[16]}, down);
    EndInputFrame();
    Touch late;
    ASSERT_TRUE(GetInputManager().GetTouch(3, late));
    EXPECT_EQ(late.fingerId, 3);
    EXPECT_EQ(late.rawPosition, Vector2f(50, 0));
    // The late finger enters with a move, so its first report here is Moved and no Began is made
    // up for it.
    EXPECT_EQ(late.phase, kTouchMoved);
    EXPECT_EQ(ReportedCount(), 16u);
}

TEST_F(TouchInputTest, GetTouchAtTheCountFailsAndLeavesTheRecord)
{
    apple::Touch& finger = Finger(1, 2);
    Send({&finger});
    EndInputFrame();
    Touch out;
    // A marker value: it must survive the failed call, since index equal to the count is already
    // out of range.
    out.fingerId = 77;
    EXPECT_FALSE(GetInputManager().GetTouch(ReportedCount(), out));
    EXPECT_EQ(out.fingerId, 77);
}

TEST_F(TouchInputTest, ShutdownFreesEverySlotAndEndsOrientationNotifications)
{
    apple::Touch& finger = Finger(1, 2);
    Send({&finger});
    EndInputFrame();
    // Switched on first, so that the check after the shutdown has something to prove.
    apple::Device::Current().BeginGeneratingOrientationNotifications();
    ShutdownTouchInput();
    EXPECT_FALSE(apple::Device::Current().IsGeneratingOrientationNotifications());
    EXPECT_EQ(GetActiveTouchCount(), 0);
    EXPECT_EQ(ReportedCount(), 0u);
    EXPECT_EQ(GetInputFrameNumber(), 2u); // the frame number stays
}

class TouchToMouseTest : public InputTest
{
protected:
    // Copies the matching events in the order they were posted, so a test can count one kind
    // without depending on the others.
    static std::vector<InputEvent> OfType(int type)
    {
        std::vector<InputEvent> found;
        for (const InputEvent& event : Events())
            if (event.type == type)
                found.push_back(event);
        return found;
    }
};

// Follows one finger through press, rest and lift. Key state, mouse position and posted events are
// checked together, as they are all derived from the same touch.
TEST_F(TouchToMouseTest, OneFingerIsButtonZeroAndLiftingPostsTwoMouseUps)
{
    apple::Touch& finger = Finger(160, 120);
    finger.tapCount = 2;
    Send({&finger});
    NextFrame();
    const Vector2f pixels(kScreenWidth / 2, kScreenHeight * 3 / 4);
    EXPECT_TRUE(GetInputManager().GetKey(kMouseButton0KeyCode));
    EXPECT_FALSE(GetInputManager().GetKey(kMouseButton0KeyCode + 1));
    EXPECT_EQ(GetInputManager().GetMousePosition(), pixels);
    ASSERT_EQ(OfType(InputEvent::kMouseDown).size(), 1u);
    const InputEvent down = OfType(InputEvent::kMouseDown)[0];
    EXPECT_EQ(down.button, 0);
    // Events measure y from the top while GetMousePosition measures it from the bottom, hence the
    // subtraction.
    EXPECT_EQ(down.mousePosition, Vector2f(pixels.x, kScreenHeight - pixels.y));
    EXPECT_EQ(down.clickCount, 2);
    EXPECT_EQ(down.pressure, 1.0f);
    // The first frame of a touch moves the mouse without a button held before.
    EXPECT_EQ(OfType(InputEvent::kMouseMove).size(), 1u);

    NextFrame();
    // A resting finger posts nothing, neither a repeated press nor a drag without movement.
    EXPECT_TRUE(Events().empty());

    finger.phase = apple::kTouchPhaseEnded;
    Send({&finger}, {});
    NextFrame();
    EXPECT_FALSE(GetInputManager().GetKey(kMouseButton0KeyCode));
    const std::vector<InputEvent> events = Events();
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].type, InputEvent::kMouseUp);
    EXPECT_EQ(events[0].mousePosition, Vector2f(pixels.x, kScreenHeight - pixels.y));
    EXPECT_EQ(events[0].clickCount, 1);
    EXPECT_EQ(events[1].type, InputEvent::kMouseUp);
    // The second release lies far off the screen, unlike the first, which is at the finger's last
    // position.
    EXPECT_EQ(events[1].mousePosition, Vector2f(3.4028235e38f, 3.4028235e38f));
}

TEST_F(TouchToMouseTest, HeldFingersDragWithTheHighestHeldButton)
{
    apple::Touch& first = Finger(100, 100);
    apple::Touch& second = Finger(200, 100);
    Send({&first});
    NextFrame();
    Move(first, 110, 100, 0);
    Send({&first});
    NextFrame();
    ASSERT_EQ(OfType(InputEvent::kMouseDrag).size(), 1u);
    EXPECT_EQ(OfType(InputEvent::kMouseDrag)[0].button, 0);
    // 10 points of movement are 20 pixels.
    EXPECT_EQ(OfType(InputEvent::kMouseDrag)[0].delta, Vector2f(20, 0));

    // The mouse follows the average of the fingers, so the second one landing moves it from x 110
    // to (110 + 200) / 2 = 155 points though the first finger is still.
    Send({&second}, {&first, &second});
    NextFrame();
    EXPECT_TRUE(GetInputManager().GetKey(kMouseButton0KeyCode + 1));
    ASSERT_EQ(OfType(InputEvent::kMouseDown).size(), 1u);
    EXPECT_EQ(OfType(InputEvent::kMouseDown)[0].button, 1);
    // The second finger was not held before: the average's move drags button 0.
    ASSERT_EQ(OfType(InputEvent::kMouseDrag).size(), 1u);
    EXPECT_EQ(OfType(InputEvent::kMouseDrag)[0].button, 0);
    Move(first, 120, 100, 0);
    Move(second, 210, 100, 0);
    Send({&first, &second});
    NextFrame();
    ASSERT_EQ(OfType(InputEvent::kMouseDrag).size(), 1u);
    // Both buttons were held in the frame before, so the one drag now carries the higher of them.
    EXPECT_EQ(OfType(InputEvent::kMouseDrag)[0].button, 1);
}

TEST_F(TouchToMouseTest, WithoutSimulationKeysStayButEventsArePosted)
{
    GetInputManager().SetSimulateMouseWithTouches(false);
    apple::Touch& finger = Finger(100, 100);
    Send({&finger});
    NextFrame();
    EXPECT_FALSE(GetInputManager().GetKey(kMouseButton0KeyCode));
    EXPECT_EQ(OfType(InputEvent::kMouseDown).size(), 1u);
    // The position is still updated with simulation off; only the button key is held back.
    EXPECT_EQ(GetInputManager().GetMousePosition(), Vector2f(200, kScreenHeight - 200));
}
} // namespace
