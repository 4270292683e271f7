// The progress bar: value and range, slider input, and the progress sprite's width or fill.
#include <gtest/gtest.h>

#include "GuiKit/Controls/dfProgressBar.h"
#include "GuiKit/Tests/TextTestSupport.h"

#include <vector>

namespace progressbartests {

using namespace GuiKit;
using namespace GuiKit::TextTests;

using managed::Ref;
using VelmoEngine::Vector2;

// Feeds a dfProgressBar values, input events and sprites, and checks the value or the drawn quads
// that result. MakeBar gives each case a new bar whose padding leaves 200 pixels for progress, so
// one pixel is 0.005 of the default range from 0 to 1. Input tests call the bar's handlers
// directly with built event arguments, then read both the value and whether the event was marked
// used. The last test reads the render data instead.
class ProgressBar : public TextControlsTest
{
protected:
    Ref<dfProgressBar> MakeBar()
    {
        Ref<dfProgressBar> bar = AddControl<dfProgressBar>();
        bar->set_Size(Vector2(220.0f, 20.0f));
        bar->set_Padding(Offset(10, 10, 0, 0)); // a progress area 200 wide
        return bar;
    }
};

TEST_F(ProgressBar, ValueSettersClampAndRaiseOnce)
{
    Ref<dfProgressBar> bar = MakeBar();
    std::vector<float> seen;
    bar->add_ValueChanged(FloatRecorder(seen));
    // No event is expected, as a new bar already stands at 0.25. The next call adds too little to
    // change a float of that size.
    bar->set_Value(0.25f);
    bar->set_Value(0.25f + 1e-9f);
    EXPECT_TRUE(seen.empty());
    // Lowering the maximum below the value pulls the value down to 0.1 and raises the event, just
    // as a direct set would.
    bar->set_MaxValue(0.1f);
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_FLOAT_EQ(bar->get_Value(), 0.1f);
    bar->set_Value(5.0f);
    EXPECT_EQ(seen.size(), 1u); // already at the maximum
    // The minimum is now above the maximum of 0.1, and the value follows the minimum up to 0.5.
    bar->set_MinValue(0.5f);
    EXPECT_FLOAT_EQ(bar->get_Value(), 0.5f);
    EXPECT_EQ(seen.size(), 2u);
}

TEST_F(ProgressBar, SliderInput)
{
    struct Case
    {
        const char* name;
        bool slider;
        float from;
        // Picks the handler to call and which of the next two fields counts: the wheel reads
        // amount, a key or a press reads keyOrButtons.
        int kind; // 0 wheel, 1 key, 2 press
        float amount;
        int32_t keyOrButtons;
        float to;
        bool used;
    };
    // One step is 0.1. A wheel of 1 gives 0.5 - 0.1 = 0.4; -1.6 would give 0.66 unrounded but
    // lands on 0.7. An arrow from 0.95 would reach 1.05 and is held at 1. In rows the bar ignores,
    // the event must also stay unused, so that other handlers can tell it was not consumed.
    const Case cases[] = {
        {"wheel up lowers", true, 0.5f, 0, 1.0f, 0, 0.4f, true},
        {"wheel rounds", true, 0.5f, 0, -1.6f, 0, 0.7f, true},
        {"right arrow", true, 0.5f, 1, 0.0f, 275, 0.6f, true},
        {"right arrow stops at 1", true, 0.95f, 1, 0.0f, 275, 1.0f, true},
        {"left arrow", true, 0.5f, 1, 0.0f, 276, 0.4f, true},
        {"other key", true, 0.5f, 1, 0.0f, 97, 0.5f, false},
        {"not a slider: key", false, 0.5f, 1, 0.0f, 275, 0.5f, false},
        {"not a slider: wheel", false, 0.5f, 0, 1.0f, 0, 0.5f, false},
        {"right button only", true, 0.5f, 2, 1.0f, 2, 0.5f, false},
    };
    for (const Case& c : cases)
    {
        Ref<dfProgressBar> bar = MakeBar();
        bar->set_ActAsSlider(c.slider);
        bar->set_Value(c.from);
        bool used = false;
        if (c.kind == 0)
        {
            Ref<dfMouseEventArgs> args = WheelArgs(bar, c.amount);
            bar->OnMouseWheel(args);
            used = args->get_Used();
        }
        else if (c.kind == 1)
        {
            Ref<dfKeyEventArgs> args = KeyArgs(bar, c.keyOrButtons, 0);
            bar->OnKeyDown(args);
            used = args->get_Used();
        }
        else
        {
            // At x = 200 an accepted press would give (200 - 10) / 200 = 0.95, so a value still at
            // 0.5 shows the button was refused.
            Ref<dfMouseEventArgs> args = MouseArgsAt(bar, Vector2(200.0f, 10.0f), c.keyOrButtons);
            bar->OnMouseDown(args);
            used = args->get_Used();
        }
        EXPECT_NEAR(bar->get_Value(), c.to, 1e-5f) << c.name;
        EXPECT_EQ(used, c.used) << c.name;
    }
}

TEST_F(ProgressBar, PointerMapsAlongTheProgressArea)
{
    struct Case
    {
        float x; // pixels from the control's left edge
        float value;
    };
    // The area runs from 10 to 210.
    const Case cases[] = {{110.0f, 0.5f}, {210.0f, 1.0f}, {300.0f, 1.0f}, {10.0f, 0.0f}, {0.0f, 0.0f}};
    for (const Case& c : cases)
    {
        Ref<dfProgressBar> bar = MakeBar();
        bar->set_ActAsSlider(true);
        bar->OnMouseDown(MouseArgsAt(bar, Vector2(c.x, 10.0f)));
        // The value is (x - 10) / 200 held to 0..1: 110 gives 0.5, 300 would give 1.45 and becomes
        // 1, and 0 would give -0.05 and becomes 0.
        EXPECT_NEAR(bar->get_Value(), c.value, 1e-4f) << c.x;
    }
}

TEST_F(ProgressBar, ProgressSpriteWidthOrFill)
{
    struct Case
    {
        const char* sprite;
        dfValueBarMode mode;
        float value, min, max;
        // The area's 200 times the value's share of the range: 0.25 gives 50 and 0.02 gives 4. In
        // Resize mode a bordered sprite is not drawn narrower than its borders, so 4 becomes 8.
        float width;      // pixels the progress quads span
        // Resize squeezes the whole texture into the width, so this stays 1; FillSprite cuts the
        // texture off at the same share as the width.
        float uvFraction; // of the item's texture width
    };
    // "bordered" has a horizontal border sum of 8; the area is 200 wide.
    const Case cases[] = {
        {"bordered", dfValueBarMode::Resize, 0.25f, 0.0f, 1.0f, 50.0f, 1.0f},
        {"bordered", dfValueBarMode::Resize, 0.02f, 0.0f, 1.0f, 8.0f, 1.0f},
        {"plain", dfValueBarMode::Resize, 0.02f, 0.0f, 1.0f, 4.0f, 1.0f},
        {"plain", dfValueBarMode::FillSprite, 0.25f, 0.0f, 1.0f, 50.0f, 0.25f},
        {"plain", dfValueBarMode::Resize, 3.0f, 3.0f, 3.0f, 0.0f, 1.0f}, // a zero range draws at t = 0
        {"plain", dfValueBarMode::FillSprite, 3.0f, 3.0f, 3.0f, 0.0f, 0.0f},
    };
    for (const Case& c : cases)
    {
        Ref<dfProgressBar> bar = MakeBar();
        bar->set_Atlas(TestAtlas());
        bar->set_ProgressSprite(Text(c.sprite));
        bar->set_FillMode(c.mode);
        // The range goes in before the value, because a value of 3 set first would be clamped to
        // the default maximum of 1.
        bar->set_MaxValue(c.max);
        bar->set_MinValue(c.min);
        bar->set_Value(c.value);
        const QuadExtent extent = Extent(bar->GetRenderData(), 0, c.sprite);
        EXPECT_NEAR(extent.width, c.width, 1e-3f) << c.sprite << " " << c.value;
        EXPECT_NEAR(extent.uvFraction, c.uvFraction, 1e-4f) << c.sprite << " " << c.value;
    }
}

} // namespace progressbartests
