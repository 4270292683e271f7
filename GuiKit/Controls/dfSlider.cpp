/*
 * Turns pointer, wheel and key input into a value, and the value back into the position of a thumb
 * and the size or fill of a bar. Input handlers hand their number to set_Value, which rounds and
 * clamps it and, on a real change, calls OnValueChanged to redraw, place the indicators and then
 * tell listeners. PlaceIndicators and ValueAtPointer are the two directions of one mapping along
 * CenterLine, so a change to the direction rules in one has to be made in the other. The control
 * itself draws just the background sprite; thumb and bar are separate controls that it moves.
 */
#include "GuiKit/Controls/dfSlider.h"

#include "GuiKit/Controls/dfPropertyCompare.h"
#include "GuiKit/Controls/dfNineSliceSprite.h"
#include "GuiKit/Controls/dfSprite.h"
#include "GuiKit/KitTexts.h"
#include "GuiKit/Markup/dfList.h"
#include "GuiKit/Render/dfGUIManager.h"
#include "GuiKit/Render/dfNumberExtensions.h"
#include "GuiKit/Render/dfRenderData.h"

#include "ScriptApi/Core/Component.h"
#include "ScriptApi/Math/Geometry.h"
#include "ScriptApi/Math/Mathf.h"
#include "ScriptApi/Math/Matrix4x4.h"
#include "ScriptApi/Prelude.h"

#include <limits>

namespace GuiKit {

using namespace VelmoEngine::prelude;

namespace SliderLocal {

constexpr int32_t kKeyUp = 273;
constexpr int32_t kKeyDown = 274;
constexpr int32_t kKeyRight = 275;
constexpr int32_t kKeyLeft = 276;
// The smallest positive float, so comparing a length with it is in effect a test for exactly zero.
constexpr float kEpsilon = std::numeric_limits<float>::denorm_min();

bool LeftPressed(const managed::Ref<dfMouseEventArgs>& args)
{
    // Tests the one bit, so a drag still counts when other buttons are held together with the left
    // one.
    return (static_cast<int32_t>(args->get_Buttons()) & static_cast<int32_t>(dfMouseButtons::Left)) != 0;
}

using GuiKit::SameText;

} // namespace SliderLocal

dfSlider::dfSlider() : barInset(VelmoEngine::RectOffset::Create()) {}

// ---- Properties ------------------------------------------------------------------------------------------------

managed::Ref<dfAtlas> dfSlider::get_Atlas()
{
    // The call receives the field itself and its result is dropped; the getter returns whatever
    // the field holds afterwards, which can still be null.
    AtlasOrDefault(atlas);
    return atlas;
}

void dfSlider::set_Atlas(managed::Ref<dfAtlas> value)
{
    if (dfAtlas::Equals(value, atlas))
        return;
    atlas = std::move(value);
    Invalidate();
}

void dfSlider::set_BackgroundSprite(managed::Ref<managed::String> value)
{
    if (SliderLocal::SameText(value, backgroundSprite))
        return;
    backgroundSprite = std::move(value);
    Invalidate();
}

void dfSlider::set_Thumb(managed::Ref<dfControl> value)
{
    if (value == thumb)
        return;
    thumb = std::move(value);
    Invalidate();
    // The parameter hides the field of the same name, hence this->value. Only the new thumb is
    // placed; the former one stays where it was.
    PlaceIndicators(this->value);
}

void dfSlider::set_ValueBar(managed::Ref<dfControl> value)
{
    if (value == valueBar)
        return;
    valueBar = std::move(value);
    Invalidate();
    PlaceIndicators(this->value);
}

void dfSlider::set_Orientation(dfOrientation v)
{
    if (v == orientation)
        return;
    orientation = v;
    Invalidate();
    PlaceIndicators(value);
}

void dfSlider::set_MinValue(float v)
{
    if (v == minValue)
        return;
    minValue = v;
    // The new bound is stored first because set_Value clamps against it: raising the minimum from
    // 0 to 20 with the value at 10 moves the value to 20 and notifies listeners.
    if (value < v)
        set_Value(v);
    // Needed even when the value stays, because its share of the range has changed: 50 is halfway
    // in 0 to 100 but a quarter of the way in 40 to 80.
    PlaceIndicators(value);
    Invalidate();
}

void dfSlider::set_MaxValue(float v)
{
    if (v == maxValue)
        return;
    maxValue = v;
    if (v < value)
        set_Value(v);
    PlaceIndicators(value);
    Invalidate();
}

void dfSlider::set_ValueStep(float v)
{
    // Negative steps become 0 before the comparison, so setting -5 on a step of 0 counts as no
    // change.
    v = VelmoEngine::Mathf::Max(0.0f, v);
    if (v == valueStep)
        return;
    valueStep = v;
    // Passing through set_Value keeps the result inside the range and notifies listeners only if
    // the value really moved.
    set_Value(dfNumberExtensions::Quantize(value, v));
    Invalidate();
}

void dfSlider::set_LineStep(float v)
{
    v = VelmoEngine::Mathf::Max(0.0f, v);
    if (v == lineStep)
        return;
    lineStep = v;
    Invalidate();
}

void dfSlider::set_BarMode(dfValueBarMode v)
{
    if (v == barMode)
        return;
    barMode = v;
    Invalidate();
}

managed::Ref<VelmoEngine::RectOffset> dfSlider::get_BarInset()
{
    // set_BarInset accepts null, so the empty inset is created again here and PlaceIndicators can
    // read the result without a check.
    if (!barInset)
        barInset = VelmoEngine::RectOffset::Create();
    return barInset;
}

void dfSlider::set_BarInset(managed::Ref<VelmoEngine::RectOffset> v)
{
    // Compares the objects, not their four numbers: another RectOffset with equal numbers is still
    // taken over and the bar laid out again.
    if (v.Get() == barInset.Get())
        return;
    barInset = std::move(v);
    PlaceIndicators(value);
    Invalidate();
}

void dfSlider::set_ThumbOffset(VelmoEngine::Vector2 v)
{
    if (!(VelmoEngine::Vector2::Distance(v, thumbOffset) > SliderLocal::kEpsilon))
        return;
    thumbOffset = v;
    // The offset affects the thumb alone and the background does not depend on it, so there is no
    // Invalidate; the same holds for set_RightToLeft.
    PlaceIndicators(value);
}

void dfSlider::set_RightToLeft(bool v)
{
    if (v == rightToLeft)
        return;
    rightToLeft = v;
    PlaceIndicators(value);
}

void dfSlider::set_Value(float x)
{
    // Rounded to the step first, clamped second.
    const float rounded = dfNumberExtensions::RoundToNearest(x, valueStep);
    // Clamping last keeps the bounds even when they are off the step grid: with step 30 and a
    // maximum of 100, an input of 118 rounds to 120 and ends at 100. The minimum is applied
    // outermost, so it wins if the bounds ever cross.
    const float v = VelmoEngine::Mathf::Max(minValue, VelmoEngine::Mathf::Min(maxValue, rounded));
    // Stops here when nothing really changed, which also ends the recursion when a ValueChanged
    // handler writes the same value back.
    if (VelmoEngine::Mathf::Approximately(v, value))
        return;
    // Stored before the notification, since OnValueChanged reads the field.
    value = v;
    OnValueChanged();
}

void dfSlider::add_ValueChanged(managed::Ref<dfPropertyChangedEventHandler<float>> handler)
{
    ValueChanged.Add(handler);
}

void dfSlider::remove_ValueChanged(managed::Ref<dfPropertyChangedEventHandler<float>> handler)
{
    ValueChanged.Remove(handler);
}

bool dfSlider::get_CanFocus()
{
    // An enabled, visible slider can take focus whatever the base would say; otherwise the base
    // decides.
    if (get_IsEnabled() && get_IsVisible())
        return true;
    return dfControl::get_CanFocus();
}

VelmoEngine::Vector3 dfSlider::ClosestPointOnSegment(VelmoEngine::Vector3 start, VelmoEngine::Vector3 end,
                                                     VelmoEngine::Vector3 point, bool clamp)
{
    return dfControl::ClosestPointOnSegment(start, end, point, clamp);
}

// ---- Overrides -------------------------------------------------------------------------------------------------

void dfSlider::OnEnable()
{
    // A slider made unsized gets a usable size, without a size notification.
    if (size.get_magnitude() < SliderLocal::kEpsilon)
        size = VelmoEngine::Vector2(100.0f, 25.0f);
    // The size is settled before the base runs, and the indicators are placed after it from that
    // size.
    dfControl::OnEnable();
    PlaceIndicators(value);
}

void dfSlider::Start()
{
    dfControl::Start();
    PlaceIndicators(value);
}

void dfSlider::OnSizeChanged()
{
    dfControl::OnSizeChanged();
    PlaceIndicators(value);
}

void dfSlider::OnRebuildRenderData()
{
    // Without an atlas there is no background, but thumb and bar are still placed, as that does
    // not happen here.
    const managed::Ref<dfAtlas> current = get_Atlas();
    if (!current)
        return;
    renderData->Material = current->get_Material();
    DrawBackground();
}

void dfSlider::OnKeyDown(managed::Ref<dfKeyEventArgs> args)
{
    const int32_t key = args->get_KeyCode();
    const bool horizontal = orientation == dfOrientation::Horizontal;
    const int32_t lower = horizontal ? SliderLocal::kKeyLeft : SliderLocal::kKeyUp;
    const int32_t higher = horizontal ? SliderLocal::kKeyRight : SliderLocal::kKeyDown;
    // The sum goes through set_Value and so lands on the valueStep grid: at 10 with a lineStep of
    // 3 and a valueStep of 5, the higher key gives 13, which becomes 15.
    if (key == lower)
        set_Value(value - lineStep);
    else if (key == higher)
        set_Value(value + lineStep);
    else
    {
        // Other keys go to the base and are not marked as used here.
        dfControl::OnKeyDown(args);
        return;
    }
    // The key counts as used even when the value was already at its bound.
    args->Use();
}

void dfSlider::OnMouseWheel(managed::Ref<dfMouseEventArgs> args)
{
    // The axis decides the sign: from 10 with a lineStep of 1 and a wheel delta of 1, a vertical
    // slider goes to 11 and a horizontal one to 9.
    const float sign = orientation == dfOrientation::Horizontal ? -1.0f : 1.0f;
    set_Value(value + lineStep * args->get_WheelDelta() * sign);
    args->Use();
    // The base handler is not called on this path, so the message and the event are sent here.
    // Listeners run after the value has changed and find the arguments already used.
    SignalMessage(KitTexts::kOnMouseWheel, {managed::Value::FromObject(args)});
    RaiseEvent("MouseWheel"_s,
               std::initializer_list<managed::Value>{managed::Value::FromObject(managed::Ref<dfControl>(this)),
                                                     managed::Value::FromObject(args)});
}

void dfSlider::OnMouseMove(managed::Ref<dfMouseEventArgs> args)
{
    // Moving without the left button is plain hovering and goes to the base; with it held, each
    // move sets the value afresh from the pointer, so no drag state is kept.
    if (!SliderLocal::LeftPressed(args))
    {
        dfControl::OnMouseMove(args);
        return;
    }
    set_Value(ValueAtPointer(args));
    args->Use();
    SignalMessage(KitTexts::kOnMouseMove, {managed::Value::FromObject(args)});
    RaiseEvent("MouseMove"_s,
               std::initializer_list<managed::Value>{managed::Value::FromObject(managed::Ref<dfControl>(this)),
                                                     managed::Value::FromObject(args)});
}

void dfSlider::OnMouseDown(managed::Ref<dfMouseEventArgs> args)
{
    if (!SliderLocal::LeftPressed(args))
    {
        dfControl::OnMouseDown(args);
        return;
    }
    Focus();
    // The value jumps to the pressed point at once, wherever on the slider that is; following
    // moves continue from there.
    set_Value(ValueAtPointer(args));
    args->Use();
    SignalMessage(KitTexts::kOnMouseDown, {managed::Value::FromObject(args)});
    RaiseEvent("MouseDown"_s,
               std::initializer_list<managed::Value>{managed::Value::FromObject(managed::Ref<dfControl>(this)),
                                                     managed::Value::FromObject(args)});
}

void dfSlider::OnValueChanged()
{
    Invalidate();
    // Placed before listeners are told, so a handler that looks at the thumb or bar finds it
    // matching the new value.
    PlaceIndicators(value);
    SignalHierarchyMessage(KitTexts::kValueChangedMessage, {managed::Value::Float(value)});
    ValueChanged.Raise(managed::Ref<dfControl>(this), value);
}

// ---- Geometry --------------------------------------------------------------------------------------------------

std::pair<VelmoEngine::Vector3, VelmoEngine::Vector3> dfSlider::CenterLine(bool world)
{
    // Local y grows upwards, so going down the control subtracts. With the upper left at (-50,
    // 12.5) and a size of 100 by 25, the horizontal line runs from (-50, 0) to (50, 0).
    const VelmoEngine::Vector3 ul = dfPivotExtensions::TransformToUpperLeft(pivot, size);
    VelmoEngine::Vector3 start, end;
    if (orientation == dfOrientation::Horizontal)
    {
        start = VelmoEngine::Vector3(ul.x, ul.y - size.y * 0.5f, 0.0f);
        end = VelmoEngine::Vector3(start.x + size.x, start.y, 0.0f);
    }
    else
    {
        // A vertical line starts at the top, while the lowest value belongs at the bottom; callers
        // reverse it themselves.
        start = VelmoEngine::Vector3(ul.x + size.x * 0.5f, ul.y, 0.0f);
        end = VelmoEngine::Vector3(start.x, start.y - size.y, 0.0f);
    }
    if (world)
    {
        // The matrix works in units, so the pixel coordinates are scaled before it is applied.
        const float units = PixelsToUnits();
        const VelmoEngine::Matrix4x4 matrix = get_transform()->get_localToWorldMatrix();
        start = matrix.MultiplyPoint(VelmoEngine::Vector3::op_Multiply(start, units));
        end = matrix.MultiplyPoint(VelmoEngine::Vector3::op_Multiply(end, units));
    }
    return {start, end};
}

void dfSlider::PlaceIndicators(float v)
{
    const float range = maxValue - minValue;
    // An empty range shows the value at its start.
    const float t = range == 0.0f ? 0.0f : (v - minValue) / range;
    if (thumb)
    {
        // World space, because the thumb is set by its world position and need not share this
        // control's local axes.
        const auto [start, end] = CenterLine(true);
        const VelmoEngine::Vector3 direction = VelmoEngine::Vector3::op_Subtraction(end, start);
        const VelmoEngine::Vector3 along =
            VelmoEngine::Vector3::op_Multiply(direction.get_normalized(), t * direction.get_magnitude());
        const float units = PixelsToUnits();
        const VelmoEngine::Vector3 offset(thumbOffset.x * units, thumbOffset.y * units, 0.0f);
        VelmoEngine::Vector3 position;
        if (orientation == dfOrientation::Vertical || rightToLeft)
            position = VelmoEngine::Vector3::op_Addition(VelmoEngine::Vector3::op_Subtraction(end, along), offset);
        else
            position = VelmoEngine::Vector3::op_Addition(VelmoEngine::Vector3::op_Addition(start, along), offset);
        // The computed position is meant for the middle of the thumb, so its pivot is centred
        // before the position is set.
        thumb->set_Pivot(dfPivotPoint::MiddleCenter);
        thumb->get_transform()->set_position(position);
    }
    if (valueBar)
    {
        const managed::Ref<VelmoEngine::RectOffset> inset = get_BarInset();
        const float horizontalInset = static_cast<float>(inset->get_horizontal());
        const float verticalInset = static_cast<float>(inset->get_vertical());
        VelmoEngine::Vector3 position(static_cast<float>(inset->get_left()), static_cast<float>(inset->get_top()),
                                      0.0f);
        // Relative positions count from the upper left corner with y growing downwards, unlike
        // CenterLine.
        VelmoEngine::Vector2 barSize(size.x - horizontalInset, size.y - verticalInset);
        const managed::Ref<dfSprite> sprite = managed::As<dfSprite>(valueBar);
        // Filling needs a dfSprite; another kind of control falls through to the resizing branches
        // even in FillSprite mode.
        if (sprite && barMode == dfValueBarMode::FillSprite)
        {
            // The bar keeps the full inset size.
            sprite->set_FillAmount(t);
            sprite->set_FillDirection(orientation == dfOrientation::Horizontal ? dfFillDirection::Horizontal
                                                                               : dfFillDirection::Vertical);
            // An inverted vertical fill in dfSprite keeps the lower part, so the bar grows
            // upwards; an inverted horizontal one keeps the right part, as right to left needs.
            sprite->set_InvertFill(rightToLeft || orientation == dfOrientation::Vertical);
        }
        else if (orientation == dfOrientation::Horizontal)
            barSize.x = size.x * t - horizontalInset;
        else
        {
            // The bar stands on the bottom edge.
            barSize.y = size.y * t - verticalInset;
            // For a height of 100, no inset and t of 0.3, the bar is 30 high and its top lies at
            // 70.
            position.y = size.y - barSize.y;
        }
        valueBar->set_Size(barSize);
        valueBar->set_RelativePosition(position);
    }
}

float dfSlider::ValueAtPointer(managed::Ref<dfMouseEventArgs> args)
{
    auto [start, end] = CenterLine(true);
    // start is the end where the value is lowest.
    if (orientation == dfOrientation::Vertical || rightToLeft)
        std::swap(start, end);
    // The plane is the slider's own face, so the pointer is found correctly on a rotated or tilted
    // control.
    const VelmoEngine::Plane plane(get_transform()->TransformDirection(VelmoEngine::Vector3::get_back()), start);
    const VelmoEngine::Ray ray = args->get_Ray();
    float distance = 0.0f;
    // A ray that misses the plane leaves the caller with the current value.
    if (!plane.Raycast(ray, distance))
        return value;
    const VelmoEngine::Vector3 hit = ray.GetPoint(distance);
    // Clamping to the segment makes a pointer dragged past an end give exactly the minimum or
    // maximum.
    const VelmoEngine::Vector3 closest = ClosestPointOnSegment(start, end, hit, true);
    // The share of the line counted from the low end: a point three quarters along gives 75 in a
    // range of 0 to 100.
    const float t = VelmoEngine::Vector3::Distance(closest, start) / VelmoEngine::Vector3::Distance(end, start);
    return minValue + (maxValue - minValue) * t;
}

void dfSlider::DrawBackground()
{
    const managed::Ref<dfAtlas> current = get_Atlas();
    if (!current)
        return;
    const managed::Ref<dfAtlas::ItemInfo> item = current->get_Item(backgroundSprite);
    if (!item)
        return;
    dfSprite::RenderOptions options{};
    options.Atlas = atlas;
    options.SpriteInfo = item;
    options.Color = ApplyOpacity(get_IsEnabled() ? color : disabledColor);
    // A full amount keeps RenderSprite from trimming the quad; the background is drawn whole at
    // any value.
    options.FillAmount = 1.0f;
    options.Offset = dfPivotExtensions::TransformToUpperLeft(pivot, size);
    options.PixelsToUnits = PixelsToUnits();
    options.Size = size;
    // A sprite without a border, or with one whose sums are zero, is a single stretched quad; any
    // other border goes to the nine-slice path.
    const managed::Ref<VelmoEngine::RectOffset> border = item->Border;
    if (!border || (border->get_horizontal() == 0 && border->get_vertical() == 0))
        dfSprite::RenderSprite(renderData, options);
    else
        dfNineSliceSprite::RenderSprite(renderData, options);
}

} // namespace GuiKit
