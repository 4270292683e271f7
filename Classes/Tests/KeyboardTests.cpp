// The on-screen keyboard over the platform's keyboard model: showing
// (deferred to the run loop), positioning above the keyboard, Done, Cancel,
// Return, the platform's dismissal, the hide-input request and a second
// request while one is open.
#include "Classes/Tests/ViewTestSupport.h"
#include "Runtime/Core/Tests/LogCapture.h"

namespace
{
// Each test starts with the game view shown and no request made by the fixture. Open runs a
// request and the run loop turn that shows it; tests that look at the state between those two
// steps call KeyboardShow themselves.
class KeyboardTest : public ViewTest
{
protected:
    void SetUp() override
    {
        ViewTest::SetUp();
        ShowGame();
    }
    // A script's request, then the run loop's turn that shows it.
    void Open(int type, bool multiline, const char* text = "name")
    {
        // After the type, the flags are autocorrection, multi-line, secure entry and alert
        // appearance. Open varies only the type, the multi-line flag and the text.
        KeyboardShow(type, true, multiline, false, false, text, "placeholder");
        apple::RunLoop::Main().RunOnce();
    }
    // Asks for the instance at each call instead of keeping a reference, because some tests
    // destroy the keyboard. Instance makes a new one when there is none, so this must not be used
    // where the absence of a keyboard is being tested.
    KeyboardDelegate& keyboard() { return KeyboardDelegate::Instance(); }
};

TEST_F(KeyboardTest, ShowIsDeferredAndPlacesTheFieldAboveTheKeyboard)
{
    // Autocorrection is off here, which the field shows as autocorrectionType 1; the two true
    // flags become secureTextEntry and keyboardAppearance 1.
    KeyboardShow(0, false, false, true, true, "abc", "your name");
    EXPECT_TRUE(KeyboardIsActive());
    EXPECT_EQ(apple::Keyboard::GetFirstResponder(), nullptr);  // not before the run loop's turn
    apple::RunLoop::Main().RunOnce();

    apple::TextInput& field = keyboard().GetTextField();
    EXPECT_TRUE(field.IsFirstResponder());
    EXPECT_EQ(field.text, "abc");
    EXPECT_EQ(field.placeholder, "your name");
    EXPECT_EQ(field.autocorrectionType, 1);
    EXPECT_EQ(field.keyboardAppearance, 1);
    EXPECT_TRUE(field.secureTextEntry);
    EXPECT_EQ(keyboard().GetToolbar().GetSuperview(), hierarchy->GetVelmoView());
    EXPECT_FALSE(keyboard().GetToolbar().IsHidden());
    EXPECT_EQ(keyboard().GetToolbarItems().size(), 3u);

    // The keyboard is 216 points at the bottom of the 480-point view.
    EXPECT_EQ(keyboard().GetToolbar().GetFrame(), apple::MakeRect(0, 264 - 48, 320, 48));
    // The field gets what is left of the view's width after 154 points: 320 - 154 = 166.
    EXPECT_EQ(field.GetFrame().size.width, 320 - 154);
    // The area is keyboard and toolbar together. The keyboard's top is at 480 - 216 = 264, the
    // toolbar starts 48 points higher at 216, and 48 + 216 gives the height of 264.
    EXPECT_EQ(keyboard().QueryArea(), apple::MakeRect(0, 216, 320, 264));
    EXPECT_TRUE(KeyboardIsActive());
    EXPECT_FALSE(KeyboardIsDone());
}

TEST_F(KeyboardTest, InLandscapeTheFieldSitsAboveTheKeyboardOfTheTurnedView)
{
    // Both landscapes: the keyboard is 162 points at the bottom of the 320-point turned view.
    for (const int orientation : {3, 4})
    {
        SCOPED_TRACE(orientation);
        hierarchy->OrientVelmo(orientation);
        Open(0, false);
        // Through the view's turn: equal to a few units in the last place.
        const auto expectNear = [](const apple::Rect& a, const apple::Rect& b) {
            const float tolerance = 1e-3f;
            EXPECT_NEAR(a.origin.x, b.origin.x, tolerance);
            EXPECT_NEAR(a.origin.y, b.origin.y, tolerance);
            EXPECT_NEAR(a.size.width, b.size.width, tolerance);
            EXPECT_NEAR(a.size.height, b.size.height, tolerance);
        };
        // The turned view is 480 x 320, so the keyboard's top is at 320 - 162 = 158 and the
        // toolbar's at 110. The area below is then 48 + 162 = 210 points high.
        expectNear(keyboard().GetToolbar().GetFrame(), apple::MakeRect(0, 158 - 48, 480, 48));
        expectNear(keyboard().QueryArea(), apple::MakeRect(0, 110, 480, 210));
        // The platform's dismissal leaves below the turned view: inactive, not done.
        EXPECT_TRUE(apple::Keyboard::Dismiss());
        EXPECT_FALSE(KeyboardIsActive());
        EXPECT_FALSE(KeyboardIsDone());
        // Closes this pass's request before the view is turned for the next one.
        KeyboardHide();
    }
}

TEST_F(KeyboardTest, MultilineInputSitsOnTheToolbar)
{
    Open(0, true);
    apple::TextInput& view = keyboard().GetTextView();
    EXPECT_TRUE(view.IsFirstResponder());
    EXPECT_EQ(view.GetSuperview(), hierarchy->GetVelmoView());
    EXPECT_FALSE(view.IsHidden());
    const apple::Rect toolbar = keyboard().GetToolbar().GetFrame();
    EXPECT_EQ(toolbar, apple::MakeRect(0, 216, 320, 48));
    // The text view is a child of the game view, and its bottom edge has to meet the toolbar's top
    // at y 216, with neither gap nor overlap.
    EXPECT_EQ(view.GetFrame().origin.y + view.GetFrame().size.height, toolbar.origin.y);
    EXPECT_EQ(keyboard().GetToolbarItems().size(), 2u);
}

TEST_F(KeyboardTest, CancelAnswersTheInitialText)
{
    Open(0, false, "start");
    apple::Keyboard::TypeText("typed");
    // Typing replaced the initial text: the answer is "typed", not "starttyped".
    EXPECT_EQ(keyboard().GetText(), "typed");
    keyboard().TextInputCancel();
    std::string text;
    KeyboardGetText(text);
    EXPECT_EQ(text, "start");
    // A cancel counts as done too, so a caller has to ask KeyboardWasCanceled to tell it from an
    // accepted text.
    EXPECT_TRUE(KeyboardIsDone());
    EXPECT_TRUE(KeyboardWasCanceled());
    EXPECT_FALSE(KeyboardIsActive());
    EXPECT_EQ(keyboard().QueryArea(), apple::Rect{});
    EXPECT_EQ(apple::Keyboard::GetFirstResponder(), nullptr);
}

TEST_F(KeyboardTest, DoneAndReturnKeepTheTypedText)
{
    Open(0, false);
    apple::Keyboard::TypeText("typed");
    keyboard().TextInputDone();
    EXPECT_EQ(keyboard().GetText(), "typed");
    EXPECT_TRUE(KeyboardIsDone());
    EXPECT_FALSE(KeyboardWasCanceled());

    // Opened again straight after Done: the new request must not carry over the done state or the
    // text of the last one.
    Open(0, false);
    apple::Keyboard::TypeText("again");
    // On a single-line input, Return ends the request just as Done does.
    apple::Keyboard::PressReturn();
    EXPECT_TRUE(KeyboardIsDone());
    EXPECT_FALSE(KeyboardIsActive());
    EXPECT_EQ(keyboard().GetText(), "again");
}

TEST_F(KeyboardTest, HideInputRequestHidesOnlyInputsWithAReturnKey)
{
    struct Case
    {
        int type;
        bool multiline;
        bool hidden;
    };
    // Types 0 and 7 on a single line obey the request. Types 4 and 5 keep their toolbar, and so
    // does type 0 when multi-line, since Return could not finish those inputs.
    const Case cases[] = {{0, false, true}, {7, false, true}, {4, false, false}, {5, false, false}, {0, true, false}};
    for (const Case& c : cases)
    {
        // Set before the input opens, so this loop covers the request being read at show time; the
        // change to an open input is tested after it.
        KeyboardSetInputHidden(true);
        Open(c.type, c.multiline);
        EXPECT_EQ(keyboard().IsInputHidden(), c.hidden) << c.type;
        EXPECT_EQ(keyboard().GetToolbar().IsHidden(), c.hidden) << c.type;
        // A hidden input has no toolbar to end it with, so its return key turns into Done; the
        // others keep the default key.
        EXPECT_EQ(keyboard().GetTextField().returnKeyType, c.hidden ? apple::kReturnKeyDone : apple::kReturnKeyDefault)
            << c.type;
        keyboard().TextInputDone();
    }
    // Changed while open: applied at once.
    KeyboardSetInputHidden(false);
    Open(0, false);
    EXPECT_FALSE(keyboard().GetToolbar().IsHidden());
    KeyboardSetInputHidden(true);
    EXPECT_TRUE(keyboard().GetToolbar().IsHidden());
    // Without the toolbar the area is the keyboard alone, from 264 down to 480, which is 216
    // points instead of 264.
    EXPECT_EQ(keyboard().QueryArea(), apple::MakeRect(0, 264, 320, 216));
    EXPECT_TRUE(KeyboardGetInputHidden());
}

TEST_F(KeyboardTest, PlatformDismissalEndsWithoutDone)
{
    Open(0, true);
    // An assertion that stops the test, since the checks below mean nothing unless a keyboard was
    // there to dismiss.
    ASSERT_TRUE(apple::Keyboard::Dismiss());
    EXPECT_FALSE(KeyboardIsActive());
    EXPECT_FALSE(KeyboardIsDone());
    EXPECT_TRUE(keyboard().GetToolbar().IsHidden());
    EXPECT_TRUE(keyboard().GetTextView().IsHidden());
}

TEST_F(KeyboardTest, SecondRequestHidesTheFirstBeforeShowing)
{
    // The first request is multi-line and the second single-line, so they use different inputs:
    // the text view must leave its superview while the text field takes over.
    Open(0, true, "first");
    int hides = 0;
    // Only the third callback, the one for hiding, is set. It captures a local by reference, so
    // the observer has to be removed before the test returns.
    const int observer = apple::Keyboard::AddObserver({nullptr, nullptr, [&hides]() { ++hides; }});
    KeyboardShow(0, true, false, false, false, "second", "");
    EXPECT_GE(hides, 1);  // the first was hidden at once
    EXPECT_EQ(keyboard().GetTextView().GetSuperview(), nullptr);
    EXPECT_FALSE(KeyboardIsDone());  // the new request starts fresh
    apple::RunLoop::Main().RunOnce();
    apple::Keyboard::RemoveObserver(observer);
    EXPECT_TRUE(keyboard().GetTextField().IsFirstResponder());
    EXPECT_EQ(keyboard().GetText(), "second");
}

TEST_F(KeyboardTest, ReorientationHidesAndRestoresTheInput)
{
    Open(0, true);
    // The pair is called by hand first, with no rotation between, to show that the second call
    // undoes what the first one hid.
    KeyboardDelegate::StartReorientation();
    EXPECT_TRUE(keyboard().GetToolbar().IsHidden());
    EXPECT_TRUE(keyboard().GetTextView().IsHidden());
    KeyboardDelegate::FinishReorientation();
    EXPECT_FALSE(keyboard().GetToolbar().IsHidden());
    // A forced rotation wraps itself in the two: the input is first responder
    // again, laid out anew.
    hierarchy->OrientVelmo(3);
    EXPECT_TRUE(keyboard().GetTextView().IsFirstResponder());
    EXPECT_FALSE(keyboard().GetToolbar().IsHidden());
    EXPECT_FALSE(keyboard().GetTextView().IsHidden());
    EXPECT_TRUE(KeyboardIsActive());
}

TEST_F(KeyboardTest, RequestObjectShowsAgainWithItsValuesAndHides)
{
    // The constructor itself makes the request, so one run loop turn is enough to show it.
    KeyboardRequest request("text", 2, false, false, true, false, "hint");
    apple::RunLoop::Main().RunOnce();
    EXPECT_TRUE(request.IsActive());
    EXPECT_EQ(request.GetText(), "text");
    request.SetActive(false);
    EXPECT_TRUE(request.IsDone());
    request.SetActive(true);
    apple::RunLoop::Main().RunOnce();
    EXPECT_TRUE(request.IsActive());
    // Showing again keeps the type, placeholder and secure entry but starts with an empty text;
    // the "text" of the first showing does not return.
    EXPECT_EQ(request.GetText(), "");
    EXPECT_EQ(keyboard().GetTextField().keyboardType, 2);
    EXPECT_EQ(keyboard().GetTextField().placeholder, "hint");
    EXPECT_TRUE(keyboard().GetTextField().secureTextEntry);
}

TEST_F(KeyboardTest, OneKeyboardPerProcessAndBadTypes)
{
    LogCapture log;
    // Makes sure a keyboard exists, so that Initialize comes too late and logs its message.
    KeyboardDelegate::Instance();
    KeyboardDelegate::Initialize();
    EXPECT_TRUE(log.Contains("[KeyboardDelegate Initialize] called after creating keyboard"));
    KeyboardShow(12, true, false, false, false, nullptr, nullptr);
    EXPECT_TRUE(log.Contains("The on-screen keyboard type must be 0 to 7"));
    // A type outside 0 to 7 falls back to 0, and null texts read as empty. No run loop turn
    // follows the request, so KeyboardShow has to apply these values before the input is shown.
    EXPECT_EQ(keyboard().GetTextField().keyboardType, 0);
    EXPECT_EQ(keyboard().GetText(), "");
}

TEST_F(KeyboardTest, AShowStillQueuedWhenTheKeyboardGoesDoesNothing)
{
    KeyboardShow(0, false, false, false, false, "abc", "");
    KeyboardDelegate::Destroy();
    KeyboardDelegate::Instance(); // a new keyboard, not asked to show
    // Runs the show queued for the destroyed keyboard; it must neither touch that one nor show the
    // new one in its place.
    apple::RunLoop::Main().RunOnce();
    EXPECT_EQ(apple::Keyboard::GetFirstResponder(), nullptr);
    EXPECT_EQ(keyboard().GetToolbar().GetSuperview(), nullptr);
}

TEST_F(KeyboardTest, NoKeyboardAnswersFalse)
{
    KeyboardDelegate::Destroy();
    KeyboardHide();
    // Filled beforehand, so the empty result proves that KeyboardGetText overwrites its argument
    // even without a keyboard.
    std::string text = "x";
    KeyboardGetText(text);
    EXPECT_EQ(text, "");
    EXPECT_FALSE(KeyboardIsActive());
    EXPECT_FALSE(KeyboardIsDone());
    EXPECT_FALSE(KeyboardWasCanceled());
    // Existing answers null without creating a keyboard, which also shows that none of the calls
    // above made one.
    EXPECT_EQ(KeyboardDelegate::Existing(), nullptr);
}
} // namespace
