// The pan, resize and rotate gestures: one pointer and the fingers of the multi-touch message.
#include "GuiKit/Tests/GestureTestSupport.h"

#include "GuiKit/Controls/dfControlMath.h"

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace gesturetwofingertests {

using namespace gesturetest;
using namespace GuiKit;
using namespace GuiKit::ControlMath;
using VelmoEngine::Touch;
using VelmoEngine::TouchPhase;

// Feeds hand-made touches to the pan, resize and rotate gestures and checks the deltas and states
// they announce. Each multi-touch message describes the movement since the one before, so
// consecutive calls in a test have to chain: one call's end is the next one's start. The first
// message with two fingers arms a gesture, later ones add up until its threshold is reached, and
// MultiTouchEnd closes it. The angle calculation is also tested by itself, without a gesture.
constexpr float kPi = 3.14159265f;
// The time delta of a resting simulated finger: the smallest positive float, a denormal.
const float kRestingTimeDelta = std::numeric_limits<float>::denorm_min();

// Adds builders for single fingers and for pairs to the fixture. They keep no state, so continuity
// between messages is up to the caller.
class TwoFingerGestures : public GestureTest
{
protected:
    // The base creates the control and clears the notes, so it has to run first. The frames are
    // stepped because Moved copies the current frame's delta time, which must be above zero by
    // then.
    void SetUp() override
    {
        GestureTest::SetUp();
        Step(2);
    }

    // A finger that moved from `from` to `to` over this frame (its time delta is the frame's).
    static Touch Moved(int32_t finger, Vector2 from, Vector2 to)
    {
        // The position is where the finger ended and the delta is to - from, so position minus
        // delta gives back where it started.
        return MakeTouch(finger, to, to - from, VelmoEngine::Time::get_deltaTime(), TouchPhase::Moved);
    }
    // The delta is zero but the time delta is not. Dividing an ordinary frame time by a value this
    // small overflows a float to infinity, and infinity times the zero delta is NaN, so this
    // finger exposes any such scaling.
    static Touch Resting(int32_t finger, Vector2 at) { return MakeTouch(finger, at, {}, kRestingTimeDelta, TouchPhase::Stationary); }
    // Angles are in degrees from the x axis towards the y axis: 90 degrees at radius 50 about
    // (100, 100) is (100, 150).
    static Vector2 OnCircle(Vector2 center, float radius, float degrees)
    {
        const float r = degrees * kPi / 180.0f;
        return center + Vector2(radius * std::cos(r), radius * std::sin(r));
    }
    // Two fingers opposite each other about center, the line between them turned from one angle to another.
    static std::vector<Touch> Turned(Vector2 center, float radius, float from, float to)
    {
        // The fingers stay 180 degrees apart at the same radius, so neither their centre nor their
        // distance changes, apart from rounding. Only the direction of the line between them does.
        return {Moved(0, OnCircle(center, radius, from), OnCircle(center, radius, to)),
                Moved(1, OnCircle(center, radius, from + 180.0f), OnCircle(center, radius, to + 180.0f))};
    }
};

// The threshold is inclusive: 24 px leave the pan Possible and 25 px begin it. The start carries
// everything since the press, (0, 25) and not the last 1 px step, while a move carries only its
// own step.
TEST_F(TwoFingerGestures, AOnePointerPanBeginsAt25PixelsWithTheWholeMovementThenReportsSteps)
{
    Ref<dfPanGesture> pan = AddGesture<dfPanGesture>();
    Listen(pan->PanGestureStart, "PanGestureStart");
    Listen(pan->PanGestureMove, "PanGestureMove");
    Listen(pan->PanGestureEnd, "PanGestureEnd");
    Step();
    const Vector2 at(10, 10);
    Down(at);
    Move(at + Vector2(0, 24));
    EXPECT_TRUE(s_Notes.empty());
    EXPECT_EQ(pan->get_State(), dfGestureState::Possible);
    Move(at + Vector2(0, 25));
    Move(at + Vector2(5, 25));
    Up(at + Vector2(5, 25));
    struct Want
    {
        std::string what;
        dfGestureState state;
        Vector2 delta;
    };
    // The release repeats the last position, and the end reports a zero delta instead of the last
    // step.
    const std::vector<Want> want = {
        {"event:PanGestureStart", dfGestureState::Began, {0, 25}},
        {"OnPanGestureStart", dfGestureState::Began, {0, 25}},
        {"event:PanGestureMove", dfGestureState::Active, {5, 0}},
        {"OnPanGestureMove", dfGestureState::Active, {5, 0}},
        {"event:PanGestureEnd", dfGestureState::Ended, {0, 0}},
        {"OnPanGestureEnd", dfGestureState::Ended, {0, 0}},
    };
    ASSERT_EQ(s_Notes.size(), want.size());
    for (size_t i = 0; i < want.size(); ++i)
    {
        EXPECT_EQ(s_Notes[i].what, want[i].what);
        EXPECT_EQ(s_Notes[i].state, want[i].state) << want[i].what;
        // The positions are whole pixels, which floats add and subtract exactly, so no tolerance
        // is needed.
        EXPECT_TRUE(SameBits(s_Notes[i].delta, want[i].delta)) << want[i].what;
    }
    // Released before it began: cancelled, nothing announced.
    s_Notes.clear();
    // The pan is still Ended from the first part, and this press has to arm it again before the
    // release can cancel it.
    Down(at);
    Up(at);
    EXPECT_EQ(pan->get_State(), dfGestureState::Cancelled);
    EXPECT_TRUE(s_Notes.empty());
}

// A pan changes from one pointer to two without the pointer being released. The first pan is
// closed at once, and the second must cover the threshold again, measured on the point midway
// between the fingers.
TEST_F(TwoFingerGestures, ASecondFingerEndsAOnePointerPanAndTheFingersCentrePansAgain)
{
    Ref<dfPanGesture> pan = AddGesture<dfPanGesture>();
    Step();
    const Vector2 a(10, 10);
    Down(a);
    Move(a + Vector2(30, 0));
    EXPECT_EQ(What(), std::vector<std::string>{"OnPanGestureStart"});
    s_Notes.clear();
    const Vector2 b(40, 40);
    // The second finger lands: the pan ends and starts over from the centre (25, 25).
    MultiTouch({Resting(0, a), MakeTouch(1, b, {}, VelmoEngine::Time::get_deltaTime(), TouchPhase::Began)});
    // An ASSERT, because the next check reads s_Notes[0].
    ASSERT_EQ(What(), std::vector<std::string>{"OnPanGestureEnd"});
    EXPECT_TRUE(SameBits(s_Notes[0].delta, Vector2(0, 0)));
    // The end was announced and the gesture armed again within the same message.
    EXPECT_EQ(pan->get_State(), dfGestureState::Possible);
    s_Notes.clear();
    // The centre moves 24 pixels: nothing; 26 more: the two-finger pan starts with the whole movement.
    MultiTouch({Moved(0, a, a + Vector2(24, 0)), Moved(1, b, b + Vector2(24, 0))});
    EXPECT_TRUE(s_Notes.empty());
    // The centre has now gone from (25, 25) by way of (49, 25) to (51, 25). That is 26 px, past
    // the threshold of 25, and the start reports all of it and not the last 2 px.
    MultiTouch({Moved(0, a + Vector2(24, 0), a + Vector2(26, 0)), Moved(1, b + Vector2(24, 0), b + Vector2(26, 0))});
    // Both fingers rise by 4 px and so does the centre, which gives the move its delta of (0, 4).
    MultiTouch({Moved(0, a + Vector2(26, 0), a + Vector2(26, 4)), Moved(1, b + Vector2(26, 0), b + Vector2(26, 4))});
    MultiTouchEnd();
    EXPECT_EQ(What(), (std::vector<std::string>{"OnPanGestureStart", "OnPanGestureMove", "OnPanGestureEnd"}));
    ASSERT_EQ(s_Notes.size(), 3u);
    EXPECT_TRUE(SameBits(s_Notes[0].delta, Vector2(26, 0)));
    EXPECT_TRUE(SameBits(s_Notes[1].delta, Vector2(0, 4)));
    EXPECT_TRUE(SameBits(s_Notes[2].delta, Vector2(0, 0)));
    // The flag must be down again after the fingers lift.
    EXPECT_FALSE(pan->multiTouchMode);
}

// Calls the static calculation directly. It behaves as the mean of what the two fingers
// contribute: 6 and 6 degrees give 6, while 8 and 0 give 4. Fewer than two fingers, or no list at
// all, give 0.
TEST_F(TwoFingerGestures, AngleDeltaTable)
{
    const Vector2 c(100, 100);
    // The second finger's starting point, (150, 100), for the row in which both fingers move
    // alike. The line between them keeps its direction there, so the angle is 0.
    const Vector2 far = OnCircle(c, 50, 0);
    struct Case
    {
        const char* name;
        std::vector<Touch> touches;
        float angle;
    };
    const std::vector<Case> cases = {
        {"one finger", {Moved(0, c, c + Vector2(5, 0))}, 0.0f},
        {"fingers moving in parallel", {Moved(0, c, c + Vector2(3, 4)), Moved(1, far, far + Vector2(3, 4))}, 0.0f},
        {"both turning 6 degrees", Turned(c, 50, 0, 6), 6.0f},
        {"both turning -6 degrees", Turned(c, 50, 90, 84), -6.0f},
        // A resting finger halves the turn of the line between them.
        {"one turning 8 degrees about a resting one", {Moved(0, OnCircle(c, 50, 0), OnCircle(c, 50, 8)), Resting(1, c)}, 4.0f},
        {"a resting first finger", {Resting(0, c), Moved(1, OnCircle(c, 50, 0), OnCircle(c, 50, 8))}, 4.0f},
        // A device finger resting since it began has time delta 0.
        {"one turning about a finger of time delta 0",
         {Moved(0, OnCircle(c, 50, 0), OnCircle(c, 50, 8)), MakeTouch(1, c, {}, 0.0f, TouchPhase::Stationary)}, 4.0f},
    };
    // The points come from float sines and cosines, so the angles are compared within a thousandth
    // of a degree.
    for (const Case& k : cases)
        EXPECT_NEAR(dfRotateGesture::GetAngleDelta(Touches(k.touches)), k.angle, 1e-3) << k.name;
    EXPECT_EQ(dfRotateGesture::GetAngleDelta(nullptr), 0.0f);
    // From the x axis to the y axis is +90, the same sense in which OnCircle counts its degrees.
    EXPECT_NEAR(dfRotateGesture::SignedAngle(Vector2(1, 0), Vector2(0, 1)), 90.0f, 1e-4);
}

// Turns add up until they reach the threshold of 10 degrees: 4 and 8 announce nothing, 12 starts
// the rotation and is reported whole. After that each update reports its own turn only.
TEST_F(TwoFingerGestures, ARotationStartsAt10DegreesDropsJumpsAndEndsWithTheFingers)
{
    Ref<dfRotateGesture> rotate = AddGesture<dfRotateGesture>();
    Listen(rotate->RotateGestureStart, "RotateGestureStart");
    Listen(rotate->RotateGestureUpdate, "RotateGestureUpdate");
    Listen(rotate->RotateGestureEnd, "RotateGestureEnd");
    Step();
    const Vector2 c(100, 100);
    MultiTouch(Turned(c, 50, 0, 0));  // arms it
    EXPECT_EQ(rotate->get_State(), dfGestureState::Possible);
    MultiTouch(Turned(c, 50, 0, 4));
    MultiTouch(Turned(c, 50, 4, 8));
    EXPECT_TRUE(s_Notes.empty());
    MultiTouch(Turned(c, 50, 8, 12));
    MultiTouch(Turned(c, 50, 12, 17));
    MultiTouch(Turned(c, 50, 17, 47));  // a 30-degree jump is dropped
    // Reported as 3 degrees, not 33: the dropped jump is not carried over into the next update.
    MultiTouch(Turned(c, 50, 47, 50));
    MultiTouchEnd();
    struct Want
    {
        std::string what;
        dfGestureState state;
        float angle;
    };
    // There is no entry for the 30-degree message, so an update sent for it would already fail the
    // size check.
    const std::vector<Want> want = {
        {"event:RotateGestureStart", dfGestureState::Began, 12},
        {"OnRotateGestureStart", dfGestureState::Began, 12},
        {"event:RotateGestureUpdate", dfGestureState::Active, 5},
        {"OnRotateGestureUpdate", dfGestureState::Active, 5},
        {"event:RotateGestureUpdate", dfGestureState::Active, 3},
        {"OnRotateGestureUpdate", dfGestureState::Active, 3},
        {"event:RotateGestureEnd", dfGestureState::Ended, 0},
        {"OnRotateGestureEnd", dfGestureState::Ended, 0},
    };
    ASSERT_EQ(s_Notes.size(), want.size());
    for (size_t i = 0; i < want.size(); ++i)
    {
        EXPECT_EQ(s_Notes[i].what, want[i].what);
        EXPECT_EQ(s_Notes[i].state, want[i].state) << want[i].what;
        EXPECT_NEAR(s_Notes[i].angleDelta, want[i].angle, 1e-3) << want[i].what;
    }
    // Started at the fingers' centre.
    EXPECT_LT(Vector2::Distance(rotate->get_StartPosition(), c), 1e-3f);
}

TEST_F(TwoFingerGestures, OneFingerTurningAboutARestingOneRotates)
{
    // The resting finger is Stationary with delta (0, 0) over 1.401298e-45 s: it has not moved, so the turn is the
    // moving finger's, halved.
    ASSERT_GT(VelmoEngine::Time::get_deltaTime(), 0.0f);
    // The decimal literal rounds to the smallest positive float, so this ties the constant to the
    // value such a finger reports.
    ASSERT_EQ(kRestingTimeDelta, 1.401298e-45f);
    Ref<dfRotateGesture> rotate = AddGesture<dfRotateGesture>();
    // Both gestures sit on the same control and hear the same touches, so one run shows that the
    // rotation starts and the resize does not.
    Ref<dfResizeGesture> resize = AddGesture<dfResizeGesture>();
    Step();
    const Vector2 pivot(100, 100);
    // Finger 0 circles the resting finger at a radius of 60, so their distance stays 60 whatever
    // the angle.
    auto step = [&](float from, float to) {
        MultiTouch({Moved(0, OnCircle(pivot, 60, from), OnCircle(pivot, 60, to)), Resting(1, pivot)});
    };
    step(0, 0);
    step(0, 8);
    // Two turns of 8 degrees count 4 each, 8 in total, which is still below 10. The third brings
    // the sum to 12 and starts the rotation.
    step(8, 16);
    EXPECT_TRUE(s_Notes.empty());
    EXPECT_EQ(rotate->get_State(), dfGestureState::Possible);
    step(16, 24);
    ASSERT_EQ(What(), std::vector<std::string>{"OnRotateGestureStart"});
    EXPECT_NEAR(s_Notes[0].angleDelta, 12.0f, 1e-3);
    // Turning about the resting finger keeps the distance: no resize.
    EXPECT_EQ(resize->get_State(), dfGestureState::Possible);
}

// The gesture begins with a size delta of 0 and reports growth from the next message on. How it
// closes depends on whether an update was sent: Ended with one, Cancelled without.
TEST_F(TwoFingerGestures, FingersMovingApartResizeAndAResizeThatNeverUpdatedIsCancelled)
{
    Ref<dfResizeGesture> resize = AddGesture<dfResizeGesture>();
    Ref<dfRotateGesture> rotate = AddGesture<dfRotateGesture>();
    Listen(resize->ResizeGestureStart, "ResizeGestureStart");
    Listen(resize->ResizeGestureUpdate, "ResizeGestureUpdate");
    Listen(resize->ResizeGestureEnd, "ResizeGestureEnd");
    Step();
    const Vector2 a(100, 100);
    const Vector2 b(140, 100);
    // Each finger moves outwards by to - from, so the distance, 40 px at first, grows by twice
    // that.
    auto apart = [&](float from, float to) {
        MultiTouch({Moved(0, a - Vector2(from, 0), a - Vector2(to, 0)), Moved(1, b + Vector2(from, 0), b + Vector2(to, 0))});
    };
    apart(0, 0);  // arms it
    EXPECT_EQ(resize->get_State(), dfGestureState::Possible);
    apart(0, 5);
    // Each finger moves 10 px, so the update reports 20. The 10 px gained in the call before
    // started the resize but appear in no delta.
    apart(5, 15);
    MultiTouchEnd();
    struct Want
    {
        std::string what;
        dfGestureState state;
        float size;
    };
    const std::vector<Want> want = {
        {"event:ResizeGestureStart", dfGestureState::Began, 0},
        {"OnResizeGestureStart", dfGestureState::Began, 0},
        {"event:ResizeGestureUpdate", dfGestureState::Active, 20},
        {"OnResizeGestureUpdate", dfGestureState::Active, 20},
        {"event:ResizeGestureEnd", dfGestureState::Ended, 0},
        {"OnResizeGestureEnd", dfGestureState::Ended, 0},
    };
    ASSERT_EQ(s_Notes.size(), want.size());
    for (size_t i = 0; i < want.size(); ++i)
    {
        EXPECT_EQ(s_Notes[i].what, want[i].what);
        EXPECT_EQ(s_Notes[i].state, want[i].state) << want[i].what;
        EXPECT_NEAR(s_Notes[i].sizeDelta, want[i].size, 1e-4) << want[i].what;
    }
    // Fingers moving straight apart never turn.
    EXPECT_EQ(rotate->get_State(), dfGestureState::Cancelled);

    s_Notes.clear();
    // The fingers start again at their first positions. The touches carry their own deltas, so the
    // jump back from the earlier spread is not seen as movement.
    apart(0, 0);
    apart(0, 5);
    MultiTouchEnd();
    // Ended is armed again by the next message; it begins and the fingers lift before any update.
    const std::vector<std::string> cancelled = {"event:ResizeGestureStart", "OnResizeGestureStart",
                                                "event:ResizeGestureEnd", "OnResizeGestureEnd"};
    ASSERT_EQ(What(), cancelled);
    // Notes 2 and 3 are the end's event and message. The end is announced even for a cancelled
    // resize, because its start was.
    EXPECT_EQ(s_Notes[2].state, dfGestureState::Cancelled);
    EXPECT_EQ(s_Notes[3].state, dfGestureState::Cancelled);
}

} // namespace gesturetwofingertests
