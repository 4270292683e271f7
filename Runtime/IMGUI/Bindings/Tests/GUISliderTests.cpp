// The managed sliders, scrollbars and slider handler over the real GUI state:
// clamping, the arrows' repeat timing on the test clock, zero-width buttons,
// the thumb's grab box, track jumps, page steps in either direction and a
// held page click.
#include "Runtime/IMGUI/Bindings/Tests/GUIControlTestSupport.h"

#include "Runtime/Core/Tests/LogCapture.h"
#include "ScriptApi/GUI/GUIStateCalls.h"

namespace managedguitest
{
namespace
{
using VE::EventType;
using VE::Rect;
using VE::Vector2;
using SliderStyle = Ref<VE::GUIStyle>;

// Each test sends single events through Pass and checks the returned value, the hot control and
// the recorded draws. The controls return the value and do not keep it, so a test over several
// events has to feed each result into the next call. The hot control, the scrollbar's control ID
// and the test clock outlast a pass: that is what makes holds and drags work, and why loops over
// cases reset them.
class GUISliderTest : public GUIControlTest
{
protected:
    void SetUp() override
    {
        GUIControlTest::SetUp();
        m_Track = NamedStyle("track");
        m_Thumb = NamedStyle("thumb");
    }
    // The styles are let go before the base class tears down, in the reverse order of SetUp.
    void TearDown() override
    {
        m_Track = m_Thumb = nullptr;
        GUIControlTest::TearDown();
    }

    // One event of a horizontal scrollbar over position with the skin's styles.
    float Scrollbar(EventType type, Vector2 mouse, Rect position, float value, float size, float left, float right)
    {
        float result = 0.0f;
        Pass(type, mouse, [&] { result = VE::GUI::HorizontalScrollbar(position, value, size, left, right); });
        return result;
    }

    // A mouse-up pass without a control in it, so no slider handles the event. The tests that call
    // it between cases also reset the hot control or s_ScrollControlID by hand.
    void Release() { Pass(EventType::mouseUp, Vector2(-100, -100), [] {}); }

    SliderStyle m_Track, m_Thumb;
};

TEST_F(GUISliderTest, AScrollbarStaysBetweenTheSmallerBoundAndTheLargerLessItsSize)
{
    struct Case
    {
        float left, right, value, result;
    };
    // With size 10 the value stays within 0 to 90, since value plus size may not pass the larger
    // bound: 95 and 200 both become 90, and -5 becomes 0. The reversed range 100 to 0 gives the
    // same results, because the bounds are put in order before clamping.
    const Case cases[] = {
        {0, 100, 95, 90}, {0, 100, 200, 90}, {0, 100, -5, 0}, {0, 100, 50, 50},
        {100, 0, 95, 90}, {100, 0, 200, 90}, {100, 0, -5, 0}, {100, 0, 50, 50},
    };
    // A layout event with the pointer outside the bar rules out any input, so what changes the
    // value here is the clamping alone.
    for (const Case& c : cases)
        EXPECT_EQ(Scrollbar(EventType::layout, Vector2(-1, -1), Rect(0, 0, 200, 20), c.value, 10, c.left, c.right),
                  c.result)
            << c.left << "..." << c.right << " at " << c.value;
}

TEST_F(GUISliderTest, ArrowsStepInTheRangesSense)
{
    // Arrows 15 wide on a bar of 230 cover [0, 15) and [215, 230), so the presses at 5 and 225
    // land on the left and right arrow.
    Native(SkinStyle(&VE::GUISkin::get_horizontalScrollbarLeftButton)).m_FixedWidth = 15.0f;
    Native(SkinStyle(&VE::GUISkin::get_horizontalScrollbarRightButton)).m_FixedWidth = 15.0f;
    const Rect position(0, 0, 230, 20);
    struct Case
    {
        float left, right, arrowX, result;
    };
    // An arrow moves the value by 10 towards the bound on its own side. The left arrow takes 50 to
    // 40 in 0 to 100, but to 60 in 100 to 0, where the left end is the larger one.
    const Case cases[] = {{0, 100, 5, 40}, {0, 100, 225, 60}, {100, 0, 5, 60}, {100, 0, 225, 40}};
    for (const Case& c : cases)
    {
        // Without this reset a case could count as the continued hold of the previous arrow, and
        // its first step would wait for the repeat delay.
        VE::GUI::s_ScrollControlID = 0;
        const Vector2 arrow(c.arrowX, 10);
        // The press only takes hold of the arrow and returns the value as it was; the step comes
        // with the repaint that follows.
        EXPECT_EQ(Scrollbar(EventType::mouseDown, arrow, position, 50, 10, c.left, c.right), 50);
        EXPECT_EQ(Scrollbar(EventType::repaint, arrow, position, 50, 10, c.left, c.right), c.result)
            << c.left << "..." << c.right << " arrow at " << c.arrowX;
        Release();
    }
}

TEST_F(GUISliderTest, AHeldArrowStepsAtOnceThenAfter250MsThenEvery30Ms)
{
    Native(SkinStyle(&VE::GUISkin::get_horizontalScrollbarLeftButton)).m_FixedWidth = 15.0f;
    Native(SkinStyle(&VE::GUISkin::get_horizontalScrollbarRightButton)).m_FixedWidth = 15.0f;
    const Rect position(0, 0, 230, 20);
    const Vector2 arrow(5, 10);
    float value = Scrollbar(EventType::mouseDown, arrow, position, 50, 10, 0, 100);
    EXPECT_EQ(value, 50);
    struct Step
    {
        int64_t ms;
        float value;
    };
    // The step at 0 ms is immediate. The next is due at 250, then one every 30 ms: 280, 310 and
    // 340. The entries at 249 and 279 sit one millisecond before a step is due and must not move.
    // From 340 on the value stays at the lower bound 0, although steps are still due.
    const Step steps[] = {{0, 40},   {100, 40}, {249, 40}, {250, 30}, {260, 30}, {279, 30},
                          {280, 20}, {310, 10}, {340, 0},  {370, 0},  {380, 0}};
    for (const Step& s : steps)
    {
        s_Ms = s.ms;
        // The result goes back in as the next value, so the steps add up as they would in a script
        // that stores it.
        value = Scrollbar(EventType::repaint, arrow, position, value, 10, 0, 100);
        EXPECT_EQ(value, s.value) << "at " << s.ms << " ms";
    }
}

TEST_F(GUISliderTest, ReleasingOnAnArrowEndsTheHoldSoTheNextPressStepsAtOnce)
{
    Native(SkinStyle(&VE::GUISkin::get_horizontalScrollbarLeftButton)).m_FixedWidth = 15.0f;
    const Rect position(0, 0, 230, 20);
    const Vector2 arrow(5, 10);
    (void)Scrollbar(EventType::mouseDown, arrow, position, 50, 10, 0, 100);
    // The first repaint after the press steps from 50 to 40, and the ID that is now set marks the
    // arrow as held.
    EXPECT_EQ(Scrollbar(EventType::repaint, arrow, position, 50, 10, 0, 100), 40);
    EXPECT_NE(VE::GUI::s_ScrollControlID, 0);
    s_Ms = 10;
    (void)Scrollbar(EventType::mouseUp, arrow, position, 40, 10, 0, 100);
    // Letting go must clear both the scrollbar's own ID and the hot control. A leftover ID would
    // make the next press look like the same hold.
    EXPECT_EQ(VE::GUI::s_ScrollControlID, 0);
    EXPECT_EQ(GetEternalGUIState().hotControl, 0);
    // Well within the 250 ms of the first press: a first click again, so it steps.
    s_Ms = 20;
    (void)Scrollbar(EventType::mouseDown, arrow, position, 40, 10, 0, 100);
    // At 20 ms a continued hold would still be waiting for its 250 ms, so the step from 40 to 30
    // proves that the press was treated as a new one.
    EXPECT_EQ(Scrollbar(EventType::repaint, arrow, position, 40, 10, 0, 100), 30);
}

TEST_F(GUISliderTest, ButtonsOfFixedSizeZeroLeaveTheTrackTheWholeRectangle)
{
    struct Case
    {
        const char* name;
        bool horizontal;
        float buttonSize;
        Rect position, track, minButton, maxButton;
    };
    // The track is what the buttons leave. With size 12 on a length of 200 from 10, it starts at
    // 22 and is 200 - 24 = 176 long, and the far button starts at 210 - 12 = 198. With size 0 the
    // track is the full rectangle, and the buttons are still drawn, with no extent, at 10 and 210.
    const Case cases[] = {
        {"horizontal, zero", true, 0, Rect(10, 20, 200, 15), Rect(10, 20, 200, 15), Rect(10, 20, 0, 15),
         Rect(210, 20, 0, 15)},
        {"vertical, zero", false, 0, Rect(10, 20, 15, 200), Rect(10, 20, 15, 200), Rect(10, 20, 15, 0),
         Rect(10, 220, 15, 0)},
        {"horizontal, 12", true, 12, Rect(10, 20, 200, 15), Rect(22, 20, 176, 15), Rect(10, 20, 12, 15),
         Rect(198, 20, 12, 15)},
        {"vertical, 12", false, 12, Rect(10, 20, 15, 200), Rect(10, 32, 15, 176), Rect(10, 20, 15, 12),
         Rect(10, 208, 15, 12)},
    };
    for (const Case& c : cases)
    {
        const SliderStyle track =
            SkinStyle(c.horizontal ? &VE::GUISkin::get_horizontalScrollbar : &VE::GUISkin::get_verticalScrollbar);
        const SliderStyle minButton = SkinStyle(c.horizontal ? &VE::GUISkin::get_horizontalScrollbarLeftButton
                                                       : &VE::GUISkin::get_verticalScrollbarUpButton);
        const SliderStyle maxButton = SkinStyle(c.horizontal ? &VE::GUISkin::get_horizontalScrollbarRightButton
                                                       : &VE::GUISkin::get_verticalScrollbarDownButton);
        // Only the size along the bar is set: the width for a horizontal bar, the height for a
        // vertical one. Both branches name a field, so the assignment writes straight into the
        // chosen one.
        for (const SliderStyle& button : {minButton, maxButton})
            (c.horizontal ? Native(button).m_FixedWidth : Native(button).m_FixedHeight) = c.buttonSize;
        // The draws of the previous case have to go, or the counts of one draw per style would
        // fail from the second case on.
        s_Drawn.clear();
        Pass(EventType::repaint, [&] {
            if (c.horizontal)
                (void)VE::GUI::HorizontalScrollbar(c.position, 0, 10, 0, 100);
            else
                (void)VE::GUI::VerticalScrollbar(c.position, 0, 10, 0, 100);
        });
        // These counts are asserted, not just expected, because the code below reads element 0 of
        // each list.
        ASSERT_EQ(DrawsOf(track).size(), 1u) << c.name;
        ASSERT_EQ(DrawsOf(minButton).size(), 1u) << c.name;
        ASSERT_EQ(DrawsOf(maxButton).size(), 1u) << c.name;
        EXPECT_TRUE(SameRect(DrawsOf(track)[0].rect, c.track)) << c.name << ": " << RectText(DrawsOf(track)[0].rect);
        EXPECT_TRUE(SameRect(DrawsOf(minButton)[0].rect, c.minButton)) << c.name;
        EXPECT_TRUE(SameRect(DrawsOf(maxButton)[0].rect, c.maxButton)) << c.name;
    }
}

TEST_F(GUISliderTest, TheStyleFormFindsItsPartsByNameOrWarnsAndUsesTheErrorStyle)
{
    const SliderStyle bar = NamedStyle("myBar");
    const SliderStyle thumb = NamedStyle("myBarThumb");
    const SliderStyle left = NamedStyle("myBarLeftButton");
    const SliderStyle right = NamedStyle("myBarRightButton");
    Native(left).m_FixedWidth = 15.0f;
    Native(right).m_FixedWidth = 15.0f;
    // The parts are found in the skin by the bar's name plus a suffix, whatever the letter case,
    // so they must be custom styles of the skin before the bar is drawn.
    m_Skin->set_customStyles(VE::GUISkin::StyleArray::Create({bar, thumb, left, right}));
    {
        LogCapture log;
        Pass(EventType::repaint, [&] { (void)VE::GUI::HorizontalScrollbar(Rect(0, 0, 200, 20), 0, 10, 0, 100, bar); });
        // Finding every part means that nothing is logged; a single missing part would already
        // raise this count.
        EXPECT_EQ(log.Count(), 0u);
    }
    ASSERT_EQ(DrawsOf(bar).size(), 1u);
    // Two buttons of 15 leave 200 - 30 = 170 for the track, starting at 15. This shows that the
    // named button styles set the layout and not the skin's own.
    EXPECT_TRUE(SameRect(DrawsOf(bar)[0].rect, Rect(15, 0, 170, 20)));
    EXPECT_EQ(DrawsOf(thumb).size(), 1u);
    EXPECT_EQ(DrawsOf(left).size(), 1u);
    EXPECT_EQ(DrawsOf(right).size(), 1u);

    const SliderStyle lonely = NamedStyle("lonely");
    LogCapture log;
    s_Drawn.clear();
    // The bar's style is handed over directly and needs no lookup, so three parts are missing and
    // not four: the thumb, the up button and the down button.
    Pass(EventType::repaint, [&] { (void)VE::GUI::VerticalScrollbar(Rect(0, 0, 20, 200), 0, 10, 0, 100, lonely); });
    ASSERT_EQ(log.Count(), 3u);
    for (const char* name : {"\"lonelythumb\"", "\"lonelyupbutton\"", "\"lonelydownbutton\""})
        EXPECT_TRUE(log.Contains(name)) << name;
    // Each missing part is drawn with the error style, so the scrollbar still appears in full.
    EXPECT_EQ(DrawsOf(VE::GUISkin::get_error()).size(), 3u);
}

TEST_F(GUISliderTest, ASmallThumbIsGrabbedWithinTwelvePixelsAndATrackClickJumpsAndDrags)
{
    // A 204-wide track, a thumb 4 wide: 2 pixels per value; at 50 the thumb is [100, 104), its grab box [96, 108).
    Native(m_Thumb).m_FixedWidth = 4.0f;
    Native(m_Thumb).m_FixedHeight = 4.0f;
    struct Case
    {
        const char* name;
        bool horizontal;
        float press;
        float pressed;  // the value after the press
        bool changed;
        float drag;
        float dragged;
    };
    // A grab keeps the value: pressed at 97 and dragged to 117, the 20 pixels add 10 and give 60.
    // A jump centres the thumb on the pointer: at 109 the value is (109 - 2) / 2 = 53.5, and 10
    // more pixels make 58.5. A press at 1 gives -0.5, returned as 0, and the drag to 11 adds 5 to
    // the -0.5, hence 4.5.
    const Case cases[] = {
        {"grab left of the thumb", true, 97, 50, false, 117, 60},
        {"grab right of the thumb", true, 107, 50, false, 87, 40},
        {"jump right of the box", true, 109, 53.5f, true, 119, 58.5f},
        {"jump left of the box", true, 95, 46.5f, true, 1000, 100},
        // The drag continues from the unclamped jump value.
        {"jump below the range", true, 1, 0, true, 11, 4.5f},
        {"vertical jump", false, 109, 53.5f, true, 119, 58.5f},
        {"vertical grab", false, 97, 50, false, 117, 60},
    };
    for (const Case& c : cases)
    {
        // Each case must start with no control hot, even when the one before it failed before its
        // mouse-up took effect.
        GetEternalGUIState().hotControl = 0;
        const Rect position = c.horizontal ? Rect(0, 0, 204, 20) : Rect(0, 0, 20, 204);
        // The pointer moves along the slider's main axis and stays at 10, the middle of its 20
        // pixel thickness, so one table serves both directions.
        const auto at = [&](float along) { return c.horizontal ? Vector2(along, 10) : Vector2(10, along); };
        const auto slider = [&](float value) {
            return c.horizontal ? VE::GUI::HorizontalSlider(position, value, 0, 100, m_Track, m_Thumb)
                                : VE::GUI::VerticalSlider(position, value, 0, 100, m_Track, m_Thumb);
        };
        float value = 0;
        bool changed = false;
        Pass(EventType::mouseDown, at(c.press), [&] {
            value = slider(50);
            // The changed flag is read inside the pass, right after the slider has run. A grab
            // leaves it false and a jump sets it.
            changed = VE::GUI::get_changed();
        });
        EXPECT_EQ(value, c.pressed) << c.name;
        EXPECT_EQ(changed, c.changed) << c.name;
        // A grab that leaves the value alone still takes the mouse: the control becomes hot and
        // the event is used up. Without that the following drag would not reach the slider.
        EXPECT_NE(GetEternalGUIState().hotControl, 0) << c.name;
        EXPECT_EQ(EventTypeNow(), EventType::used) << c.name;
        Pass(EventType::mouseDrag, at(c.drag), [&] { value = slider(value); });
        EXPECT_EQ(value, c.dragged) << c.name;
        Pass(EventType::mouseUp, at(c.drag), [&] { value = slider(value); });
        EXPECT_EQ(GetEternalGUIState().hotControl, 0) << c.name;
    }
}

TEST_F(GUISliderTest, TheTracksPaddingInsetsTheThumbExceptAcrossAReversedHorizontalOne)
{
    // Padding left 3, right 5, top 4, bottom 4 on a track 208 long: 2 pixels per value; size 10 at 50.
    m_Track->set_padding(VE::RectOffset::Create(3, 5, 4, 4));
    struct Case
    {
        bool horizontal;
        float start, end;
        Rect thumb;
    };
    // At 50 the thumb starts 100 pixels after the leading padding, at 103 across or 104 down, and
    // is 10 * 2 = 20 long. In a reversed range it extends back from that point, so it starts 20
    // earlier, at 83 or 84. Across the track the padding leaves 20 - 8 = 12, except in the
    // reversed horizontal case, where the full 20 is kept.
    const Case cases[] = {
        {true, 0, 100, Rect(103, 4, 20, 12)},
        {true, 100, 0, Rect(83, 0, 20, 20)},
        {false, 0, 100, Rect(3, 104, 12, 20)},
        {false, 100, 0, Rect(3, 84, 12, 20)},
    };
    for (const Case& c : cases)
    {
        s_Drawn.clear();
        const Rect track = c.horizontal ? Rect(0, 0, 208, 20) : Rect(0, 0, 20, 208);
        Pass(EventType::repaint, [&] {
            (void)VE::GUI::Slider(track, 50, 10, c.start, c.end, m_Track, m_Thumb, c.horizontal, 77);
        });
        ASSERT_EQ(DrawsOf(m_Thumb).size(), 1u);
        EXPECT_TRUE(SameRect(DrawsOf(m_Thumb)[0].rect, c.thumb))
            << c.horizontal << " " << c.start << "..." << c.end << ": " << RectText(DrawsOf(m_Thumb)[0].rect);
    }
}

TEST_F(GUISliderTest, ATroughClickPagesByNineTenthsOfTheSizeInTheRangesSense)
{
    // A 200-wide track of 0...100 (or 100...0) with size 10: the thumb at 50 is [100, 120) (reversed: [80, 100)).
    struct Case
    {
        float left, right, press, result;
        bool changed;
    };
    // A page is 0.9 * 10 = 9. Pressing at 150, beyond the thumb, gives 59 in 0 to 100 but 41 in
    // 100 to 0, because the value moves towards the bound on the pressed side. The presses at 110
    // and 90 hit the thumb itself, so they grab it and change nothing.
    const Case cases[] = {
        {0, 100, 150, 59, true}, {0, 100, 30, 41, true}, {0, 100, 110, 50, false},
        {100, 0, 150, 41, true}, {100, 0, 30, 59, true}, {100, 0, 90, 50, false},
    };
    for (const Case& c : cases)
    {
        // A control left hot by the previous case could keep this press from being taken.
        GetEternalGUIState().hotControl = 0;
        float value = 0;
        bool changed = false;
        Pass(EventType::mouseDown, Vector2(c.press, 10), [&] {
            value = VE::GUI::HorizontalScrollbar(Rect(0, 0, 200, 20), 50, 10, c.left, c.right);
            changed = VE::GUI::get_changed();
        });
        EXPECT_EQ(value, c.result) << c.left << "..." << c.right << " pressed at " << c.press;
        EXPECT_EQ(changed, c.changed) << c.left << "..." << c.right << " pressed at " << c.press;
        Release();
    }
}

TEST_F(GUISliderTest, DraggingAScrollbarsThumbByItsLengthMovesItBySize)
{
    // The thumb at 50 covers [100, 120), so 110 is a grab and the value stays.
    float value = Scrollbar(EventType::mouseDown, Vector2(110, 10), Rect(0, 0, 200, 20), 50, 10, 0, 100);
    EXPECT_EQ(value, 50);
    // 20 pixels at 2 pixels per value add 10, which is the size the thumb stands for.
    value = Scrollbar(EventType::mouseDrag, Vector2(130, 10), Rect(0, 0, 200, 20), value, 10, 0, 100);
    EXPECT_EQ(value, 60);
    value = Scrollbar(EventType::mouseDrag, Vector2(400, 10), Rect(0, 0, 200, 20), value, 10, 0, 100);
    // The pointer is far past the end, and the value stops at 100 - 10 = 90 so that the thumb
    // stays on the track.
    EXPECT_EQ(value, 90);
}

TEST_F(GUISliderTest, AHeldPageClickRepeatsPausesAcrossTheThumbAndLetsGoWhenTheThumbArrives)
{
    const Rect position(0, 0, 200, 20);
    // A page click acts on the press itself, taking 50 to 59 at once, whereas an arrow waits for
    // the next repaint.
    float value = Scrollbar(EventType::mouseDown, Vector2(180, 10), position, 50, 10, 0, 100);
    EXPECT_EQ(value, 59);
    // Kept so that the loop can tell whether this same control still holds the mouse, and not
    // merely whether some control does.
    const int32_t hot = GetEternalGUIState().hotControl;
    ASSERT_NE(hot, 0);
    struct Step
    {
        int64_t ms;
        float x;
        float value;
        bool held;
    };
    // Pages follow the arrows' timing: at 250 ms, then 30 ms later. On the far side of the thumb
    // the hold pauses without being lost, so the return at 410 pages again, from 77 to 86. By the
    // next repaint the thumb covers the pointer at 180, so the control lets go and the value stays
    // at 86 from then on.
    const Step steps[] = {
        {0, 180, 59, true},   {249, 180, 59, true}, {250, 180, 68, true}, {279, 180, 68, true},
        {280, 180, 77, true},  // the thumb is now [154, 174)
        {400, 50, 77, true},   // the other side of the thumb: paused, still held
        {410, 180, 86, true},  // back: the thumb is [172, 192), under the pointer
        {500, 180, 86, false}, {600, 180, 86, false},
    };
    for (const Step& s : steps)
    {
        s_Ms = s.ms;
        value = Scrollbar(EventType::repaint, Vector2(s.x, 10), position, value, 10, 0, 100);
        EXPECT_EQ(value, s.value) << "at " << s.ms << " ms";
        EXPECT_EQ(GetEternalGUIState().hotControl == hot, s.held) << "at " << s.ms << " ms";
    }
}

TEST_F(GUISliderTest, WithoutPageScrollbarsATroughClickJumps)
{
    // The managed scrollbar asks this row whether to page, so binding it to a function that
    // returns false switches the troughs to jumping.
    EC::RegisterEngineCall(EC::GUI_get_usePageScrollbars, [] { return false; });
    // The thumb is 20 wide: centred on 150 its value is (150 - 10) / 2 - 5.
    float value = Scrollbar(EventType::mouseDown, Vector2(150, 10), Rect(0, 0, 200, 20), 50, 10, 0, 100);
    EXPECT_EQ(value, 65);
    value = Scrollbar(EventType::mouseDrag, Vector2(160, 10), Rect(0, 0, 200, 20), value, 10, 0, 100);
    // The jump also starts a drag: 10 more pixels at 2 pixels per value add 5 to the jumped value.
    EXPECT_EQ(value, 70);
}

TEST_F(GUISliderTest, AnEmptyRangeDrawsNoThumbAndTakesNoMouse)
{
    float value = 0;
    // Start and end are both 5, so there is no ratio of pixels to value and no place to put a
    // thumb. The track is still drawn.
    Pass(EventType::repaint, Vector2(50, 10), [&] {
        value = VE::GUI::HorizontalSlider(Rect(0, 0, 200, 20), 5, 5, 5, m_Track, m_Thumb);
    });
    EXPECT_EQ(value, 5);
    EXPECT_EQ(DrawsOf(m_Track).size(), 1u);
    EXPECT_TRUE(DrawsOf(m_Thumb).empty());
    Pass(EventType::mouseDown, Vector2(50, 10), [&] {
        value = VE::GUI::HorizontalSlider(Rect(0, 0, 200, 20), 5, 5, 5, m_Track, m_Thumb);
    });
    EXPECT_EQ(value, 5);
    EXPECT_EQ(GetEternalGUIState().hotControl, 0);
    // The press is left unused, so another control under the pointer can still take it.
    EXPECT_EQ(EventTypeNow(), EventType::mouseDown);
}

TEST_F(GUISliderTest, AMouseUpLeavesAnotherControlHot)
{
    // Stands for some other control that is being held. The slider may end only a hold of its own,
    // so the ID has to survive the mouse-up, and the event has to stay unused.
    GetEternalGUIState().hotControl = 4321;
    Pass(EventType::mouseUp, Vector2(50, 10), [&] {
        (void)VE::GUI::HorizontalSlider(Rect(0, 0, 200, 20), 5, 0, 10, m_Track, m_Thumb);
    });
    EXPECT_EQ(GetEternalGUIState().hotControl, 4321);
    EXPECT_EQ(EventTypeNow(), EventType::mouseUp);
}

TEST_F(GUISliderTest, ANullStyleLeavesTheValueAndDrawsNothing)
{
    for (EventType type : {EventType::mouseDown, EventType::repaint})
    {
        float value = 0;
        Pass(type, Vector2(50, 10), [&] {
            // One call lacks the track style and the other the thumb style. Each should hand back
            // its value unchanged, so the sum is 3 + 4 = 7.
            value = VE::GUI::HorizontalSlider(Rect(0, 0, 200, 20), 3, 0, 10, nullptr, m_Thumb) +
                    VE::GUI::VerticalSlider(Rect(0, 0, 20, 200), 4, 0, 10, m_Track, nullptr);
        });
        EXPECT_EQ(value, 7);
        // Nothing is drawn even with the style that was given: a single null style is enough to
        // skip the whole control.
        EXPECT_TRUE(s_Drawn.empty());
        EXPECT_EQ(GetEternalGUIState().hotControl, 0);
    }
}

TEST_F(GUISliderTest, OutsideAPassEverySliderAndScrollbarRaisesAnArgumentError)
{
    const Rect r(0, 0, 100, 20);
    // These run without Pass around them, so no GUI event is in progress. The list mixes the short
    // forms, the forms with styles and the general Slider, so that each of these ways in is
    // checked.
    const std::function<void()> calls[] = {
        [&] { (void)VE::GUI::HorizontalSlider(r, 0, 0, 1); },
        [&] { (void)VE::GUI::VerticalSlider(r, 0, 0, 1, m_Track, m_Thumb); },
        [&] { (void)VE::GUI::Slider(r, 0, 0, 0, 1, m_Track, m_Thumb, true, 1); },
        [&] { (void)VE::GUI::HorizontalScrollbar(r, 0, 1, 0, 10); },
        [&] { (void)VE::GUI::VerticalScrollbar(r, 0, 1, 0, 10, m_Track); },
    };
    for (const auto& call : calls)
        EXPECT_TRUE(dynamic_cast<managed::ArgumentException*>(CatchManaged(call).Get()));
}

} // namespace
} // namespace managedguitest
