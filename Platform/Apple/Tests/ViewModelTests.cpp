/*
 * Exercises a small model of screens, views, touches, rotation and the on-screen keyboard, without
 * a real display. Screens, the keyboard and the status bar are global, so the fixture resets them
 * around each test. The tests change the model through its public calls and compare the results
 * with recorded callbacks or geometry worked out by hand. Views are locals passed by address, and
 * the keyboard finds its input through the first responder.
 */
#include <gtest/gtest.h>
#include <vector>
#include "Platform/Apple/Keyboard.h"
#include "Platform/Apple/Screen.h"
#include "Platform/Apple/View.h"
#include "Platform/Apple/ViewController.h"

using namespace apple;

class ViewModel : public testing::Test
{
protected:
    void SetUp() override
    {
        Screen::ResetForTests();
        Keyboard::ResetForTests();
        // Assigning a default object also puts back the interface orientation, which the keyboard
        // frame depends on.
        StatusBar::Get() = StatusBar();
    }
    // The same reset runs again afterwards, because observers added in a test refer to its local
    // variables.
    void TearDown() override { SetUp(); }
};

TEST_F(ViewModel, ScreensConnectAndDisconnectWithObserversTold)
{
    ASSERT_TRUE(Screen::ConfigureMainScreen(320, 480, 2));
    EXPECT_FALSE(Screen::ConfigureMainScreen(0, 480, 2));
    // The size is given in points and the mode in pixels: 320 x 480 at scale 2 is 640 x 960. The
    // refused call with width 0 must leave this unchanged.
    EXPECT_EQ(Screen::MainScreen()->GetCurrentMode().size, (Size{640, 960}));
    EXPECT_EQ(Screen::MainScreen()->GetBounds().size, (Size{320, 480}));

    std::vector<std::pair<Screen*, bool>> told;
    Screen::AddObserver([&](Screen* screen, bool connected) {
        // Still listed while the disconnect is told.
        const auto& all = Screen::Screens();
        told.push_back({screen, connected});
        EXPECT_EQ(std::count(all.begin(), all.end(), screen), connected ? 1 : 0);
    });
    // The refused size must not be announced either, since the observer's total at the end is two.
    EXPECT_EQ(Screen::Connect(-1, 10), nullptr);
    Screen* external = Screen::Connect(1280, 720);
    ASSERT_NE(external, nullptr);
    EXPECT_EQ(Screen::Screens().size(), 2u);
    EXPECT_EQ(Screen::LastExternalScreen(), external);
    EXPECT_EQ(external->GetBounds().size, (Size{1280, 720}));
    // The main screen cannot be disconnected, and neither can a screen that has already gone, as
    // the third call shows.
    EXPECT_FALSE(Screen::Disconnect(Screen::MainScreen()));
    EXPECT_TRUE(Screen::Disconnect(external));
    EXPECT_FALSE(Screen::Disconnect(external));
    EXPECT_EQ(Screen::Screens().size(), 1u);
    ASSERT_EQ(told.size(), 2u);
    EXPECT_TRUE(told[0].second);
    EXPECT_FALSE(told[1].second);
}

TEST_F(ViewModel, QuarterTurnSwapsBoundsAndConvertsPointsThroughTheTransform)
{
    Window window(MakeRect(0, 0, 320, 480));
    View root(MakeRect(0, 0, 320, 480));
    window.AddSubview(&root);
    EXPECT_EQ(root.GetWindow(), &window);

    // Rotate the root view a quarter turn, bounds swapped about its centre.
    root.SetTransform(MakeRotation(float(M_PI / 2)));
    root.SetBounds(MakeRect(0, 0, 480, 320));
    EXPECT_EQ(root.GetFrame().size, (Size{480, 320}));
    // The root's top left is the window's top right.
    const Point corner = root.ConvertPoint(Point{0, 0}, &window);
    EXPECT_NEAR(corner.x, 320, 1e-3);
    EXPECT_NEAR(corner.y, 0, 1e-3);
    // The way back has to undo the rotation, so it tests the inverse transform. Sine and cosine
    // are rounded, hence the tolerances.
    const Point back = window.ConvertPoint(corner, &root);
    EXPECT_NEAR(back.x, 0, 1e-3);
    EXPECT_NEAR(back.y, 0, 1e-3);

    View child(MakeRect(10, 20, 5, 5));
    root.AddSubview(&child);
    root.BringSubviewToFront(&child);
    child.RemoveFromSuperview();
    EXPECT_TRUE(root.GetSubviews().empty());
}

TEST_F(ViewModel, AffineInverseUndoesTheTransform)
{
    // Combines rotation, unequal scaling and translation, so an inverse that handles just one of
    // them would fail.
    AffineTransform t = Concat(MakeRotation(0.3f), AffineTransform{2, 0, 0, 3, 5, -7});
    const AffineTransform identity = Concat(t, Invert(t));
    EXPECT_NEAR(identity.a, 1, 1e-5);
    EXPECT_NEAR(identity.b, 0, 1e-5);
    EXPECT_NEAR(identity.d, 1, 1e-5);
    EXPECT_NEAR(identity.tx, 0, 1e-4);
    EXPECT_NEAR(identity.ty, 0, 1e-4);
    // A rectangle without area is ignored. Counting its origin would stretch the union to (0, 0,
    // 4, 6).
    EXPECT_EQ(RectUnion(MakeRect(0, 0, 0, 0), MakeRect(1, 2, 3, 4)), MakeRect(1, 2, 3, 4));
    // The right edge is max(2, 1 + 3) = 4 and the bottom edge max(2, 1 + 4) = 5.
    EXPECT_EQ(RectUnion(MakeRect(0, 0, 2, 2), MakeRect(1, 1, 3, 4)), MakeRect(0, 0, 4, 5));
}

namespace
{
struct RecordingView : View
{
    RecordingView() : View(MakeRect(0, 0, 320, 480)) {}
    struct Call
    {
        char kind;
        TouchPhase phase;
        size_t all;
    };
    std::vector<Call> calls;
    void Record(char kind, const TouchSet& touches, const TouchEvent& event)
    {
        // Adds one entry per touch. The phase is copied at once, because the touch object changes
        // as the gesture goes on.
        for (Touch* t : touches)
            calls.push_back({kind, t->phase, event.allTouches.size()});
    }
    void TouchesBegan(const TouchSet& t, const TouchEvent& e) override { Record('b', t, e); }
    void TouchesMoved(const TouchSet& t, const TouchEvent& e) override { Record('m', t, e); }
    void TouchesEnded(const TouchSet& t, const TouchEvent& e) override { Record('e', t, e); }
    void TouchesCancelled(const TouchSet& t, const TouchEvent& e) override { Record('c', t, e); }
};
} // namespace

TEST_F(ViewModel, TouchSimulatorDeliversEachChangeWithEveryTouchDown)
{
    RecordingView view;
    TouchSimulator touches;
    ASSERT_TRUE(touches.Apply(&view, 1, kTouchPhaseBegan, Point{10, 10}, 1, 0.1));
    // Finger 1 is already down and finger 2 is not down yet, so this call and the next are
    // refused. Neither may reach the view, which the six expected calls confirm.
    EXPECT_FALSE(touches.Apply(&view, 1, kTouchPhaseBegan, Point{10, 10}, 1, 0.1));
    EXPECT_FALSE(touches.Apply(&view, 2, kTouchPhaseMoved, Point{10, 10}, 1, 0.1));
    ASSERT_TRUE(touches.Apply(&view, 2, kTouchPhaseBegan, Point{50, 60}, 1, 0.2));
    ASSERT_TRUE(touches.Apply(&view, 1, kTouchPhaseMoved, Point{15, 12}, 1, 0.3));
    ASSERT_TRUE(touches.Apply(&view, 2, kTouchPhaseStationary, Point{50, 60}, 1, 0.3));
    ASSERT_TRUE(touches.Apply(&view, 1, kTouchPhaseEnded, Point{15, 12}, 1, 0.4));
    ASSERT_TRUE(touches.Apply(&view, 2, kTouchPhaseCancelled, Point{50, 60}, 1, 0.4));
    EXPECT_EQ(touches.GetDownCount(), 0u);

    // A stationary touch arrives through the moved callback and keeps its own phase. The finger
    // being lifted still counts, so the end sees 2 touches and the cancel after it sees 1.
    const std::vector<std::tuple<char, TouchPhase, size_t>> expected = {
        {'b', kTouchPhaseBegan, 1}, {'b', kTouchPhaseBegan, 2}, {'m', kTouchPhaseMoved, 2},
        {'m', kTouchPhaseStationary, 2}, {'e', kTouchPhaseEnded, 2}, {'c', kTouchPhaseCancelled, 1}};
    // Must be fatal, since the loop indexes both lists by the same number.
    ASSERT_EQ(view.calls.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i)
    {
        EXPECT_EQ(view.calls[i].kind, std::get<0>(expected[i])) << i;
        EXPECT_EQ(view.calls[i].phase, std::get<1>(expected[i])) << i;
        EXPECT_EQ(view.calls[i].all, std::get<2>(expected[i])) << i;
    }
}

namespace
{
struct LandscapeController : ViewController
{
    std::vector<std::string> calls;
    // Allows the two landscape orientations alone, so portrait, where the controller starts, is
    // not in its own mask.
    unsigned SupportedInterfaceOrientations() const override { return InterfaceOrientationMask(3) | InterfaceOrientationMask(4); }
    void WillRotateToInterfaceOrientation(InterfaceOrientation o, double) override { calls.push_back("will " + std::to_string(o)); }
    void DidRotateFromInterfaceOrientation(InterfaceOrientation o) override { calls.push_back("did " + std::to_string(o)); }
};
} // namespace

TEST_F(ViewModel, ControllerRotatesOnlyToSupportedOrientations)
{
    LandscapeController controller;
    EXPECT_FALSE(controller.DeviceDidRotate(kInterfaceOrientationPortraitUpsideDown));
    EXPECT_TRUE(controller.DeviceDidRotate(kInterfaceOrientationLandscapeRight));
    // Turning to the orientation already shown reports false and makes no callbacks.
    EXPECT_FALSE(controller.DeviceDidRotate(kInterfaceOrientationLandscapeRight));
    EXPECT_EQ(controller.GetInterfaceOrientation(), kInterfaceOrientationLandscapeRight);
    // "will" carries the new orientation and "did" the old one: from 1 to 3. The refused turn left
    // no entry.
    EXPECT_EQ(controller.calls, (std::vector<std::string>{"will 3", "did 1"}));
}

TEST_F(ViewModel, KeyboardShowsUnderTheFirstResponderAndTellsObservers)
{
    std::vector<std::string> told;
    Rect lastFrame;
    Keyboard::AddObserver({[&](const Rect& f) { told.push_back("show"); lastFrame = f; },
                           [&](const Rect& f) { told.push_back("frame"); lastFrame = f; },
                           [&] { told.push_back("hide"); }});
    TextInput field(MakeRect(0, 0, 120, 30), false);
    TextInput view(MakeRect(0, 480, 480, 30), true);
    int returns = 0;
    field.shouldReturn = [&](TextInput*) { ++returns; return true; };

    // There is no first responder yet, so the text has nowhere to go.
    EXPECT_FALSE(Keyboard::TypeText("x"));
    ASSERT_TRUE(field.BecomeFirstResponder());
    EXPECT_TRUE(Keyboard::IsVisible());
    // The keyboard is 216 high and sits at the bottom of the 480 high screen, so it starts at 480
    // - 216 = 264.
    EXPECT_EQ(Keyboard::GetFrame(), MakeRect(0, 264, 320, 216));
    EXPECT_TRUE(Keyboard::TypeText("name"));
    EXPECT_EQ(field.text, "name");
    EXPECT_TRUE(Keyboard::PressReturn());
    EXPECT_EQ(returns, 1);

    // Another input takes over: the first hides first.
    ASSERT_TRUE(view.BecomeFirstResponder());
    EXPECT_FALSE(field.IsFirstResponder());
    Keyboard::PressReturn();
    // Created with true, this input takes return as a line break, while the first one passed it to
    // shouldReturn.
    EXPECT_EQ(view.text, "\n");

    // Dismissed by the platform: the frame leaves the screen, the responder stays.
    EXPECT_TRUE(Keyboard::Dismiss());
    EXPECT_FALSE(Keyboard::IsVisible());
    // The top edge is now at the screen's height, just below the visible area.
    EXPECT_EQ(lastFrame.origin.y, 480);
    EXPECT_EQ(Keyboard::GetFirstResponder(), &view);
    EXPECT_TRUE(view.ResignFirstResponder());
    // The first two entries come from the field, the next three from the handover to the second
    // input, and the last two from the dismissal and the resign together.
    EXPECT_EQ(told, (std::vector<std::string>{"show", "frame", "hide", "show", "frame", "frame", "hide"}));

}

TEST_F(ViewModel, KeyboardFrameLiesAlongTheInterfacesBottomInUprightScreenPoints)
{
    Rect lastFrame;
    // Observers may leave callbacks out; here just the frame change is followed.
    Keyboard::AddObserver({nullptr, [&](const Rect& f) { lastFrame = f; }, nullptr});
    TextInput field(MakeRect(0, 0, 120, 30), false);
    // The screen stays 320 x 480 while the keyboard moves to the edge that is the interface's
    // bottom. It is 216 deep in portrait and 162 in landscape. Dismissal pushes it out by its own
    // depth: landscape left starts at 320 - 162 = 158 and leaves to 320, landscape right goes from
    // 0 to -162.
    const struct
    {
        InterfaceOrientation orientation;
        Rect shown, dismissed;
    } cases[] = {
        {kInterfaceOrientationPortrait, MakeRect(0, 264, 320, 216), MakeRect(0, 480, 320, 216)},
        {kInterfaceOrientationPortraitUpsideDown, MakeRect(0, 0, 320, 216), MakeRect(0, -216, 320, 216)},
        {kInterfaceOrientationLandscapeRight, MakeRect(0, 0, 162, 480), MakeRect(-162, 0, 162, 480)},
        {kInterfaceOrientationLandscapeLeft, MakeRect(158, 0, 162, 480), MakeRect(320, 0, 162, 480)},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.orientation);
        // Set before the field becomes first responder, because the frame is checked as soon as
        // the keyboard shows.
        StatusBar::Get().orientation = c.orientation;
        ASSERT_TRUE(field.BecomeFirstResponder());
        EXPECT_EQ(Keyboard::GetFrame(), c.shown);
        EXPECT_EQ(lastFrame, c.shown);
        EXPECT_TRUE(Keyboard::Dismiss());
        EXPECT_EQ(lastFrame, c.dismissed);
        // Dismissal leaves the responder in place, so it is given up here and the next case shows
        // the keyboard afresh.
        EXPECT_TRUE(field.ResignFirstResponder());
    }
}
