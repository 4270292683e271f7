// The rich-text label's input: link clicks, drags, the wheel, arrow keys and scroll momentum. The handlers are
// called directly.

#include "GuiKit/Controls/dfScrollbar.h"
#include "GuiKit/Tests/RichTextTestSupport.h"
#include "GuiKit/Tests/ScrollTestSupport.h"

#include "ScriptApi/Core/MonoBehaviour.h"
#include "ScriptApi/Core/Time.h"

#include "Runtime/Scene/TimeManager.h"

#include <functional>
#include <string>
#include <vector>

namespace richtextinputtest {

using managed::Ref;
using managed::String;
using VelmoEngine::Vector2;
using VelmoEngine::Vector3;
using namespace GuiKit;
using richtexttest::FindWord;

// Collects the hrefs that LinkObserver receives by message. The click test compares it with the
// hrefs raised through the LinkClicked event, so both routes must report the same click.
std::vector<std::string> s_Heard;

// Answers the link message with the anchor's target.
class LinkObserver : public VelmoEngine::MonoBehaviour
{
    VELMO_SCRIPT("", LinkObserver, VelmoEngine::MonoBehaviour)
    VELMO_METHODS(OnLinkClicked)
    void OnLinkClicked(Ref<dfControl>, Ref<dfMarkupTagAnchor> anchor)
    {
        s_Heard.push_back(anchor->get_HRef()->ToUtf8());
    }
};

// Being a static, this registers LinkObserver before the test bodies run, so the click test can
// add it to a label's game object as a script component.
monotest::ScriptImageRegistration s_Scripts(monotest::kTestScriptsImage, [](managed::Image& image) {
    managed::DeclareScriptClasses<LinkObserver>(image);
});

// Ten lines overfill the labels, which gives room to scroll: the wheel cases go as far down as 55.
const char* const kLines = "one<br>two<br>three<br>four<br>five<br>six<br>seven<br>eight<br>nine<br>ten";

class RichTextInputTest : public richtexttest::RichTextTest
{
protected:
    void SetUp() override
    {
        RichTextTest::SetUp();
        // The list outlives the fixture, so entries from an earlier test would otherwise count
        // here.
        s_Heard.clear();
    }

    // Pointer arguments at the middle of word's box as the label shows it now.
    Ref<dfMouseEventArgs> AtWord(const Ref<dfRichTextLabel>& label, const std::string& word)
    {
        // The boxes come from the layout, so the label must have been rendered before a word can
        // be looked up.
        Ref<dfMarkupTextBox> box = FindWord(label->GetRootBox(), word);
        EXPECT_TRUE(box) << word;
        // EXPECT_TRUE records the failure but goes on, so a missing word falls back to the label's
        // origin instead of reading a null box.
        if (!box)
            return scrolltest::MouseAt(label, label, 0, 0);
        // The box offset is measured in the content and the pointer in the visible label, so the
        // scroll position is subtracted. After scrolling by 3, the pointer's y for the same word
        // is 3 less.
        const Vector2 offset = box->GetOffset();
        const Vector2 scroll = label->get_ScrollPosition();
        return scrolltest::MouseAt(label, label, offset.x + box->Size.x / 2 - scroll.x,
                                   offset.y + box->Size.y / 2 - scroll.y);
    }

    // One frame whose time step is frameTime seconds of real time.
    void StepTaking(double frameTime)
    {
        // Step adds one kFrameTime itself, so only the remainder is advanced beforehand; the two
        // together make frameTime.
        AdvanceTime(frameTime - guikittest::kFrameTime);
        Step();
    }
};

TEST_F(RichTextInputTest, AReleaseOnThePressedLinkClicksItUnlessTheLabelScrolled)
{
    struct Case
    {
        const char* name;
        const char* press;
        const char* release;
        float scrolled;  // between press and release
        const char* clicked;  // the anchor's href, or null
    };
    // The limit for a click lies between the cases: 2 pixels of scrolling still click, 3 do not. A
    // press on one link and a release on another click neither. For "inner" the anchor is an
    // ancestor of the span around the word, not its direct parent.
    const Case cases[] = {
        {"still", "link", "link", 0, "first"},
        {"a 2-pixel drift", "link", "link", 2, "first"},
        {"3 pixels of scrolling", "link", "link", 3, nullptr},
        {"a plain word inside the anchor's span", "inner", "inner", 0, "second"},
        {"released on another link", "link", "inner", 0, nullptr},
        {"a word outside any link", "plain", "plain", 0, nullptr},
    };
    for (const Case& c : cases)
    {
        s_Heard.clear();
        // The lines after the links make the content taller than the 40-pixel label, so that it
        // can scroll by 2 or 3.
        Ref<dfRichTextLabel> label = MakeLabel(
            std::string("<a href=\"first\">link</a> plain <a href=\"second\"><span>inner</span></a><br>") + kLines,
            Vector2(200, 40));
        label->get_gameObject()->AddComponent<LinkObserver>();
        label->RenderBuffers();
        std::vector<std::string> raised;
        label->add_LinkClicked(dfRichTextLabel::LinkClickedHandler::FromCallable(
            [&](Ref<dfRichTextLabel> from, Ref<dfMarkupTagAnchor> anchor) {
                EXPECT_EQ(from.Get(), label.Get());
                raised.push_back(anchor->get_HRef()->ToUtf8());
            }));

        label->OnMouseDown(AtWord(label, c.press));
        // Only the content moves between press and release. AtWord reads the new scroll position
        // for the release, so the pointer still lands on the word, and the 3-pixel case fails to
        // click because of the scrolling, not because it misses the link.
        label->set_ScrollPosition(Vector2(0, c.scrolled));
        label->RenderBuffers();
        label->OnMouseUp(AtWord(label, c.release));

        // A null href becomes an empty list. Comparing whole lists also catches a link that is
        // reported twice.
        const std::vector<std::string> want =
            c.clicked ? std::vector<std::string>{c.clicked} : std::vector<std::string>{};
        EXPECT_EQ(raised, want) << c.name;
        EXPECT_EQ(s_Heard, want) << c.name << ": the OnLinkClicked message";
    }
}

TEST_F(RichTextInputTest, APressBeforeTheFirstLayoutClicksNothing)
{
    Ref<dfRichTextLabel> label = MakeLabel("<a href=\"first\">link</a>", Vector2(200, 40));
    int raised = 0;
    label->add_LinkClicked(dfRichTextLabel::LinkClickedHandler::FromCallable(
        [&](Ref<dfRichTextLabel>, Ref<dfMarkupTagAnchor>) { ++raised; }));
    // No layout exists yet, so this press finds no link to remember. The release below does hit
    // one, as the assertion before it shows, but a click needs the press to have found it too.
    label->OnMouseDown(scrolltest::MouseAt(label, label, 4, 8));
    label->RenderBuffers();
    ASSERT_TRUE(label->HitTestTag(AtWord(label, "link"))) << "the link is there now";
    label->OnMouseUp(AtWord(label, "link"));
    EXPECT_EQ(raised, 0);
}

// The distance is measured from the press point, while the scrolling uses each event's MoveDelta.
// Momentum becomes half the sum of its old value and the move: (0 + 6) / 2 = 3, then (3 + 4) / 2 =
// 3.5.
TEST_F(RichTextInputTest, ADragScrollsPastFivePixelsAndLeavesHalfItsMoveAsMomentum)
{
    Ref<dfRichTextLabel> label = MakeLabel(kLines);
    label->RenderBuffers();
    auto pointer = [&](Vector2 position, Vector2 move) {
        Ref<dfMouseEventArgs> args = managed::New<dfMouseEventArgs>(Ref<dfControl>(label));
        args->set_Position(position);
        args->set_MoveDelta(move);
        return args;
    };
    label->OnMouseMove(pointer(Vector2(50, 50), Vector2(0, 6)));
    EXPECT_FLOAT_EQ(label->get_ScrollPosition().y, 0) << "not pressed";

    label->OnMouseDown(pointer(Vector2(10, 10), Vector2()));
    // This event carries a move of 6 but lies exactly 5 pixels from the press, so it does not
    // scroll. Its move is not made up later: the next event scrolls to 6, not 12.
    label->OnMouseMove(pointer(Vector2(10, 15), Vector2(0, 6)));
    EXPECT_FLOAT_EQ(label->get_ScrollPosition().y, 0) << "5 pixels from the press";
    // No main camera in the fixture: screen pixels scroll one for one.
    label->OnMouseMove(pointer(Vector2(10, 16), Vector2(0, 6)));
    EXPECT_FLOAT_EQ(label->get_ScrollPosition().y, 6);
    EXPECT_FLOAT_EQ(label->scrollMomentum.y, 3);
    label->OnMouseMove(pointer(Vector2(10, 20), Vector2(0, 4)));
    EXPECT_FLOAT_EQ(label->get_ScrollPosition().y, 10);
    EXPECT_FLOAT_EQ(label->scrollMomentum.y, 3.5f);

    // Without the end of the drag, the following move of 4 would scroll from 10 to 14.
    label->OnDragEnd(managed::New<dfDragEventArgs>(Ref<dfControl>(label)));
    label->OnMouseMove(pointer(Vector2(10, 30), Vector2(0, 4)));
    EXPECT_FLOAT_EQ(label->get_ScrollPosition().y, 10) << "the drag ended";

    // A touch scrolls without a press.
    Ref<dfTouchEventArgs> touch = managed::New<dfTouchEventArgs>(Ref<dfControl>(label));
    // The earlier press ended with the drag, so the touch alone accounts for the step from 10 to
    // 18.
    touch->set_Position(Vector2(40, 40));
    touch->set_MoveDelta(Vector2(0, 8));
    label->OnMouseMove(touch);
    EXPECT_FLOAT_EQ(label->get_ScrollPosition().y, 18);
}

// The position changes by minus the wheel value times the step, and the whole change is left as
// velocity, even with momentum off. At font size 10 the step is 30, so a wheel of -0.5 goes from
// 40 to 55 with velocity 15. A bar with increment 7 and a wheel of 2 gives 40 - 14 = 26.
TEST_F(RichTextInputTest, TheWheelStepsByThreeFontSizesOneWithMomentumOrTheBarsIncrement)
{
    struct Case
    {
        const char* name;
        bool momentum;
        float barStep;  // 0: no bar
        bool used;
        bool allow;
        float wheel;
        float scroll;    // from 40
        float velocity;
    };
    const Case cases[] = {
        {"three font sizes", false, 0, false, true, 1, 10, -30},
        {"downwards", false, 0, false, true, -0.5f, 55, 15},
        {"with momentum one font size", true, 0, false, true, 1, 30, -10},
        {"the bar's increment", false, 7, false, true, 2, 26, -14},
        {"an event already used", false, 0, true, true, 1, 40, 0},
        {"scrolling disallowed", false, 0, false, false, 1, 0, 0},
    };
    for (const Case& c : cases)
    {
        Ref<dfRichTextLabel> label = MakeLabel(kLines);
        label->set_FontSize(10);
        label->RenderBuffers();
        label->set_UseScrollMomentum(c.momentum);
        if (c.barStep > 0)
        {
            Ref<dfScrollbar> bar = AddControl<dfScrollbar>();
            bar->set_LineStep(c.barStep);
            label->set_VerticalScrollbar(bar);
        }
        label->set_ScrollPosition(Vector2(0, 40));
        // Confirms that 40 is within the scroll range, since the expected results are all worked
        // out from it.
        ASSERT_FLOAT_EQ(label->get_ScrollPosition().y, 40) << c.name;
        // Scrolling is disallowed only after the label stands at 40, so that case shows the
        // position going back to 0 rather than merely staying there.
        label->set_AllowScrolling(c.allow);
        Ref<dfMouseEventArgs> args = scrolltest::MouseAt(label, label, 10, 10, dfMouseButtons::None, c.wheel);
        args->set_Used(c.used);
        label->OnMouseWheel(args);
        EXPECT_FLOAT_EQ(label->get_ScrollPosition().y, c.scroll) << c.name;
        EXPECT_FLOAT_EQ(label->scrollMomentum.y, c.velocity) << c.name;
        // A wheel event that scrolls the label is marked used, one that was used before stays so,
        // and a label that may not scroll leaves it unused.
        EXPECT_EQ(args->get_Used(), c.used || c.allow) << c.name;
    }
}

// The font size stays as MakeLabel leaves it, which makes the step 16: left goes from 20 to 4,
// down from 30 to 46. Other keys are left unused.
TEST_F(RichTextInputTest, ArrowKeysScrollByTheFontSize)
{
    struct Case
    {
        const char* name;
        int32_t key;
        bool used;
        Vector2 scroll;  // from (20, 30)
        bool usedAfter;
    };
    const Case cases[] = {
        {"left", scrolltest::kLeft, false, Vector2(4, 30), true},
        {"right", scrolltest::kRight, false, Vector2(36, 30), true},
        {"up", scrolltest::kUp, false, Vector2(20, 14), true},
        {"down", scrolltest::kDown, false, Vector2(20, 46), true},
        {"another key", 97, false, Vector2(20, 30), false},
        {"an event already used", scrolltest::kDown, true, Vector2(20, 30), true},
    };
    for (const Case& c : cases)
    {
        // The unbroken 26-letter word makes the content wider than the label; without it there
        // would be no sideways range for the left and right cases.
        Ref<dfRichTextLabel> label = MakeLabel(std::string(kLines) + "<br>abcdefghijklmnopqrstuvwxyz");
        label->RenderBuffers();
        ASSERT_GT(label->GetRootBox()->Size.x, 150) << "the long word sticks out";
        label->set_ScrollPosition(Vector2(20, 30));
        Ref<dfKeyEventArgs> args = scrolltest::Key(label, c.key);
        args->set_Used(c.used);
        label->OnKeyDown(args);
        EXPECT_FLOAT_EQ(label->get_ScrollPosition().x, c.scroll.x) << c.name;
        EXPECT_FLOAT_EQ(label->get_ScrollPosition().y, c.scroll.y) << c.name;
        EXPECT_EQ(args->get_Used(), c.usedAfter) << c.name;
    }
}

// A frame adds the whole velocity to the position, not scaled by time, then multiplies the
// velocity by 0.95 minus deltaTime, never below zero. At 60 frames a second, 40 goes to 50 and 10
// decays to about 9.33.
TEST_F(RichTextInputTest, MomentumDecaysByTheFrameTimeAndALongFrameStopsIt)
{
    struct Case
    {
        const char* name;
        double frameTime;  // real seconds
        float timeScale;
        bool pressed;
        // Scaled time, not real time, drives the decay: 0.2 real seconds at a time scale of 10
        // make 2 seconds, which is past 0.95.
        float deltaTime;   // what the frame's Time.deltaTime comes to
        float scroll;      // from 40 with a velocity of 10
        float velocity;
    };
    const Case cases[] = {
        {"at 60 frames a second", 1.0 / 60.0, 1, false, 1.0f / 60.0f, 50, 10 * (0.95f - 1.0f / 60.0f)},
        {"a frame past 0.95 s stops the glide", 0.2, 10, false, 2.0f, 50, 0},
        {"a press holds it", 1.0 / 60.0, 1, true, 1.0f / 60.0f, 40, 10},
    };
    for (const Case& c : cases)
    {
        Ref<dfRichTextLabel> label = MakeLabel(kLines);
        label->set_UseScrollMomentum(true);
        Step(2);  // the first frame scrolls to the top; the clock's own steps start after two
        label->RenderBuffers();
        label->set_ScrollPosition(Vector2(0, 40));
        if (c.pressed)
            label->OnMouseDown(scrolltest::MouseAt(label, label, 10, 10));
        // Set after the press and the warm-up frames, so that the measured frame starts from
        // exactly 10.
        label->scrollMomentum = Vector2(0, 10);
        GetTimeManager().SetTimeScale(c.timeScale);
        StepTaking(c.frameTime);
        // The expected velocities hold only for this deltaTime, so a clock that gave another value
        // ends the test here.
        ASSERT_NEAR(VelmoEngine::Time::get_deltaTime(), c.deltaTime, 1e-4) << c.name;
        EXPECT_FLOAT_EQ(label->get_ScrollPosition().y, c.scroll) << c.name;
        EXPECT_NEAR(label->scrollMomentum.y, c.velocity, 1e-4) << c.name;
        // The next frame goes on from there: never backwards.
        GetTimeManager().SetTimeScale(1);
        // Without the stop at zero, the 2-second frame would leave 10 * (0.95 - 2) = -10.5, and
        // this next frame would scroll back up.
        const float before = label->get_ScrollPosition().y;
        Step();
        EXPECT_GE(label->get_ScrollPosition().y, before) << c.name;
    }
}

} // namespace richtextinputtest
