// The scroll bar: value model, thumb layout, auto-hide, inset, keys, wheel, pointer and buttons.
#include "GuiKit/Controls/dfScrollbar.h"
#include "GuiKit/Tests/GuiKitTestSupport.h"
#include "GuiKit/Tests/ScrollTestSupport.h"

#include <gtest/gtest.h>

namespace ScrollbarTestsLocal {

// The observer script of the scroll group's tests (ScrollTestSupport.h), declared once for all of them.
monotest::ScriptImageRegistration s_Scripts(monotest::kTestScriptsImage, [](managed::Image& image) {
    // The GuiKit image is registered before the observer is declared, because the observer's
    // message methods take GuiKit's dfControl as their first parameter.
    GuiKit::RegisterGuiKitImage();
    managed::DeclareScriptClasses<scrolltest::ValueObserver>(image);
});

using namespace GuiKit;
using managed::Ref;
using scrolltest::Heard;
using scrolltest::MouseAt;
using VelmoEngine::Vector2;
using VelmoEngine::Vector3;

// Fixture that keeps the controls under test in members. A test that loops over cases calls Build
// again for each one, which adds a new bar and overwrites the members, so they refer to the latest
// build only.
class ScrollbarTest : public guikittest::GuiKitTest
{
protected:
    // A horizontal bar 200 x 20 with a track over its whole size and a thumb, both its children.
    void Build(dfOrientation orientation = dfOrientation::Horizontal)
    {
        // The bar comes first because the track and the thumb are added as its children. The Step
        // that follows runs before any size, track or thumb is assigned.
        bar = AddControl<dfScrollbar>();
        track = AddControl<dfControl>(bar, "Track");
        thumb = AddControl<dfControl>(bar, "Thumb");
        Step();
        // The long side of 200 follows the axis, so the same expected lengths hold for both
        // orientations: 200 pixels for a range of 100 is 2 pixels per unit.
        const Vector2 size = orientation == dfOrientation::Horizontal ? Vector2(200, 20) : Vector2(20, 200);
        bar->set_Size(size);
        track->set_Size(size);
        // Only the size across the track survives layout and is centred there, at (20 - 10) / 2 =
        // 5. The size along the track is recomputed from the page, for example 20 for a page of
        // 10.
        thumb->set_Size(Vector2(10, 10));
        bar->set_Orientation(orientation);
        bar->set_Track(track);
        bar->set_Thumb(thumb);
    }

    // Build fills all three. The button test creates its own bar and leaves the track and the
    // thumb unset.
    Ref<dfScrollbar> bar;
    Ref<dfControl> track;
    Ref<dfControl> thumb;
};

// The upper limit is the maximum less the page, and flooring comes after the clamp. With maximum
// 100 and page 10, 95 is clamped to 90; with page 100 the limit is 0, so 50 becomes 0.
TEST_F(ScrollbarTest, ValueIsClampedToTheLastPageThenFlooredToTheStep)
{
    struct Case
    {
        float min, max, page, step, set, expected;
    };
    const Case cases[] = {
        {0, 100, 1, 1, 99.7f, 99},   // clamp to 99, floor
        {0, 100, 1, 1, 150, 99},
        {0, 100, 1, 1, -5, 0},
        {0.5f, 100, 1, 1, 0.7f, 0},  // the floor works on the value: below the minimum
        {0, 100, 1, 0, 37.25f, 37.25f},
        {0, 100, 1, -1, 37.25f, 37.25f},  // a negative step is stored as 0
        {0, 100, 10, 1, 95, 90},
        {0, 100, 100, 1, 50, 0},
    };
    for (const Case& c : cases)
    {
        // A new bar for each case keeps the range, page and step of the case before from affecting
        // this one.
        Ref<dfScrollbar> scroll = AddControl<dfScrollbar>();
        scroll->set_ValueStep(c.step);
        scroll->set_MinValue(c.min);
        scroll->set_MaxValue(c.max);
        scroll->set_PageSize(c.page);
        // The value goes in last, so that it is clamped and floored with the case's own limits and
        // step, not the defaults.
        scroll->set_Value(c.set);
        EXPECT_FLOAT_EQ(scroll->get_Value(), c.expected) << "min " << c.min << " page " << c.page << " step "
                                                         << c.step << " set " << c.set;
        // Matters for the case with step -1: the value alone would not tell a stored 0 from a
        // negative step that is merely ignored.
        EXPECT_GE(scroll->get_ValueStep(), 0.0f);
    }
}

// The observer sits on the holder and not on the bar, so a message it records must have travelled
// up from the child. Its text starts with the sender's name, which shows that the bar and not the
// holder is passed as the control.
TEST_F(ScrollbarTest, ValueChangesReachObserversUpTheHierarchy)
{
    Ref<dfControl> holder = AddControl<dfControl>(nullptr, "Holder");
    Ref<scrolltest::ValueObserver> observer = managed::As<scrolltest::ValueObserver>(
        holder->get_gameObject()->AddComponent(managed::TypeOf<scrolltest::ValueObserver>()));
    ASSERT_TRUE(observer);
    Ref<dfScrollbar> scroll = AddControl<dfScrollbar>(holder, "Bar");
    Step();
    scroll->set_Value(12);
    // The repeated value must send nothing, which is why exactly one message is expected below.
    scroll->set_Value(12);
    ASSERT_EQ(observer->heard.size(), 1u);
    // std::to_string prints a float with six decimals, hence 12.000000.
    EXPECT_EQ(observer->heard[0], "Bar 12.000000");
}

TEST_F(ScrollbarTest, ValueChangedIsFoundByNameAmongTheControlsEvents)
{
    Ref<dfScrollbar> scroll = AddControl<dfScrollbar>();
    Heard<float> heard;
    scroll->add_ValueChanged(heard.Handler());
    // The arguments follow the handler's parameters: the sending control, then the new value. The
    // 3 is passed straight to the handlers and is never set on the bar.
    const managed::Value args[] = {managed::Value::FromObject(Ref<dfControl>(scroll)), managed::Value::Float(3)};
    scroll->RaiseEvent(managed::String::FromUtf8("ValueChanged"), args);
    ASSERT_EQ(heard.values.size(), 1u);
    EXPECT_FLOAT_EQ(heard.values[0], 3);
    scroll->RemoveEventHandlers(managed::String::FromUtf8("ValueChanged"));
    EXPECT_FALSE(scroll->ValueChanged.HasHandlers());
    // The handler is added again because the removal by name has just emptied the event; otherwise
    // the check after RemoveAllEventHandlers would hold whatever that call did.
    scroll->add_ValueChanged(heard.Handler());
    scroll->RemoveAllEventHandlers();
    EXPECT_FALSE(scroll->ValueChanged.HasHandlers());
}

// The thumb is pushed out of place by hand, then the current value is set again. No event may
// follow, yet the thumb must return to 45 / 90 * 180 = 90.
TEST_F(ScrollbarTest, SettingTheSameValueRaisesNothingButLaysOutTheThumb)
{
    Build();
    bar->set_PageSize(10);
    bar->set_Value(45);
    Heard<float> heard;
    // Added after the first set_Value, so the change to 45 is not counted and the only event heard
    // is the one for 46.
    bar->add_ValueChanged(heard.Handler());
    thumb->set_RelativePosition(Vector3(0, 0, 0));
    bar->set_Value(45);
    EXPECT_TRUE(heard.values.empty());
    EXPECT_FLOAT_EQ(thumb->get_RelativePosition().x, 90);
    bar->set_Value(46);
    ASSERT_EQ(heard.values.size(), 1u);
    EXPECT_FLOAT_EQ(heard.values[0], 46);
}

// The length is the page's share of the range, 10 / 100 * 200 = 20, which leaves 180 of travel. A
// minimum of 30 leaves 170, so value 45 of 90 lands at 85.
TEST_F(ScrollbarTest, ThumbLengthShowsThePageAndItsTravelTheValue)
{
    struct Case
    {
        dfOrientation orientation;
        float page, value, thumbMinimum;
        bool visible;
        float length, along;  // along the track, from its leading edge
    };
    const Case cases[] = {
        {dfOrientation::Horizontal, 10, 45, 0, true, 20, 90},   // 45 / 90 * 180
        {dfOrientation::Horizontal, 10, 0, 0, true, 20, 0},
        {dfOrientation::Horizontal, 10, 90, 0, true, 20, 180},
        {dfOrientation::Horizontal, 10, 45, 30, true, 30, 85},  // the minimum width shrinks the travel
        {dfOrientation::Vertical, 10, 45, 0, true, 20, 90},
        {dfOrientation::Horizontal, 100, 0, 0, false, 0, 0},    // the page holds the whole range
    };
    for (const Case& c : cases)
    {
        Build(c.orientation);
        // The minimum is given along the track only, so the size across it, and with it the
        // centring at 5, is unaffected.
        thumb->set_MinimumSize(c.orientation == dfOrientation::Horizontal ? Vector2(c.thumbMinimum, 0)
                                                                          : Vector2(0, c.thumbMinimum));
        bar->set_PageSize(c.page);
        bar->set_Value(c.value);
        const bool horizontal = c.orientation == dfOrientation::Horizontal;
        EXPECT_EQ(thumb->GetIsVisibleRaw(), c.visible);
        // A hidden thumb has no layout worth checking; the length and position in that case are
        // fillers.
        if (!c.visible)
            continue;
        const Vector2 size = thumb->get_Size();
        const Vector3 position = thumb->get_RelativePosition();
        EXPECT_FLOAT_EQ(horizontal ? size.x : size.y, c.length) << "page " << c.page << " value " << c.value;
        EXPECT_FLOAT_EQ(horizontal ? position.x : position.y, c.along) << "page " << c.page << " value " << c.value;
        // Centred across the track: 20 wide track, 10 wide thumb.
        EXPECT_FLOAT_EQ(horizontal ? position.y : position.x, 5);
    }
}

// A page of 99.5 in a range of 100 already counts as fitting, while 50 does not. Outside play mode
// the bar stays visible even when the page holds everything.
TEST_F(ScrollbarTest, AutoHideHidesTheBarWhileTheRangeFitsOnePage)
{
    struct Case
    {
        float page;
        bool playing, visible;
    };
    const Case cases[] = {{100, true, false}, {99.5f, true, false}, {50, true, true}, {100, false, true}};
    for (const Case& c : cases)
    {
        // The play state is set before the bar exists, so creation and both setters run under it.
        // Visibility is then read without a Step, so it must already be right when set_PageSize
        // returns.
        SetPlaying(c.playing);
        Ref<dfScrollbar> scroll = AddControl<dfScrollbar>();
        scroll->set_AutoHide(true);
        scroll->set_PageSize(c.page);
        EXPECT_EQ(scroll->GetIsVisibleRaw(), c.visible) << "page " << c.page << " playing " << c.playing;
    }
}

// The bar is horizontal, so left and right are kept and top and bottom are set to 0. This happens
// in the caller's own object, not in a copy: the getter returns the same instance and the passed
// inset itself is changed.
TEST_F(ScrollbarTest, ThumbInsetKeepsOnlyTheSidesAlongTheTrackInTheGivenObject)
{
    Build();
    Ref<VelmoEngine::RectOffset> inset = VelmoEngine::RectOffset::Create();
    inset->set_left(2);
    inset->set_right(2);
    inset->set_top(3);
    inset->set_bottom(3);
    bar->set_ThumbInset(inset);
    EXPECT_EQ(bar->get_ThumbInset().Get(), inset.Get());
    EXPECT_EQ(inset->get_left(), 2);
    EXPECT_EQ(inset->get_right(), 2);
    EXPECT_EQ(inset->get_top(), 0);
    EXPECT_EQ(inset->get_bottom(), 0);
}

// Left and up subtract one step, right and down add one. A key of the other axis leaves the value
// at 50 and the arguments unused, and reaches the parent.
TEST_F(ScrollbarTest, ArrowKeysOfTheBarsAxisStepAndOthersBubble)
{
    struct Case
    {
        dfOrientation orientation;
        int32_t key;
        float expected;  // from 50
        bool bubbled;
    };
    const Case cases[] = {
        {dfOrientation::Horizontal, scrolltest::kLeft, 49, false},
        {dfOrientation::Horizontal, scrolltest::kRight, 51, false},
        {dfOrientation::Horizontal, scrolltest::kUp, 50, true},
        {dfOrientation::Vertical, scrolltest::kUp, 49, false},
        {dfOrientation::Vertical, scrolltest::kDown, 51, false},
        {dfOrientation::Vertical, scrolltest::kRight, 50, true},
    };
    for (const Case& c : cases)
    {
        Ref<dfControl> parent = AddControl<dfControl>();
        Ref<dfScrollbar> scroll = AddControl<dfScrollbar>(parent);
        Step();
        scroll->set_Orientation(c.orientation);
        // 50 leaves room on both sides, so the clamp cannot hide a step in either direction.
        scroll->set_Value(50);
        int parentHeard = 0;
        parent->KeyDown.Add(dfKeyEventHandler::FromCallable(
            [&parentHeard](Ref<dfControl>, Ref<dfKeyEventArgs>) { ++parentHeard; }));
        Ref<dfKeyEventArgs> args = scrolltest::Key(scroll, c.key);
        scroll->OnKeyDown(args);
        EXPECT_FLOAT_EQ(scroll->get_Value(), c.expected) << "key " << c.key;
        EXPECT_EQ(args->get_Used(), !c.bubbled);
        EXPECT_EQ(parentHeard, c.bubbled ? 1 : 0) << "key " << c.key;
    }
}

// A delta of +1 takes one step off, 50 to 49. The arguments are marked as used and the bar's own
// MouseWheel event stays silent, unlike the slider's.
TEST_F(ScrollbarTest, WheelUpLowersTheValueWithoutRaisingTheWheelEvent)
{
    Build();
    bar->set_Value(50);
    scrolltest::MouseHeard wheel;
    bar->MouseWheel.Add(wheel.Handler());
    Ref<dfMouseEventArgs> args = MouseAt(bar, bar, 100, 10, dfMouseButtons::None, 1.0f);
    bar->OnMouseWheel(args);
    EXPECT_FLOAT_EQ(bar->get_Value(), 49);
    EXPECT_TRUE(args->get_Used());
    EXPECT_EQ(wheel.count, 0);
}

// With value 40 and page 10 the thumb covers pixels 80 to 100. A press beyond it moves by one page
// and not to the pointer: pixel 190 gives 50, not 95.
TEST_F(ScrollbarTest, PressesOnTheTrackPageTowardsThePointer)
{
    struct Case
    {
        float x;  // pixel on the track
        dfMouseButtons buttons;
        float expected;  // from 40 with page 10
        bool used;
    };
    const Case cases[] = {
        {190, dfMouseButtons::Left, 50, true},   // right of the page
        {20, dfMouseButtons::Left, 30, true},    // left of it
        {90, dfMouseButtons::Left, 40, true},    // inside the current page
        {190, dfMouseButtons::Right, 40, false}, // not handled: the base behaviour
    };
    for (const Case& c : cases)
    {
        Build();
        bar->set_PageSize(10);
        bar->set_Value(40);
        scrolltest::MouseHeard down;
        bar->MouseDown.Add(down.Handler());
        // The track is the source of the arguments although the bar's handler is called, as for a
        // press on the child that reaches its parent.
        Ref<dfMouseEventArgs> args = MouseAt(track, track, c.x, 10, c.buttons);
        bar->OnMouseDown(args);
        EXPECT_FLOAT_EQ(bar->get_Value(), c.expected) << "x " << c.x;
        EXPECT_EQ(args->get_Used(), c.used);
        EXPECT_EQ(down.count, c.used ? 0 : 1) << "the base raiser runs only for presses not handled";
    }
}

TEST_F(ScrollbarTest, DraggingTheThumbKeepsTheGrabPointUnderThePointer)
{
    Build();
    bar->set_PageSize(10);
    bar->set_Value(40);  // the thumb spans 80..100 of the track
    Step();              // the thumb's collider follows it
    // The thumb is the source but the pixel is measured on the track, which stays put while the
    // thumb moves. The press at 85 on a thumb starting at 80 gives the grab offset of 5.
    bar->OnMouseDown(MouseAt(thumb, track, 85, 10));
    EXPECT_FLOAT_EQ(bar->grabOffset.x, 5);
    // Pointer 125 less the offset of 5 puts the thumb at 120, and 120 / 180 * 90 gives the value
    // 60.
    bar->OnMouseMove(MouseAt(thumb, track, 125, 10));
    EXPECT_FLOAT_EQ(bar->get_Value(), 60);
    EXPECT_FLOAT_EQ(thumb->get_RelativePosition().x, 120);
    // The thumb is 20 long, so centring it on pixel 10 puts its start at 0 and the value at 0.
    bar->OnMouseMove(MouseAt(track, track, 10, 10));  // on the track: the page is centred on the pointer
    EXPECT_FLOAT_EQ(bar->get_Value(), 0);
}

TEST_F(ScrollbarTest, ButtonsAreHookedAtStartOnlyAndStayDeadAfterADisable)
{
    // Built by hand because Build already runs a Step, and the buttons must be assigned before the
    // Step in which Start hooks them.
    bar = AddControl<dfScrollbar>();
    Ref<dfControl> increment = AddControl<dfControl>(bar, "Increment");
    Ref<dfControl> decrement = AddControl<dfControl>(bar, "Decrement");
    bar->set_IncrementButton(increment);
    bar->set_DecrementButton(decrement);
    bar->set_Value(50);
    Step();  // Start hooks the buttons
    increment->OnMouseDown(MouseAt(increment, increment, 1, 1));
    EXPECT_FLOAT_EQ(bar->get_Value(), 51);
    // Hovering with the left button, the default of MouseAt, steps just like a press. The right
    // press further down changes nothing.
    decrement->OnMouseHover(MouseAt(decrement, decrement, 1, 1));
    EXPECT_FLOAT_EQ(bar->get_Value(), 50);
    increment->OnMouseDown(MouseAt(increment, increment, 1, 1, dfMouseButtons::Right));
    EXPECT_FLOAT_EQ(bar->get_Value(), 50);

    bar->set_enabled(false);
    bar->set_enabled(true);
    // Even after a further frame the press leaves the value at 50: enabling the bar again does not
    // hook the buttons a second time.
    Step();
    increment->OnMouseDown(MouseAt(increment, increment, 1, 1));
    EXPECT_FLOAT_EQ(bar->get_Value(), 50);
}

// Along the axis the minimums add up, across it the largest counts. Horizontal: 10 + 12 + 20 = 42
// by max(4, 6, 8) = 8. Vertical: max(10, 12, 20) = 20 by 4 + 6 + 8 = 18.
TEST_F(ScrollbarTest, MinimumSizeSumsTheButtonsAndThumbAlongTheAxis)
{
    Build();
    Ref<dfControl> increment = AddControl<dfControl>(bar, "Increment");
    Ref<dfControl> decrement = AddControl<dfControl>(bar, "Decrement");
    increment->set_MinimumSize(Vector2(10, 4));
    decrement->set_MinimumSize(Vector2(12, 6));
    thumb->set_MinimumSize(Vector2(20, 8));
    bar->set_IncrementButton(increment);
    bar->set_DecrementButton(decrement);
    EXPECT_EQ(bar->CalculateMinimumSize().x, 42);
    EXPECT_EQ(bar->CalculateMinimumSize().y, 8);
    bar->set_Orientation(dfOrientation::Vertical);
    EXPECT_EQ(bar->CalculateMinimumSize().x, 20);
    EXPECT_EQ(bar->CalculateMinimumSize().y, 18);
}

} // namespace ScrollbarTestsLocal
