// The gesture base and the tap, double-tap, flick and hold gestures, driven through their control's messages.
#include "GuiKit/Tests/GestureTestSupport.h"

#include "GuiKit/Controls/dfControlMath.h"
#include "GuiKit/KitTexts.h"

#include <functional>
#include <string>
#include <vector>

namespace gesturesinglepointertests {

using namespace gesturetest;
using namespace GuiKit;
using namespace GuiKit::ControlMath;

// Presses, moves, hovers and releases on the fixture's control and compares what the tap,
// double-tap, flick and hold gestures announce, as collected in s_Notes, with what is wanted. The
// table tests run one gesture through all their rows, so s_Notes is cleared per row and each row
// starts from the state the row before it left behind. Time passes only where a test calls
// AdvanceTime or Step, which lets the rows sit on either side of a limit. Where a test also
// listens to the event, the event's note must come before the message's.
class SinglePointerGestures : public GestureTest
{
};

// Pins the message texts against the names of the recorder's methods, because a mismatch would
// otherwise show up only as notes missing from other tests.
TEST_F(SinglePointerGestures, EachMessageHasItsNameAndLength)
{
    struct Case
    {
        std::string_view text;
        size_t length;
    };
    // The rows follow the order of the GESTURE_RECORDER_METHOD lines, since each of those appends
    // its name to RecorderMessages() in that order. A message added there needs its row at the
    // same place here.
    const std::vector<Case> cases = {
        {KitTexts::kOnTapGesture, 12}, {KitTexts::kOnDoubleTapGesture, 18}, {KitTexts::kOnFlickGesture, 14},
        {KitTexts::kOnHoldGestureStart, 18}, {KitTexts::kOnHoldGestureEnd, 16}, {KitTexts::kOnPanGestureStart, 17},
        {KitTexts::kOnPanGestureMove, 16}, {KitTexts::kOnPanGestureEnd, 15}, {KitTexts::kOnResizeGestureStart, 20},
        {KitTexts::kOnResizeGestureUpdate, 21}, {KitTexts::kOnResizeGestureEnd, 18},
        {KitTexts::kOnRotateGestureStart, 20}, {KitTexts::kOnRotateGestureUpdate, 21},
        {KitTexts::kOnRotateGestureEnd, 18}};
    // The recorder answers each text by a method of that name, so a message sent under another text is never noted.
    ASSERT_EQ(RecorderMessages().size(), cases.size());
    // The size check before the loop is an ASSERT, so a missing row ends the test there and
    // RecorderMessages()[i] stays in range.
    for (size_t i = 0; i < cases.size(); ++i)
    {
        EXPECT_EQ(std::string(cases[i].text), RecorderMessages()[i]);
        EXPECT_EQ(cases[i].text.size(), cases[i].length) << cases[i].text;
    }
}

// The gesture is never handed its control: it has to find it on the game object they share. No
// frame is stepped first, so the lookup must work before any update has run.
TEST_F(SinglePointerGestures, TheControlIsFoundOnTheGameObjectAndKept)
{
    Ref<dfTapGesture> tap = AddGesture<dfTapGesture>();
    EXPECT_EQ(tap->get_State(), dfGestureState::None);
    EXPECT_EQ(tap->get_Control(), m_Control);
    // Read after get_Control(), so this shows that the field holds the control once it has been
    // asked for, not that it was filled earlier.
    EXPECT_EQ(tap->control, m_Control);
}

// The rows bracket the two limits of a tap: 0.2 s passes and 0.3 s does not, 20 px passes and 30
// px does not. Too long a press ends as Failed, while too much movement or a second finger ends as
// None.
TEST_F(SinglePointerGestures, TapTable)
{
    using Steps = std::function<void(SinglePointerGestures&)>;
    const Vector2 at(10.0f, 10.0f);
    struct Case
    {
        const char* name;
        Steps between;  // after the press, before the release
        bool tapped;
        dfGestureState after;
    };
    const std::vector<Case> cases = {
        {"released at once", [](SinglePointerGestures&) {}, true, dfGestureState::Ended},
        {"released after 0.2 s", [](SinglePointerGestures&) { AdvanceTime(0.2); }, true, dfGestureState::Ended},
        {"held 0.3 s", [](SinglePointerGestures&) { AdvanceTime(0.3); }, false, dfGestureState::Failed},
        {"moved 20 px", [at](SinglePointerGestures& t) { t.Move(at + Vector2(20, 0)); }, true,
         dfGestureState::Ended},
        {"moved 30 px", [at](SinglePointerGestures& t) { t.Move(at + Vector2(0, 30)); }, false, dfGestureState::None},
        {"a second finger", [at](SinglePointerGestures& t) { t.SecondFinger(at); },
         false, dfGestureState::None},
    };
    Ref<dfTapGesture> tap = AddGesture<dfTapGesture>();
    Listen(tap->TapGesture, "TapGesture");
    Step();
    for (const Case& c : cases)
    {
        s_Notes.clear();
        Down(at);
        // Checked in every row because the gesture arrives here as Ended, Failed or None from the
        // row before, and a new press must make it Possible from each of them.
        EXPECT_EQ(tap->get_State(), dfGestureState::Possible) << c.name;
        c.between(*this);
        Up(at);
        const std::vector<std::string> want =
            c.tapped ? Announced("TapGesture", "OnTapGesture") : std::vector<std::string>{};
        EXPECT_EQ(What(), want) << c.name;
        // Both notes must already carry Ended, so the state has to be set before the event is
        // raised. For a row without a tap the loop has nothing to visit.
        for (const Note& note : s_Notes)
            EXPECT_EQ(note.state, dfGestureState::Ended) << c.name;
        EXPECT_EQ(tap->get_State(), c.after) << c.name;
    }
}

// The press and release are raised on the child, with the child as their source, while the gesture
// sits on the parent's game object. Nothing listens to the event here, so the message is the only
// note.
TEST_F(SinglePointerGestures, ATapOnAChildReachesTheParentsGesture)
{
    Ref<dfControl> child = AddControl<dfControl>(m_Control, "child");
    Ref<dfTapGesture> tap = AddGesture<dfTapGesture>();
    Step();
    child->OnMouseDown(managed::New<dfMouseEventArgs>(child, dfMouseButtons::Left, 1, VelmoEngine::Ray(), Vector2(3, 4), 0.0f));
    child->OnMouseUp(managed::New<dfMouseEventArgs>(child, dfMouseButtons::Left, 1, VelmoEngine::Ray(), Vector2(3, 4), 0.0f));
    EXPECT_EQ(What(), std::vector<std::string>{"OnTapGesture"});
    // The x of the position given to the child's events, (3, 4), arrives unchanged.
    EXPECT_EQ(tap->get_CurrentPosition().x, 3.0f);
}

// A double tap needs both presses close in time and place: 0.4 s and 30 px are accepted together,
// 0.6 s alone or 40 px alone is refused. A refused second press counts as a first tap, so the
// state is Possible again.
TEST_F(SinglePointerGestures, DoubleTapTable)
{
    const Vector2 first(10.0f, 10.0f);
    struct Case
    {
        const char* name;
        double gap;
        Vector2 second;
        bool leaveBetween;
        bool recognised;
    };
    const std::vector<Case> cases = {
        {"0.4 s and 30 px apart", 0.4, first + Vector2(30, 0), false, true},
        {"0.6 s apart", 0.6, first, false, false},
        {"40 px apart", 0.1, first + Vector2(0, 40), false, false},
        {"the pointer left between", 0.1, first, true, false},
    };
    Ref<dfDoubleTapGesture> doubleTap = AddGesture<dfDoubleTapGesture>();
    Listen(doubleTap->DoubleTapGesture, "DoubleTapGesture");
    Step();
    for (const Case& c : cases)
    {
        // A refused row leaves the gesture Possible with a fresh first tap. Without this reset the
        // next row's first press, which follows with no time between, could pair with it: the 0.6
        // s row ends at (10, 10), exactly where the next one begins.
        doubleTap->set_State(dfGestureState::None);
        s_Notes.clear();
        Down(first);
        Up(first);
        // The gap of 0.1 s and the unchanged position would make a double tap, so only the leave
        // can be what prevents it.
        if (c.leaveBetween)
            Leave(first);
        AdvanceTime(c.gap);
        Down(c.second);
        // Recognised at the press, before any release.
        const std::vector<std::string> want =
            c.recognised ? Announced("DoubleTapGesture", "OnDoubleTapGesture") : std::vector<std::string>{};
        EXPECT_EQ(What(), want) << c.name;
        // The announcements carry Began, yet the state is Ended by the time the press returns: the
        // gesture begins and ends within the one OnMouseDown.
        for (const Note& note : s_Notes)
            EXPECT_EQ(note.state, dfGestureState::Began) << c.name;
        EXPECT_EQ(doubleTap->get_State(), c.recognised ? dfGestureState::Ended : dfGestureState::Possible) << c.name;
        Up(c.second);
        if (c.recognised)
        {
            // A third press is a first tap again.
            s_Notes.clear();
            // Soon enough and at the same point as the second press, so a gesture that still
            // remembered that press would announce another double tap here.
            AdvanceTime(0.1);
            Down(c.second);
            EXPECT_TRUE(s_Notes.empty()) << c.name;
            EXPECT_EQ(doubleTap->get_State(), dfGestureState::Possible) << c.name;
            // The start has moved from (10, 10) to the second point, (40, 10), which shows that
            // the third press opened a new sequence.
            EXPECT_EQ(doubleTap->get_StartPosition().x, c.second.x) << c.name;
            Up(c.second);
        }
    }
}

TEST_F(SinglePointerGestures, FlickTable)
{
    const Vector2 rest(10.0f, 10.0f);
    struct Case
    {
        const char* name;
        bool hovers;  // a resting finger raises a hover message every frame; the mouse only after 0.35 s
        double step;  // seconds between the swipe's three 10-pixel steps and the release
        bool flicked;
    };
    const std::vector<Case> cases = {
        {"touch, quick swipe", true, 0.05, true},
        {"touch, slow swipe", true, 0.1, false},
        {"mouse, quick swipe", false, 0.05, false},
    };
    Ref<dfFlickGesture> flick = AddGesture<dfFlickGesture>();
    Listen(flick->FlickGesture, "FlickGesture");
    Step();
    for (const Case& c : cases)
    {
        s_Notes.clear();
        Down(rest);
        // Six waits of 0.05 s make a rest of 0.3 s, which stays below the 0.35 s after which a
        // mouse would hover.
        for (int i = 0; i < 6; ++i)
        {
            AdvanceTime(0.05);
            if (c.hovers)
                Hover(rest);
        }
        // Taken after the last hover and before the swipe's first wait, so the difference at the
        // release is the swipe alone, 0.2 s in the quick row.
        const float restEnded = VelmoEngine::Time::get_realtimeSinceStartup();
        for (int i = 1; i <= 3; ++i)
        {
            AdvanceTime(c.step);
            Move(rest + Vector2(10.0f * i, 0));
        }
        AdvanceTime(c.step);
        Up(rest + Vector2(30, 0));
        const std::vector<std::string> want =
            c.flicked ? Announced("FlickGesture", "OnFlickGesture") : std::vector<std::string>{};
        EXPECT_EQ(What(), want) << c.name;
        EXPECT_EQ(flick->get_State(), c.flicked ? dfGestureState::Ended : dfGestureState::Failed) << c.name;
        if (c.flicked)
        {
            // Measured from the resting point and the end of the rest.
            EXPECT_EQ(flick->get_StartPosition().x, rest.x);
            EXPECT_NEAR(flick->get_DeltaTime(), VelmoEngine::Time::get_realtimeSinceStartup() - restEnded, 1e-4);
        }
    }
}

// A release at the point of the press leaves the gesture Possible instead of failing it. A second
// finger resets it to None, and the release that follows must not revive it.
TEST_F(SinglePointerGestures, AFlickReleasedWithoutMovementOrAfterASecondFingerChangesNothing)
{
    Ref<dfFlickGesture> flick = AddGesture<dfFlickGesture>();
    Step();
    Down(Vector2(5, 5));
    Up(Vector2(5, 5));
    EXPECT_EQ(flick->get_State(), dfGestureState::Possible);
    Down(Vector2(5, 5));
    Move(Vector2(20, 5));
    SecondFinger(Vector2(20, 5));
    EXPECT_EQ(flick->get_State(), dfGestureState::None);
    // This is 35 px from the press with no time passed, farther and faster than the swipe that
    // FlickTable accepts, so the second finger is what stops it.
    Up(Vector2(40, 5));
    // s_Notes is not cleared in between, so this covers both presses.
    EXPECT_TRUE(s_Notes.empty());
}

// Each row first brings the hold to recognition, then ends it in its own way. Every ending is
// announced, but only the release reports Ended; movement and a second finger report Cancelled.
TEST_F(SinglePointerGestures, HoldTable)
{
    using Steps = std::function<void(SinglePointerGestures&)>;
    const Vector2 at(10.0f, 10.0f);
    struct Case
    {
        const char* name;
        Steps after;  // after the hold was recognised
        dfGestureState ended;  // the state HoldGestureEnd reports
        dfGestureState final;
    };
    const std::vector<Case> cases = {
        {"moved 30 px", [at](SinglePointerGestures& t) { t.Move(at + Vector2(30, 0)); }, dfGestureState::Cancelled,
         dfGestureState::Cancelled},
        {"released", [at](SinglePointerGestures& t) { t.Up(at); }, dfGestureState::Ended, dfGestureState::None},
        {"a second finger", [at](SinglePointerGestures& t) { t.SecondFinger(at); },
         dfGestureState::Cancelled, dfGestureState::Cancelled},
    };
    Ref<dfHoldGesture> hold = AddGesture<dfHoldGesture>();
    Listen(hold->HoldGestureStart, "HoldGestureStart");
    Listen(hold->HoldGestureEnd, "HoldGestureEnd");
    Step();
    for (const Case& c : cases)
    {
        s_Notes.clear();
        Down(at);
        // Frames at 0 to 0.70 s after the press: still possible; a 20-pixel wobble does not matter.
        Step(15);
        Move(at + Vector2(20, 0));
        EXPECT_TRUE(s_Notes.empty()) << c.name;
        EXPECT_EQ(hold->get_HoldLength(), 0.0f) << c.name;
        // The frame at 0.75 s.
        Step();
        // No input was sent since the wobble, so the hold is recognised by the frame update and
        // not by a mouse message.
        EXPECT_EQ(What(), Announced("HoldGestureStart", "OnHoldGestureStart")) << c.name;
        for (const Note& note : s_Notes)
            EXPECT_EQ(note.state, dfGestureState::Began) << c.name;
        // The length counts from the press, not from the recognition. Sixteen frames of 0.05 s
        // have passed, 0.8 s in all, although the last of them ran at 0.75 s.
        EXPECT_NEAR(hold->get_HoldLength(), 0.8, 1e-4) << c.name;
        s_Notes.clear();
        c.after(*this);
        // No frame is stepped after the input, so the end must be announced from within the input
        // call itself.
        EXPECT_EQ(What(), Announced("HoldGestureEnd", "OnHoldGestureEnd")) << c.name;
        for (const Note& note : s_Notes)
            EXPECT_EQ(note.state, c.ended) << c.name;
        EXPECT_EQ(hold->get_State(), c.final) << c.name;
        EXPECT_EQ(hold->get_HoldLength(), 0.0f) << c.name;
        // Takes a cancelled hold back to None for the next row. In the "released" row it is a
        // second release, which must leave None as it is.
        Up(at);
        EXPECT_EQ(hold->get_State(), dfGestureState::None) << c.name;
    }
}

// The 30 px that cancel a recognised hold make an unrecognised one fail, and with no start
// announced there is no end to announce either.
TEST_F(SinglePointerGestures, AHoldMovedAwayBeforeItIsRecognisedFails)
{
    Ref<dfHoldGesture> hold = AddGesture<dfHoldGesture>();
    Step();
    Down(Vector2(10, 10));
    Move(Vector2(10, 40));
    EXPECT_EQ(hold->get_State(), dfGestureState::Failed);
    // Twenty frames are 1 s, well past the 0.75 s at which a hold is recognised, and the pointer
    // is still down. Failed must therefore last until a new press.
    Step(20);
    EXPECT_TRUE(s_Notes.empty());
    EXPECT_EQ(hold->get_HoldLength(), 0.0f);
}

} // namespace gesturesinglepointertests
