// The slider: rounding then clamping, the range setters, the thumb and value bar, keys, wheel, presses, enabling.
#include "GuiKit/Controls/dfSlider.h"
#include "GuiKit/Controls/dfSprite.h"
#include "GuiKit/Render/dfRenderData.h"
#include "GuiKit/Tests/GuiKitTestSupport.h"
#include "GuiKit/Tests/RenderTestSupport.h"
#include "GuiKit/Tests/ScrollTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>

namespace SliderTestsLocal {

using namespace GuiKit;
using managed::Ref;
using scrolltest::Heard;
using scrolltest::MouseAt;
using VelmoEngine::Vector2;
using VelmoEngine::Vector3;

// Fixture for sliders without a parent. Tests that need a parent above the slider, or its state
// before the first Step, create it with AddControl themselves.
class SliderTest : public guikittest::GuiKitTest
{
protected:
    // Runs one Step before sizing, then replaces the 100 x 25 that an unsized slider gets when it
    // is enabled. The default of 200 x 20 makes 2 pixels per unit in the range 0 to 100.
    Ref<dfSlider> MakeSlider(Vector2 size = Vector2(200, 20))
    {
        Ref<dfSlider> slider = AddControl<dfSlider>();
        Step();
        slider->set_Size(size);
        return slider;
    }
};

// The step is applied before the range: 150 ends at the maximum of 100. For -3.2 the remainder is
// -0.2, which is below half a step, so the value goes down to -4 and not to the nearer -3.
TEST_F(SliderTest, ValueIsRoundedToTheStepThenClamped)
{
    struct Case
    {
        float min, step, set, expected;
    };
    const Case cases[] = {
        {0, 1, 37.5f, 38},  // a remainder of half a step rounds up
        {0, 1, 37.4f, 37},
        {0, 1, 150, 100},
        {0, 1, -3, 0},
        {-10, 1, -3.2f, -4},  // the remainder keeps the value's sign: negatives round down
        {-10, 1, -3.7f, -4},
        {0, 0, 37.25f, 37.25f},  // no step: clamped only
    };
    for (const Case& c : cases)
    {
        Ref<dfSlider> slider = MakeSlider();
        slider->set_MinValue(c.min);
        slider->set_ValueStep(c.step);
        // Set after the minimum and the step, since those setters can move the value themselves.
        slider->set_Value(c.set);
        EXPECT_FLOAT_EQ(slider->get_Value(), c.expected) << "min " << c.min << " step " << c.step << " set " << c.set;
    }
}

TEST_F(SliderTest, ValueChangesReachObserversUpTheHierarchy)
{
    Ref<dfControl> holder = AddControl<dfControl>(nullptr, "Holder");
    Ref<scrolltest::ValueObserver> observer = managed::As<scrolltest::ValueObserver>(
        holder->get_gameObject()->AddComponent(managed::TypeOf<scrolltest::ValueObserver>()));
    ASSERT_TRUE(observer);
    Ref<dfSlider> slider = AddControl<dfSlider>(holder, "Slider");
    Step();
    slider->set_Value(37.5f);
    ASSERT_EQ(observer->heard.size(), 1u);
    EXPECT_EQ(observer->heard[0], "Slider 38.000000");
}

// Each setter fits the current value to the new limits and raises ValueChanged if it moved. The
// three events are 30, 20 and 50; going back to step 1 leaves 30 as it is and raises none.
TEST_F(SliderTest, RangeAndStepSettersMoveTheValue)
{
    Ref<dfSlider> slider = MakeSlider();
    slider->set_Value(38);
    Heard<float> heard;
    slider->add_ValueChanged(heard.Handler());
    // Rounding as in set_Value would turn 38 into 40; the step setter goes down to 30 instead.
    slider->set_ValueStep(10);
    EXPECT_FLOAT_EQ(slider->get_Value(), 30);  // floored to the new step first
    slider->set_ValueStep(1);
    slider->set_MaxValue(20);
    EXPECT_FLOAT_EQ(slider->get_Value(), 20);
    slider->set_MinValue(50);  // above the maximum: the minimum wins
    EXPECT_FLOAT_EQ(slider->get_Value(), 50);
    ASSERT_EQ(heard.values.size(), 3u);
    EXPECT_FLOAT_EQ(heard.values[2], 50);
}

// The value's share of the length is measured from the left, from the right when right to left,
// and from the bottom when vertical. Value 25 gives 50, 200 - 50 = 150 and, with y down, 200 - 50
// = 150.
TEST_F(SliderTest, ThumbCentreSitsOnTheCentreLine)
{
    struct Case
    {
        dfOrientation orientation;
        bool rightToLeft;
        float value;
        Vector2 size;
        Vector2 expected;  // thumb centre, pixels from the slider's upper-left corner (y down)
    };
    const Case cases[] = {
        {dfOrientation::Horizontal, false, 25, Vector2(200, 20), Vector2(50, 10)},
        {dfOrientation::Horizontal, true, 25, Vector2(200, 20), Vector2(150, 10)},
        {dfOrientation::Vertical, false, 0, Vector2(20, 200), Vector2(10, 200)},  // the bottom edge's middle
        {dfOrientation::Vertical, false, 25, Vector2(20, 200), Vector2(10, 150)},
    };
    for (const Case& c : cases)
    {
        Ref<dfSlider> slider = MakeSlider(c.size);
        Ref<dfControl> thumb = AddControl<dfControl>(slider, "Thumb");
        Step();
        thumb->set_Size(Vector2(10, 10));
        slider->set_Orientation(c.orientation);
        slider->set_RightToLeft(c.rightToLeft);
        slider->set_Thumb(thumb);
        slider->set_Value(c.value);
        // Places the thumb at once, so its position can be read without running another frame.
        slider->PlaceIndicators(slider->get_Value());
        // With the pivot in the middle, the transform's position is the thumb's centre, which is
        // what the comparison below relies on.
        EXPECT_EQ(thumb->get_Pivot(), dfPivotPoint::MiddleCenter);
        const Vector3 expected = scrolltest::WorldAt(slider, c.expected.x, c.expected.y);
        const Vector3 actual = thumb->get_transform()->get_position();
        EXPECT_NEAR(actual.x, expected.x, 1e-4) << "value " << c.value << " rtl " << c.rightToLeft;
        EXPECT_NEAR(actual.y, expected.y, 1e-4) << "value " << c.value << " rtl " << c.rightToLeft;
    }
}

// With minimum and maximum both 5 the value's share would be 0 / 0. It has to count as 0 instead,
// which puts the thumb on the leading edge and gives the bar no width.
TEST_F(SliderTest, AnEmptyRangeShowsTheValueAtItsStart)
{
    Ref<dfSlider> slider = MakeSlider();
    Ref<dfControl> thumb = AddControl<dfControl>(slider, "Thumb");
    Ref<dfControl> bar = AddControl<dfControl>(slider, "Bar");
    Step();
    slider->set_Thumb(thumb);
    slider->set_ValueBar(bar);
    // In this mode the bar's width follows the value's share, so the empty range can be read from
    // its size.
    slider->set_BarMode(dfValueBarMode::Resize);
    slider->set_MinValue(5);
    slider->set_MaxValue(5);
    slider->PlaceIndicators(slider->get_Value());
    // Pixel (0, 10) is the middle of the left edge of the 200 x 20 slider.
    const Vector3 start = scrolltest::WorldAt(slider, 0, 10);
    const Vector3 position = thumb->get_transform()->get_position();
    EXPECT_NEAR(position.x, start.x, 1e-4);
    EXPECT_FALSE(std::isnan(position.y));
    EXPECT_FLOAT_EQ(bar->get_Size().x, 0);
}

TEST_F(SliderTest, ValueBarIsFilledOrResized)
{
    struct Case
    {
        dfOrientation orientation;
        bool rightToLeft;
        dfValueBarMode mode;
        bool sprite;
        dfFillDirection fillDirection;
        bool invertFill;
        Vector2 size;      // the bar's
        Vector2 position;  // the bar's relative position
    };
    // Slider 200 x 20 (vertical: 20 x 200), inset left 2 and right 2, value 50.
    const Case cases[] = {
        {dfOrientation::Horizontal, false, dfValueBarMode::Resize, false, dfFillDirection::Horizontal, false,
         Vector2(96, 20), Vector2(2, 0)},
        {dfOrientation::Horizontal, true, dfValueBarMode::Resize, false, dfFillDirection::Horizontal, false,
         Vector2(96, 20), Vector2(2, 0)},  // right to left does not move a resized bar
        {dfOrientation::Vertical, false, dfValueBarMode::Resize, false, dfFillDirection::Horizontal, false,
         Vector2(16, 100), Vector2(2, 100)},  // it stands on the bottom edge
        {dfOrientation::Vertical, false, dfValueBarMode::FillSprite, true, dfFillDirection::Vertical, true,
         Vector2(16, 200), Vector2(2, 0)},
        {dfOrientation::Horizontal, true, dfValueBarMode::FillSprite, true, dfFillDirection::Horizontal, true,
         Vector2(196, 20), Vector2(2, 0)},
        {dfOrientation::Horizontal, false, dfValueBarMode::FillSprite, false, dfFillDirection::Horizontal, false,
         Vector2(96, 20), Vector2(2, 0)},  // a bar that is no sprite is resized
    };
    for (const Case& c : cases)
    {
        const bool vertical = c.orientation == dfOrientation::Vertical;
        Ref<dfSlider> slider = MakeSlider(vertical ? Vector2(20, 200) : Vector2(200, 20));
        // The sprite is converted to Ref<dfControl> so that both branches of the conditional have
        // the same type.
        Ref<dfControl> bar = c.sprite ? Ref<dfControl>(AddControl<dfSprite>(slider, "Bar"))
                                      : AddControl<dfControl>(slider, "Bar");
        Step();
        // Top and bottom are not set, which is why the expected sizes lose nothing in height.
        Ref<VelmoEngine::RectOffset> inset = VelmoEngine::RectOffset::Create();
        inset->set_left(2);
        inset->set_right(2);
        slider->set_BarInset(inset);
        slider->set_Orientation(c.orientation);
        slider->set_RightToLeft(c.rightToLeft);
        slider->set_BarMode(c.mode);
        slider->set_ValueBar(bar);
        slider->set_Value(50);
        EXPECT_FLOAT_EQ(bar->get_Size().x, c.size.x);
        EXPECT_FLOAT_EQ(bar->get_Size().y, c.size.y);
        EXPECT_FLOAT_EQ(bar->get_RelativePosition().x, c.position.x);
        EXPECT_FLOAT_EQ(bar->get_RelativePosition().y, c.position.y);
        // The fill is checked on sprites only. The plain control in FillSprite mode skips this,
        // and its resized width of 96 is the whole check.
        if (Ref<dfSprite> sprite = managed::As<dfSprite>(bar))
        {
            EXPECT_FLOAT_EQ(sprite->get_FillAmount(), 0.5f);
            EXPECT_EQ(sprite->get_FillDirection(), c.fillDirection);
            EXPECT_EQ(sprite->get_InvertFill(), c.invertFill);
        }
    }
}

// Up and left take one step off, down and right add one, and a key of the other axis does nothing.
// The wheel depends on the orientation: delta +1 lowers a horizontal slider to 49 and raises a
// vertical one to 51.
TEST_F(SliderTest, KeysAndWheelStepAlongTheOrientation)
{
    struct Case
    {
        dfOrientation orientation;
        int32_t key;     // 0: the wheel, delta +1
        float expected;  // from 50
    };
    const Case cases[] = {
        {dfOrientation::Horizontal, scrolltest::kLeft, 49},  {dfOrientation::Horizontal, scrolltest::kRight, 51},
        {dfOrientation::Horizontal, scrolltest::kUp, 50},    {dfOrientation::Vertical, scrolltest::kUp, 49},
        {dfOrientation::Vertical, scrolltest::kDown, 51},    {dfOrientation::Horizontal, 0, 49},
        {dfOrientation::Vertical, 0, 51},
    };
    for (const Case& c : cases)
    {
        Ref<dfSlider> slider = MakeSlider();
        slider->set_Orientation(c.orientation);
        slider->set_Value(50);
        // Key 0 is the table's mark for a wheel case and is never sent as a key.
        if (c.key == 0)
        {
            scrolltest::MouseHeard wheel;
            slider->MouseWheel.Add(wheel.Handler());
            slider->OnMouseWheel(MouseAt(slider, slider, 10, 10, dfMouseButtons::None, 1.0f));
            EXPECT_EQ(wheel.count, 1) << "the slider raises its own wheel event";
        }
        else
            slider->OnKeyDown(scrolltest::Key(slider, c.key));
        EXPECT_FLOAT_EQ(slider->get_Value(), c.expected) << "key " << c.key;
    }
}

// Pixel 150 of 200 is a share of 0.75, so the value is 75, or 25 when right to left. A left press
// raises the slider's own event but does not reach the parent; a right press does both and keeps
// the value at 10.
TEST_F(SliderTest, LeftPressesSetTheValueFromThePointerAndOthersBubble)
{
    struct Case
    {
        dfMouseButtons buttons;
        bool rightToLeft;
        float x;
        float expected;  // from 10
        int parentHeard;
    };
    const Case cases[] = {
        {dfMouseButtons::Left, false, 150, 75, 0},
        {dfMouseButtons::Left, true, 150, 25, 0},
        {dfMouseButtons::Right, false, 150, 10, 1},  // the base behaviour: raised and bubbled, value kept
    };
    for (const Case& c : cases)
    {
        Ref<dfControl> parent = AddControl<dfControl>();
        // MakeSlider gives the slider no parent, so this one is created under the parent whose
        // MouseDown shows whether the press bubbled.
        Ref<dfSlider> slider = AddControl<dfSlider>(parent);
        Step();
        slider->set_Size(Vector2(200, 20));
        slider->set_RightToLeft(c.rightToLeft);
        scrolltest::MouseHeard own, above;
        slider->MouseDown.Add(own.Handler());
        parent->MouseDown.Add(above.Handler());
        slider->OnMouseDown(MouseAt(slider, slider, c.x, 10, c.buttons));
        EXPECT_FLOAT_EQ(slider->get_Value(), c.expected);
        EXPECT_EQ(own.count, 1);
        EXPECT_EQ(above.count, c.parentHeard);
    }
}

// A new slider is 100 x 25 before any Step. The rest repeats the unsized state on a running
// slider, to show that enabling restores the size without raising SizeChanged.
TEST_F(SliderTest, EnablingAnUnsizedSliderSizesItWithoutANotification)
{
    Ref<dfSlider> slider = AddControl<dfSlider>();
    EXPECT_FLOAT_EQ(slider->get_Size().x, 100);
    EXPECT_FLOAT_EQ(slider->get_Size().y, 25);
    Step();
    Heard<Vector2> sizes;
    slider->SizeChanged.Add(sizes.Handler());
    slider->set_enabled(false);
    // Written to the field and not through set_Size, and while the slider is disabled, so the zero
    // size is still there for the next enabling to find and causes no notification itself.
    slider->size = Vector2(0, 0);
    slider->set_enabled(true);
    EXPECT_FLOAT_EQ(slider->get_Size().x, 100);
    EXPECT_TRUE(sizes.values.empty());
}

// The plain item gives one quad of 4 vertices, the bordered one a 4 x 4 grid of 16, and a name the
// atlas lacks gives none. Being disabled changes the colour but not the geometry.
TEST_F(SliderTest, BackgroundIsDrawnFromTheAtlasItemInTheDisabledColourWhileDisabled)
{
    struct Case
    {
        const char* item;
        bool enabled;
        int vertices;
    };
    const Case cases[] = {{"plain", true, 4}, {"bordered", true, 16}, {"missing", true, 0}, {"plain", false, 4}};
    Ref<dfAtlas> atlas = RenderTest::AddAtlasFixture(*MakeGameObject("Atlas"));
    for (const Case& c : cases)
    {
        Ref<dfSlider> slider = MakeSlider();
        slider->set_Atlas(atlas);
        // Set in every case, so the enabled ones also prove that this colour is not used while the
        // slider is enabled.
        slider->set_DisabledColor(VelmoEngine::Color32(10, 20, 30, 255));
        slider->set_BackgroundSprite(managed::String::FromUtf8(c.item));
        slider->set_IsEnabled(c.enabled);
        Ref<dfRenderData> data = slider->GetRenderData();
        // Render data is expected even for the missing item; it is only empty.
        ASSERT_TRUE(data);
        EXPECT_EQ(data->Vertices->get_Count(), c.vertices) << c.item;
        // Without vertices there is no first colour to read.
        if (c.vertices > 0)
        {
            // Red alone tells the two states apart: 10 comes from the disabled colour, 255 from
            // the normal one.
            EXPECT_EQ(data->Colors->get_Item(0).r, c.enabled ? 255 : 10) << c.item;
        }
    }
}

} // namespace SliderTestsLocal
