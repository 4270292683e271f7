// Golden buffers (GoldenTestSupport.h) of the panel's background, the scroll bar's track and thumb and the
// slider's background and thumb, and the thumb of a scroll bar whose track has no length or that has no track.
#include "GuiKit/Controls/dfNineSliceSprite.h"
#include "GuiKit/Controls/dfPanel.h"
#include "GuiKit/Controls/dfScrollbar.h"
#include "GuiKit/Controls/dfSlider.h"
#include "GuiKit/Render/dfRenderData.h"
#include "GuiKit/Tests/GoldenTestSupport.h"
#include "GuiKit/Tests/GuiKitTestSupport.h"
#include "GuiKit/Tests/RenderTestSupport.h"
#include "GuiKit/Tests/ScrollTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace scrollrendertest {

using namespace GuiKit;
using managed::Ref;
using RenderTest::GoldenBuffer;
using VelmoEngine::Color32;
using VelmoEngine::Vector2;
using VelmoEngine::Vector3;

// "bordered" nine-sliced with these corners.
GoldenBuffer NineSlice(std::vector<Vector3> vertices, Color32 color)
{
    GoldenBuffer golden = goldentest::Bordered(0, 0, 0, 0, color);
    golden.vertices = std::move(vertices);
    return golden;
}
// Its corners at (w, h) from the upper-left corner at the pivot.
std::vector<Vector3> BorderedAt(float w, float h) { return goldentest::Bordered(0, 0, w, h, Color32()).vertices; }

const Color32 kWhite(255, 255, 255, 255);

class ScrollRenderTest : public guikittest::GuiKitTest
{
protected:
    // The control's buffer in a render pass; null when it gave none.
    Ref<dfRenderData> BufferOf(const Ref<dfControl>& control)
    {
        for (const guikittest::Rendered& rendered : RenderPass())
            if (rendered.control.Get() == control.Get())
                return rendered.data;
        return nullptr;
    }

    Ref<dfNineSliceSprite> Sliced(const Ref<dfControl>& parent, const char* name)
    {
        Ref<dfNineSliceSprite> sprite = AddControl<dfNineSliceSprite>(parent, name);
        sprite->set_SpriteName(managed::String::FromUtf8(RenderTest::kBorderedItem));
        return sprite;
    }
};

// At a unit and at half a unit per pixel (the root's UI scale halved): every position scales.
TEST_F(ScrollRenderTest, PanelBackgroundGoldens)
{
    struct Case
    {
        const char* name;
        const char* item;
        Vector2 size;
        dfPivotPoint pivot;
        float opacity;
        GoldenBuffer golden;
    };
    const Color32 teal(10, 200, 180, 255);
    const Color32 halfTeal(10, 200, 180, 127);
    const Case cases[] = {
        {"bordered at 60 x 40", RenderTest::kBorderedItem, {60, 40}, dfPivotPoint::TopLeft, 1.0f,
         NineSlice(BorderedAt(60, 40), teal)},
        // The offset (-30.5, 20.5) is added before each corner is rounded, halves to even: 60 x 40 drawn.
        {"bordered, centred at 61 x 41", RenderTest::kBorderedItem, {61, 41}, dfPivotPoint::MiddleCenter, 0.5f,
         NineSlice({{-30, 20, 0}, {-26, 20, 0}, {-26, 16, 0}, {-30, 16, 0}, {26, 20, 0}, {30, 20, 0}, {30, 16, 0},
                    {26, 16, 0}, {-30, -16, 0}, {-26, -16, 0}, {-26, -20, 0}, {-30, -20, 0}, {26, -16, 0},
                    {30, -16, 0}, {30, -20, 0}, {26, -20, 0}},
                   halfTeal)},
        // The plain quad rounds the offset alone and adds the whole size to it: 61 x 41 drawn.
        {"plain, centred at 61 x 41", RenderTest::kPlainItem, {61, 41}, dfPivotPoint::MiddleCenter, 1.0f,
         {{{-30, 20, 0}, {31, 20, 0}, {31, -21, 0}, {-30, -21, 0}}, goldentest::kPlainUV, {teal, teal, teal, teal},
          {0, 1, 3, 3, 1, 2}}},
    };
    for (const float u : {1.0f, 0.5f})
    {
        m_Root->uiScale = u;  // read by controls made from now on
        for (const Case& c : cases)
        {
            Ref<dfPanel> panel = AddControl<dfPanel>();
            Step();
            panel->set_Pivot(c.pivot);
            panel->set_Size(c.size);
            panel->set_BackgroundSprite(managed::String::FromUtf8(c.item));
            panel->set_BackgroundColor(teal);
            panel->set_Color(Color32(1, 2, 3, 255));  // not the background's colour
            panel->set_Opacity(c.opacity);
            EXPECT_TRUE(RenderTest::BufferMatches(BufferOf(panel), goldentest::Scaled(c.golden, u)))
                << c.name << " at " << u << " units per pixel";
            VelmoEngine::Object::DestroyImmediate(panel->get_gameObject());
        }
    }
}

// Track and thumb are nine-sliced sprites, the track 10 px along the bar; the bar lays the thumb out (from the
// track's place when the thumb is the bar's child, else in its own parent), the children draw.
TEST_F(ScrollRenderTest, ScrollbarTrackAndThumbGoldens)
{
    struct Case
    {
        const char* name;
        dfOrientation orientation;
        bool thumbInTrack;
        float page, value;
        int32_t insetLeft, insetRight, insetTop, insetBottom;
        Vector2 thumbPosition;
        std::vector<Vector3> track, thumb;
    };
    const Case cases[] = {
        // Length 10 / 100 * 200 = 20 less the inset's 4; travel 45 / 90 * 180 = 90, plus the leading inset 2;
        // centred across: (20 - 12) / 2.
        {"horizontal", dfOrientation::Horizontal, false, 10, 45, 2, 2, 0, 0, {102, 4}, BorderedAt(200, 20),
         BorderedAt(16, 12)},
        {"horizontal, the thumb in the track", dfOrientation::Horizontal, true, 10, 45, 2, 2, 0, 0, {92, 4},
         BorderedAt(200, 20), BorderedAt(16, 12)},
        // Length 25 / 100 * 200 = 50 less 4; travel 50 / 75 * 150 = 100, plus the leading inset 3.
        {"vertical", dfOrientation::Vertical, false, 25, 50, 0, 0, 3, 1, {4, 113}, BorderedAt(20, 200),
         BorderedAt(12, 46)},
    };
    for (const Case& c : cases)
    {
        const bool horizontal = c.orientation == dfOrientation::Horizontal;
        Ref<dfScrollbar> bar = AddControl<dfScrollbar>();
        Ref<dfNineSliceSprite> track = Sliced(bar, "Track");
        Ref<dfNineSliceSprite> thumb = Sliced(c.thumbInTrack ? Ref<dfControl>(track) : Ref<dfControl>(bar), "Thumb");
        Step();
        const Vector2 size = horizontal ? Vector2(200, 20) : Vector2(20, 200);
        bar->set_Orientation(c.orientation);
        bar->set_Size(size);
        track->set_Size(size);
        track->set_RelativePosition(horizontal ? Vector3(10, 0, 0) : Vector3(0, 10, 0));
        thumb->set_Size(horizontal ? Vector2(30, 12) : Vector2(12, 30));
        Ref<VelmoEngine::RectOffset> inset = VelmoEngine::RectOffset::Create();
        inset->set_left(c.insetLeft);
        inset->set_right(c.insetRight);
        inset->set_top(c.insetTop);
        inset->set_bottom(c.insetBottom);
        bar->set_ThumbInset(inset);
        bar->set_Track(track);
        bar->set_Thumb(thumb);
        bar->set_PageSize(c.page);
        bar->set_Value(c.value);

        const Vector3 at = thumb->get_RelativePosition();
        EXPECT_FLOAT_EQ(at.x, c.thumbPosition.x) << c.name;
        EXPECT_FLOAT_EQ(at.y, c.thumbPosition.y) << c.name;
        EXPECT_TRUE(RenderTest::BufferMatches(BufferOf(track), NineSlice(c.track, kWhite))) << c.name << " track";
        EXPECT_TRUE(RenderTest::BufferMatches(BufferOf(thumb), NineSlice(c.thumb, kWhite))) << c.name << " thumb";
        VelmoEngine::Object::DestroyImmediate(bar->get_gameObject());
    }
}

// No room along the track: the thumb's length is its minimum (the nine-sliced thumb's own size limit, its border
// sums, applies when it is sized); its travel t * (0 - length) uses the length before that limit and runs back
// from the track's start; the pointer (0 / 0 along the track) leaves a finite value.
TEST_F(ScrollRenderTest, AZeroLengthTrackPlacesTheThumbWithoutRoom)
{
    struct Case
    {
        float thumbMinimum, value;
        float thumbWidth, along;
    };
    const Case cases[] = {
        {0, 45, 8, 0},  // length 0, sized up to 8 by the border; no travel
        {0, 90, 8, 0},
        {10, 0, 10, 0},
        {10, 45, 10, -5},  // 45 / 90 of -10
        {10, 90, 10, -10},
    };
    for (const Case& c : cases)
    {
        Ref<dfScrollbar> bar = AddControl<dfScrollbar>();
        Ref<dfControl> track = AddControl<dfControl>(bar, "Track");
        Ref<dfNineSliceSprite> thumb = Sliced(bar, "Thumb");
        Step();
        bar->set_Size(Vector2(200, 20));
        track->set_Size(Vector2(0, 20));
        thumb->set_Size(Vector2(30, 12));
        thumb->set_MinimumSize(Vector2(c.thumbMinimum, 0));
        bar->set_Track(track);
        bar->set_Thumb(thumb);
        bar->set_PageSize(10);
        bar->set_Value(c.value);
        const std::string name = "minimum " + std::to_string(c.thumbMinimum) + " value " + std::to_string(c.value);

        ASSERT_EQ(track->get_Size().x, 0.0f);
        EXPECT_TRUE(thumb->GetIsVisibleRaw()) << name;
        EXPECT_FLOAT_EQ(thumb->get_Size().x, c.thumbWidth) << name;
        EXPECT_FLOAT_EQ(thumb->get_Size().y, 12) << name;
        EXPECT_FLOAT_EQ(thumb->get_RelativePosition().x, c.along) << name;
        EXPECT_FLOAT_EQ(thumb->get_RelativePosition().y, 4) << name;
        EXPECT_TRUE(RenderTest::BufferMatches(BufferOf(thumb), NineSlice(BorderedAt(c.thumbWidth, 12), kWhite)))
            << name;

        // A press pages towards a value that is not a number: nothing changes; a drag clamps it to the minimum.
        bar->OnMouseDown(scrolltest::MouseAt(track, track, 0, 10));
        EXPECT_FLOAT_EQ(bar->get_Value(), c.value) << name << " after a press";
        bar->OnMouseMove(scrolltest::MouseAt(track, track, 0, 10));
        EXPECT_FLOAT_EQ(bar->get_Value(), 0) << name << " after a drag";
        EXPECT_FLOAT_EQ(thumb->get_RelativePosition().x, 0) << name << " after a drag";
        VelmoEngine::Object::DestroyImmediate(bar->get_gameObject());
    }
}

// No track at all: nothing lays the thumb out, and pressing and dragging the thumb leaves the value.
TEST_F(ScrollRenderTest, AThumbWithoutATrackIsLeftAloneByThePointer)
{
    Ref<dfScrollbar> bar = AddControl<dfScrollbar>();
    Ref<dfNineSliceSprite> thumb = Sliced(bar, "Thumb");
    Step();
    bar->set_Size(Vector2(200, 20));
    thumb->set_Size(Vector2(30, 12));
    thumb->set_RelativePosition(Vector3(7, 3, 0));
    bar->set_Thumb(thumb);
    bar->set_PageSize(10);
    bar->set_Value(45);
    EXPECT_FLOAT_EQ(thumb->get_Size().x, 30);
    EXPECT_FLOAT_EQ(thumb->get_RelativePosition().x, 7);

    bar->OnMouseDown(scrolltest::MouseAt(thumb, thumb, 15, 6));
    bar->OnMouseMove(scrolltest::MouseAt(thumb, thumb, 25, 6));
    EXPECT_FLOAT_EQ(bar->get_Value(), 45);
    EXPECT_FLOAT_EQ(thumb->get_RelativePosition().x, 7);
}

// The slider draws its track as its own background; the thumb, a nine-sliced child, is centred on its pivot.
TEST_F(ScrollRenderTest, SliderTrackAndThumbGoldens)
{
    struct Case
    {
        const char* name;
        bool enabled;
        Vector2 thumbSize;
        Color32 trackColor, thumbColor;
        std::vector<Vector3> thumb;
    };
    const Color32 normal(200, 100, 50, 255);
    const Color32 disabled(90, 90, 90, 255);
    const Color32 thumbDisabled(40, 50, 60, 255);
    const Case cases[] = {
        {"thumb 16 x 12", true, {16, 12}, normal, kWhite,
         {{-8, 6, 0}, {-4, 6, 0}, {-4, 2, 0}, {-8, 2, 0}, {4, 6, 0}, {8, 6, 0}, {8, 2, 0}, {4, 2, 0},
          {-8, -2, 0}, {-4, -2, 0}, {-4, -6, 0}, {-8, -6, 0}, {4, -2, 0}, {8, -2, 0}, {8, -6, 0}, {4, -6, 0}}},
        // From (-7.5, 5.5) every corner lands on a half and goes to even: the same corners as 16 x 12.
        // Disabled with its slider, the thumb takes its own disabled colour.
        {"thumb 15 x 11, disabled", false, {15, 11}, disabled, thumbDisabled,
         {{-8, 6, 0}, {-4, 6, 0}, {-4, 2, 0}, {-8, 2, 0}, {4, 6, 0}, {8, 6, 0}, {8, 2, 0}, {4, 2, 0},
          {-8, -2, 0}, {-4, -2, 0}, {-4, -6, 0}, {-8, -6, 0}, {4, -2, 0}, {8, -2, 0}, {8, -6, 0}, {4, -6, 0}}},
    };
    for (const Case& c : cases)
    {
        Ref<dfSlider> slider = AddControl<dfSlider>();
        Ref<dfNineSliceSprite> thumb = Sliced(slider, "Thumb");
        Step();
        slider->set_Size(Vector2(200, 20));
        slider->set_Color(normal);
        slider->set_DisabledColor(disabled);
        slider->set_BackgroundSprite(managed::String::FromUtf8(RenderTest::kBorderedItem));
        thumb->set_Size(c.thumbSize);
        thumb->set_DisabledColor(thumbDisabled);
        slider->set_Thumb(thumb);
        slider->set_Value(25);
        slider->set_IsEnabled(c.enabled);

        EXPECT_TRUE(RenderTest::BufferMatches(BufferOf(slider), NineSlice(BorderedAt(200, 20), c.trackColor)))
            << c.name << " track";
        EXPECT_TRUE(RenderTest::BufferMatches(BufferOf(thumb), NineSlice(c.thumb, c.thumbColor)))
            << c.name << " thumb";
        // The thumb's centre on the centre line at a quarter of the way: (50, 10) from the upper-left corner.
        const Vector3 centre = scrolltest::WorldAt(slider, 50, 10);
        const Vector3 position = thumb->get_transform()->get_position();
        EXPECT_NEAR(position.x, centre.x, 1e-4) << c.name;
        EXPECT_NEAR(position.y, centre.y, 1e-4) << c.name;
        VelmoEngine::Object::DestroyImmediate(slider->get_gameObject());
    }
}

} // namespace scrollrendertest
