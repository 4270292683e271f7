// The mouse-driven touch source frame by frame: a press's Began, Moved or Stationary and Ended frames, escape
// cancelling, "left alt" with the secondary button making and lifting a second finger while the first keeps its
// record that frame, and the second finger following mirrored or in parallel.
#include "GuiKit/Input/dfMouseTouchInputSource.h"
#include "GuiKit/Tests/TouchSourceTestSupport.h"

#include "Platform/Managed/Exception.h"

#include <gtest/gtest.h>

#include <limits>

namespace touchsourcemouse_tests {

using GuiKit::dfMouseTouchInputSource;
using managed::Ref;

constexpr int32_t kLeftAlt = 308;
constexpr int32_t kEscape = 27;
constexpr float kResting = -1.0f;  // the Stationary time delta, the smallest positive float

enum Action
{
    kNothing,
    kPress,
    kRelease,
    kEscapeDown,
    kAltPressSecond,  // "left alt" goes down with the secondary button
    kPressSecond,     // the secondary button alone, alt as it is
    kAltUp,
    kAltUpAndRelease,
};

struct FrameCase
{
    float x, y;  // the mouse
    Action action;
    const char* touches;
};

class TouchSourceMouse : public guikittest::TouchSourceTest
{
protected:
    void SetUp() override
    {
        TouchSourceTest::SetUp();
        m_Source = managed::New<dfMouseTouchInputSource>();
    }

    std::string Run(const FrameCase& frame)
    {
        MoveMouse(frame.x, frame.y);
        switch (frame.action)
        {
        case kNothing: break;
        case kPress: Press(0); break;
        case kRelease: Release(0); break;
        case kEscapeDown: KeyDown(kEscape); break;
        case kAltPressSecond:
            KeyDown(kLeftAlt);
            Press(1);
            break;
        case kPressSecond: Press(1); break;
        case kAltUp: KeyUp(kLeftAlt); break;
        case kAltUpAndRelease:
            KeyUp(kLeftAlt);
            Release(0);
            break;
        }
        std::string touches = Frame(*m_Source);
        Input().buttonsHeld.erase(1);
        Input().keysHeld.erase(kEscape);
        return touches;
    }

    void RunAll(const std::vector<FrameCase>& frames)
    {
        for (size_t i = 0; i < frames.size(); ++i)
            EXPECT_EQ(Run(frames[i]), frames[i].touches) << "frame " << i;
    }

    Ref<dfMouseTouchInputSource> m_Source;
};

// One press: a Began frame with a tap, the first move reporting no delta (the finger was still Began when it
// moved), resting, a move, one Ended frame at the last position, then nothing however the mouse moves. The time
// deltas: none at Began, the frame time for moves and the release, the smallest float while resting.
TEST_F(TouchSourceMouse, PressMovesRestsAndEnds)
{
    const struct
    {
        FrameCase frame;
        float timeDelta;
    } frames[] = {
        {{10, 20, kPress, "0 Began 10,20 d0,0 t1"}, 0.0f},
        {{15, 20, kNothing, "0 Moved 15,20 d0,0 t0"}, 0.05f},
        {{15, 20, kNothing, "0 Stationary 15,20 d0,0 t0"}, kResting},
        {{18, 24, kNothing, "0 Moved 18,24 d3,4 t0"}, 0.05f},
        {{30, 30, kRelease, "0 Ended 18,24 d3,4 t0"}, 0.05f},
        {{31, 31, kNothing, ""}, 0.0f},
        {{40, 40, kNothing, ""}, 0.0f},
    };
    for (size_t i = 0; i < std::size(frames); ++i)
    {
        EXPECT_EQ(Run(frames[i].frame), frames[i].frame.touches) << "frame " << i;
        if (m_Last.empty())
            continue;
        if (frames[i].timeDelta == kResting)
            EXPECT_EQ(m_Last[0].get_DeltaTime(), std::numeric_limits<float>::denorm_min()) << "frame " << i;
        else
            EXPECT_NEAR(m_Last[0].get_DeltaTime(), frames[i].timeDelta, 1e-4f) << "frame " << i;
    }
}

// Escape during a press reports Canceled for one frame (where the finger was); movement, escape and the release
// after it report nothing; the next press begins a new finger.
TEST_F(TouchSourceMouse, EscapeCancelsForOneFrame)
{
    RunAll({
        {5, 5, kPress, "0 Began 5,5 d0,0 t1"},
        {6, 5, kNothing, "0 Moved 6,5 d0,0 t0"},
        {8, 5, kEscapeDown, "0 Canceled 6,5 d0,0 t0"},
        {9, 5, kNothing, ""},
        {9, 6, kEscapeDown, ""},
        {9, 6, kRelease, ""},
        {1, 1, kPress, "0 Began 1,1 d0,0 t1"},
    });
}

// Alt with the secondary button puts finger 1 down where the mouse is, and again lifts it; alt going up lifts it
// too. In each such frame the first finger keeps its record as it was (neither its phase nor its position follows
// the mouse); the next frame it catches up. An ended second finger is reported once. The secondary button without
// alt makes no finger.
TEST_F(TouchSourceMouse, AltAndTheSecondButtonMakeASecondFinger)
{
    RunAll({
        {10, 10, kPress, "0 Began 10,10 d0,0 t1"},
        {12, 10, kNothing, "0 Moved 12,10 d0,0 t0"},
        {15, 14, kNothing, "0 Moved 15,14 d3,4 t0"},
        {30, 30, kAltPressSecond, "0 Moved 15,14 d3,4 t0; 1 Began 30,30 d0,0 t1"},
        {30, 30, kNothing, "0 Moved 30,30 d15,16 t0; 1 Stationary 30,30 d0,0 t0"},
        {32, 32, kPressSecond, "0 Moved 30,30 d15,16 t0; 1 Ended 30,30 d0,0 t0"},
        {32, 32, kNothing, "0 Moved 32,32 d2,2 t0"},
        {35, 35, kPressSecond, "0 Moved 32,32 d2,2 t0; 1 Began 35,35 d0,0 t1"},
        {36, 36, kAltUp, "0 Moved 32,32 d2,2 t0; 1 Ended 35,35 d0,0 t0"},
        {36, 36, kNothing, "0 Moved 36,36 d4,4 t0"},
        {36, 36, kPressSecond, "0 Stationary 36,36 d0,0 t0"},
        {36, 36, kRelease, "0 Ended 36,36 d0,0 t0"},
        {36, 36, kNothing, ""},
    });
    EXPECT_EQ(m_Source->get_TouchCount(), 0);
}

// The first finger is not updated in a frame that makes or ends the second, but it is not lost there either: an
// ended (or cancelled) first finger, reported the frame before, is not reported again, and a release of the primary
// button in that frame ends the finger in the next (else the dispatcher would see it rest, and the next press begin
// a finger it still tracks).
TEST_F(TouchSourceMouse, TheFirstFingerIsUntouchedInTheSecondFingersFrame)
{
    RunAll({
        {10, 10, kPress, "0 Began 10,10 d0,0 t1"},
        {10, 10, kRelease, "0 Ended 10,10 d0,0 t0"},
        {20, 20, kAltPressSecond, "1 Began 20,20 d0,0 t1"},
        {20, 20, kNothing, "1 Stationary 20,20 d0,0 t0"},
        {20, 20, kAltUp, "1 Ended 20,20 d0,0 t0"},
        {20, 20, kNothing, ""},
    });
    RunAll({
        {10, 10, kPress, "0 Began 10,10 d0,0 t1"},
        {8, 5, kEscapeDown, "0 Canceled 10,10 d0,0 t0"},
        {20, 20, kAltPressSecond, "1 Began 20,20 d0,0 t1"},
        {20, 20, kAltUp, "1 Ended 20,20 d0,0 t0"},
        {20, 20, kRelease, ""},
    });
    RunAll({
        {10, 10, kPress, "0 Began 10,10 d0,0 t1"},
        {20, 20, kAltPressSecond, "0 Began 10,10 d0,0 t1; 1 Began 20,20 d0,0 t1"},
        {20, 20, kAltUpAndRelease, "0 Began 10,10 d0,0 t1; 1 Ended 20,20 d0,0 t0"},
        {20, 20, kNothing, "0 Ended 10,10 d0,0 t0"},
        {20, 20, kNothing, ""},
        {5, 5, kPress, "0 Began 5,5 d0,0 t1"},
    });
}

// While both fingers are down a move of the first moves the second opposite to it (mirror) or along with it
// (parallel; mirror wins when both are set), with that move as its delta; with neither it rests.
TEST_F(TouchSourceMouse, MirrorAndParallelMoveTheSecondFinger)
{
    const struct
    {
        bool mirror, parallel;
        const char* moved;
        const char* rested;
    } cases[] = {
        {true, false, "0 Moved 15,7 d0,0 t0; 1 Moved 35,43 d-5,3 t0", "0 Stationary 15,7 d0,0 t0; 1 Stationary 35,43 d0,0 t0"},
        {false, true, "0 Moved 15,7 d0,0 t0; 1 Moved 45,37 d5,-3 t0", "0 Stationary 15,7 d0,0 t0; 1 Stationary 45,37 d0,0 t0"},
        {true, true, "0 Moved 15,7 d0,0 t0; 1 Moved 35,43 d-5,3 t0", "0 Stationary 15,7 d0,0 t0; 1 Stationary 35,43 d0,0 t0"},
        {false, false, "0 Moved 15,7 d0,0 t0; 1 Stationary 40,40 d0,0 t0", "0 Stationary 15,7 d0,0 t0; 1 Stationary 40,40 d0,0 t0"},
    };
    for (const auto& c : cases)
    {
        m_Source = managed::New<dfMouseTouchInputSource>();
        m_Source->set_MirrorTouches(c.mirror);
        m_Source->set_ParallelTouches(c.parallel);
        EXPECT_EQ(Run({10, 10, kPress, ""}), "0 Began 10,10 d0,0 t1");
        EXPECT_EQ(Run({40, 40, kAltPressSecond, ""}), "0 Began 10,10 d0,0 t1; 1 Began 40,40 d0,0 t1");
        EXPECT_EQ(Run({15, 7, kNothing, ""}), c.moved) << c.mirror << c.parallel;
        EXPECT_EQ(Run({15, 7, kNothing, ""}), c.rested) << c.mirror << c.parallel;
        KeyUp(kLeftAlt);
        Frame(*m_Source);
        Release(0);
        Frame(*m_Source);
        Frame(*m_Source);
        EXPECT_EQ(m_Source->get_TouchCount(), 0);
    }
}

// GetTouch reads a fresh list by index; past the fingers it raises the list's out-of-range error.
TEST_F(TouchSourceMouse, GetTouchByIndex)
{
    Run({10, 10, kPress, ""});
    Run({20, 20, kAltPressSecond, ""});
    EXPECT_EQ(guikittest::DescribeTouch(m_Source->GetTouch(0)), "0 Began 10,10 d0,0 t1");
    EXPECT_EQ(guikittest::DescribeTouch(m_Source->GetTouch(1)), "1 Began 20,20 d0,0 t1");
    try
    {
        m_Source->GetTouch(2);
        ADD_FAILURE() << "no error past the fingers";
    }
    catch (const managed::ThrownException& thrown)
    {
        EXPECT_EQ(thrown.GetException()->GetClass()->GetName(), "ArgumentOutOfRangeException");
    }
}

} // namespace touchsourcemouse_tests
