/*
 * Turns keys, wheel, track presses, thumb drags and button presses into one number and shows it as
 * a thumb on a track. Nearly all paths meet in set_Value, which constrains the number, stores it,
 * announces a real change and places the thumb. The setters for range, step and page size go
 * through it too, so they can raise ValueChanged themselves. Pointer input first passes through
 * ValueAtPointer, which projects the mouse ray onto the track's line.
 */
#include "GuiKit/Controls/dfScrollbar.h"

#include "GuiKit/KitTexts.h"
#include "GuiKit/Markup/dfList.h"
#include "GuiKit/Render/dfGUIManager.h"
#include "GuiKit/Render/dfNumberExtensions.h"

#include "ScriptApi/Core/Component.h"
#include "ScriptApi/Math/Geometry.h"
#include "ScriptApi/Math/Mathf.h"
#include "ScriptApi/Physics/Physics.h"
#include "ScriptApi/Physics/RaycastHit.h"

namespace GuiKit {

namespace ScrollbarLocal {

constexpr int32_t kKeyUp = 273;
constexpr int32_t kKeyDown = 274;
constexpr int32_t kKeyRight = 275;
constexpr int32_t kKeyLeft = 276;

// The buttons form a bit mask, so left held together with another button still counts as left.
bool LeftPressed(const managed::Ref<dfMouseEventArgs>& args)
{
    return (static_cast<int32_t>(args->get_Buttons()) & static_cast<int32_t>(dfMouseButtons::Left)) != 0;
}

} // namespace ScrollbarLocal

dfScrollbar::dfScrollbar() : thumbInset(VelmoEngine::RectOffset::Create()) {}

// ---- Properties ------------------------------------------------------------------------------------------------

managed::Ref<dfAtlas> dfScrollbar::get_Atlas()
{
    AtlasOrDefault(atlas);
    return atlas;
}

void dfScrollbar::set_Atlas(managed::Ref<dfAtlas> value)
{
    if (dfAtlas::Equals(value, atlas))
        return;
    atlas = std::move(value);
    Invalidate();
}

// Only swaps the reference and invalidates; the new thumb gets its size and place when LayoutThumb
// next runs, for instance from OnRebuildRenderData.
void dfScrollbar::set_Thumb(managed::Ref<dfControl> value)
{
    if (value == thumb)
        return;
    thumb = std::move(value);
    Invalidate();
}

void dfScrollbar::set_Track(managed::Ref<dfControl> value)
{
    if (value == track)
        return;
    track = std::move(value);
    Invalidate();
}

void dfScrollbar::set_IncrementButton(managed::Ref<dfControl> value)
{
    if (value == incrementButton)
        return;
    incrementButton = std::move(value);
    Invalidate();
}

void dfScrollbar::set_DecrementButton(managed::Ref<dfControl> value)
{
    if (value == decrementButton)
        return;
    decrementButton = std::move(value);
    Invalidate();
}

void dfScrollbar::set_Orientation(dfOrientation value)
{
    if (value == orientation)
        return;
    orientation = value;
    Invalidate();
}

void dfScrollbar::set_MinValue(float v)
{
    if (v == minValue)
        return;
    // The new bound must be stored before set_Value, because ConstrainValue reads the field. With
    // a maximum of 100, a page of 10, a step of 1 and a value of 0, raising the minimum to 20
    // moves the value to 20 and raises ValueChanged.
    minValue = v;
    set_Value(value);
    Invalidate();
    ApplyAutoHide();
}

void dfScrollbar::set_MaxValue(float v)
{
    if (v == maxValue)
        return;
    // Lowering the maximum can pull the value down: with minimum 0, page 20, step 1 and value 70,
    // a new maximum of 50 leaves 30, the last position that still shows a whole page.
    maxValue = v;
    set_Value(value);
    Invalidate();
    ApplyAutoHide();
}

void dfScrollbar::set_ValueStep(float v)
{
    v = VelmoEngine::Mathf::Max(0.0f, v);
    if (v == valueStep)
        return;
    valueStep = v;
    // Puts the current value on the new grid: 17 becomes 15 when the step turns to 5 and the
    // minimum is 0.
    set_Value(value);
    Invalidate();
}

void dfScrollbar::set_PageSize(float v)
{
    v = VelmoEngine::Mathf::Max(0.0f, v);
    if (v == pageSize)
        return;
    pageSize = v;
    // A larger page lowers the highest value allowed: in a range of 0 to 100 with a step of 1,
    // going from page 10 to page 30 moves a value of 90 to 70.
    set_Value(value);
    Invalidate();
    ApplyAutoHide();
}

void dfScrollbar::set_LineStep(float v)
{
    // Negative steps become zero. Nothing is redrawn or constrained, since lineStep is only read
    // at the next key, wheel or button step.
    v = VelmoEngine::Mathf::Max(0.0f, v);
    if (!VelmoEngine::Mathf::Approximately(v, lineStep))
        lineStep = v;
}

void dfScrollbar::set_Value(float x)
{
    const float v = ConstrainValue(x);
    if (!VelmoEngine::Mathf::Approximately(v, value))
    {
        // Stored before the event goes out, so a listener that sets the same value again ends at
        // the comparison above instead of recursing.
        value = v;
        OnValueChanged();
    }
    // Runs even when the value is unchanged, because the range and page setters come through here
    // and alter the thumb's length. It reads the field, not v, as a listener may have set another
    // value meanwhile.
    LayoutThumb(value);
}

managed::Ref<VelmoEngine::RectOffset> dfScrollbar::get_ThumbInset()
{
    // set_ThumbInset accepts null, so the object is created again on demand and callers here can
    // use the result unchecked.
    if (!thumbInset)
        thumbInset = VelmoEngine::RectOffset::Create();
    return thumbInset;
}

void dfScrollbar::set_ThumbInset(managed::Ref<VelmoEngine::RectOffset> inset)
{
    // The inset only shifts the thumb along the track: the cross sides are cleared in the caller's object.
    if (inset)
    {
        // The sides cleared depend on the orientation at the time of this call, so set the
        // orientation first.
        if (orientation == dfOrientation::Horizontal)
        {
            inset->set_top(0);
            inset->set_bottom(0);
        }
        else
        {
            inset->set_right(0);
            inset->set_left(0);
        }
    }
    // Compares identity, not sides: passing the object already held returns here without laying
    // out the thumb, even if its sides were edited.
    if (inset.Get() == thumbInset.Get())
        return;
    thumbInset = std::move(inset);
    LayoutThumb(value);
}

void dfScrollbar::set_AutoHide(bool v)
{
    if (v == autoHide)
        return;
    autoHide = v;
    Invalidate();
    // With the flag off this returns at once, so clearing AutoHide does not itself change the
    // visibility.
    ApplyAutoHide();
}

void dfScrollbar::add_ValueChanged(managed::Ref<dfPropertyChangedEventHandler<float>> handler)
{
    ValueChanged.Add(handler);
}

void dfScrollbar::remove_ValueChanged(managed::Ref<dfPropertyChangedEventHandler<float>> handler)
{
    ValueChanged.Remove(handler);
}

bool dfScrollbar::get_CanFocus()
{
    // An enabled, visible bar takes focus whatever the base class would answer, which lets it
    // receive the arrow keys.
    if (get_IsEnabled() && get_IsVisible())
        return true;
    return dfControl::get_CanFocus();
}

// Adds the parts along the bar's axis and takes the largest across it; the track is not counted.
// For a vertical bar, two 16 by 16 buttons and a thumb of at least 10 by 20 give 16 by 52. The
// bar's own MinimumSize is the lower limit for both.
VelmoEngine::Vector2 dfScrollbar::CalculateMinimumSize()
{
    VelmoEngine::Vector2 parts[3];
    const managed::Ref<dfControl> controls[3] = {decrementButton, incrementButton, thumb};
    for (int i = 0; i < 3; ++i)
    {
        if (controls[i])
            parts[i] = controls[i]->CalculateMinimumSize();
    }
    VelmoEngine::Vector2 result;
    if (orientation == dfOrientation::Horizontal)
    {
        result.x = parts[0].x + parts[1].x + parts[2].x;
        result.y = VelmoEngine::Mathf::Max(parts[0].y, VelmoEngine::Mathf::Max(parts[1].y, parts[2].y));
    }
    else
    {
        result.x = VelmoEngine::Mathf::Max(parts[0].x, VelmoEngine::Mathf::Max(parts[1].x, parts[2].x));
        result.y = parts[0].y + parts[1].y + parts[2].y;
    }
    return VelmoEngine::Vector2::Max(result, get_MinimumSize());
}

VelmoEngine::Vector3 dfScrollbar::ClosestPointOnSegment(VelmoEngine::Vector3 start, VelmoEngine::Vector3 end,
                                                        VelmoEngine::Vector3 point, bool clamp)
{
    return dfControl::ClosestPointOnSegment(start, end, point, clamp);
}

// ---- Overrides -------------------------------------------------------------------------------------------------

void dfScrollbar::OnDestroy()
{
    dfControl::OnDestroy();
    UnhookButtons();
}

void dfScrollbar::OnDisable()
{
    dfControl::OnDisable();
    UnhookButtons();
}

void dfScrollbar::Start()
{
    dfControl::Start();
    // Handlers go to the buttons assigned by this point, so set both before Start.
    HookButtons();
}

void dfScrollbar::OnSizeChanged()
{
    dfControl::OnSizeChanged();
    // The value stays, but the thumb's length and offset depend on the track's size, which may
    // have changed with the bar's.
    LayoutThumb(value);
}

void dfScrollbar::OnRebuildRenderData()
{
    // The children draw themselves; only the thumb is placed.
    LayoutThumb(value);
}

void dfScrollbar::OnKeyDown(managed::Ref<dfKeyEventArgs> args)
{
    // Only the two arrows along the bar's axis are taken; up and left lower the value. Other keys
    // go to the base class. A taken key is marked used even at the end of the range, where the
    // value no longer moves.
    const int32_t key = args->get_KeyCode();
    const bool horizontal = orientation == dfOrientation::Horizontal;
    const int32_t lower = horizontal ? ScrollbarLocal::kKeyLeft : ScrollbarLocal::kKeyUp;
    const int32_t higher = horizontal ? ScrollbarLocal::kKeyRight : ScrollbarLocal::kKeyDown;
    if (key == lower)
        set_Value(value - lineStep);
    else if (key == higher)
        set_Value(value + lineStep);
    else
    {
        dfControl::OnKeyDown(args);
        return;
    }
    args->Use();
}

void dfScrollbar::OnMouseWheel(managed::Ref<dfMouseEventArgs> args)
{
    // The sign is turned: a positive wheel delta lowers the value. With value 50 and lineStep 10,
    // a delta of 1 gives 40.
    set_Value(value + lineStep * -args->get_WheelDelta());
    args->Use();
    SignalMessage(KitTexts::kOnMouseWheel, {managed::Value::FromObject(args)});
}

void dfScrollbar::OnMouseDown(managed::Ref<dfMouseEventArgs> args)
{
    const bool left = ScrollbarLocal::LeftPressed(args);
    // Comes before the source checks, so a left press on one of the two buttons focuses the bar
    // too.
    if (left)
        Focus();
    const managed::Ref<dfControl> source = args->get_Source();
    // The buttons step through their own handlers, IncrementPressed and DecrementPressed; handling
    // them here as well would count one press twice.
    if (source == incrementButton || source == decrementButton)
        return;
    if ((source != track && source != thumb) || !left)
    {
        dfControl::OnMouseDown(args);
        return;
    }
    if (source == thumb)
    {
        // Keep the grab point's place on the thumb while it is dragged.
        VelmoEngine::RaycastHit hit{};
        if (managed::Ref<VelmoEngine::Collider> collider = thumb->GetComponent<VelmoEngine::Collider>())
            collider->Raycast(args->get_Ray(), hit, 1000.0f);
        // The size is in pixels while positions and the hit point are in world units, so it is
        // scaled before the pivot is turned into a centre.
        const VelmoEngine::Vector2 thumbSize = thumb->get_Size();
        const float units = PixelsToUnits();
        const VelmoEngine::Vector2 scaled(thumbSize.x * units, thumbSize.y * units);
        const VelmoEngine::Vector3 center = VelmoEngine::Vector3::op_Addition(
            thumb->get_transform()->get_position(), dfPivotExtensions::TransformToCenter(thumb->get_Pivot(), scaled));
        // Centre minus grab point, to be added to later pointer hits in ValueAtPointer. On one
        // axis, a thumb centred at 5 and grabbed at 4 gives 1; with the pointer at 2 the thumb's
        // centre is then taken as 3.
        grabOffset = VelmoEngine::Vector3::op_Subtraction(center, hit.m_Point);
    }
    else
        PageTowards(args);
    args->Use();
    SignalMessage(KitTexts::kOnMouseDown, {managed::Value::FromObject(args)});
}

void dfScrollbar::OnMouseHover(managed::Ref<dfMouseEventArgs> args)
{
    const managed::Ref<dfControl> source = args->get_Source();
    // The buttons repeat through their own hover handlers. Returning for the thumb ends the paging
    // of a held track press once the thumb has come under the pointer.
    if (source == incrementButton || source == decrementButton || source == thumb)
        return;
    if (source != track || !ScrollbarLocal::LeftPressed(args))
    {
        dfControl::OnMouseHover(args);
        return;
    }
    PageTowards(args);
    args->Use();
    SignalMessage(KitTexts::kOnMouseHover, {managed::Value::FromObject(args)});
}

// Drags the thumb, or moves it to the pointer when the left button is held over the track. The
// pointer's value is the middle of the page, so half a page is taken off: with a range of 0 to 100
// and a page of 20, a pointer value of 50 sets 40, and one of 5 is held at 0 instead of -5.
void dfScrollbar::OnMouseMove(managed::Ref<dfMouseEventArgs> args)
{
    const managed::Ref<dfControl> source = args->get_Source();
    if (source == incrementButton || source == decrementButton)
        return;
    // Without a track there is no line to read a value from: the thumb is not dragged.
    if ((source != track && source != thumb) || !track || !ScrollbarLocal::LeftPressed(args))
    {
        dfControl::OnMouseMove(args);
        return;
    }
    // The page is centred on the pointer (on the grab point while dragging the thumb).
    set_Value(VelmoEngine::Mathf::Max(minValue, ValueAtPointer(args) - pageSize * 0.5f));
    args->Use();
    SignalMessage(KitTexts::kOnMouseMove, {managed::Value::FromObject(args)});
}

// Called by set_Value once the new value is stored. The hierarchy message goes out before the
// event, and both read the field, so if a message receiver sets another value, the event raised
// afterwards carries that newer one.
void dfScrollbar::OnValueChanged()
{
    Invalidate();
    SignalHierarchyMessage(KitTexts::kValueChangedMessage, {managed::Value::Float(value)});
    ValueChanged.Raise(managed::Ref<dfControl>(this), value);
}

// ---- Value model and thumb -------------------------------------------------------------------------------------

float dfScrollbar::ConstrainValue(float v)
{
    // A maximum below the minimum counts as an empty range, which leaves minValue as the only
    // position.
    const float range = VelmoEngine::Mathf::Max(0.0f, maxValue - minValue);
    // The value marks the start of the page, so it stops one page before the maximum. With 0 to
    // 100, page 30 and step 20, an input of 95 is cut to 70 and then floored to 60. A page as
    // large as the range pins the value to the minimum.
    const float top = minValue + VelmoEngine::Mathf::Max(0.0f, range - pageSize);
    v = VelmoEngine::Mathf::Max(VelmoEngine::Mathf::Min(top, v), minValue);
    // Floored on the value itself: with a minimum off the step's grid the result may lie below the minimum.
    return dfNumberExtensions::Quantize(v, valueStep);
}

void dfScrollbar::ApplyAutoHide()
{
    // Outside play the bar's visibility is left alone, so it can still be seen and edited.
    if (!autoHide || !IsPlaying())
        return;
    // Both sides are rounded up first, so small fractions do not bring the bar up: page 99.2 and
    // range 99.8 both give 100 and hide it, while page 100 against range 100.1 gives 101 and shows
    // it.
    if (VelmoEngine::Mathf::CeilToInt(pageSize) >= VelmoEngine::Mathf::CeilToInt(maxValue - minValue))
        Hide();
    else
        Show();
}

void dfScrollbar::LayoutThumb(float v)
{
    const managed::Ref<ControlList> children = get_Controls();
    if (!children || children->get_Count() == 0 || !thumb || !track || !get_IsVisible())
        return;
    const float range = maxValue - minValue;
    // When everything fits there is nothing to drag. The check also keeps both divisors below,
    // range and range - pageSize, above zero.
    if (range <= 0.0f || pageSize >= range)
    {
        thumb->set_IsVisible(false);
        return;
    }
    thumb->set_IsVisible(true);

    const bool horizontal = orientation == dfOrientation::Horizontal;
    const VelmoEngine::Vector2 trackSize = track->get_Size();
    // The thumb takes the same share of the track as the page takes of the range: page 25 of range
    // 100 on a 200 pixel track gives 50 pixels, or the thumb's minimum if that is larger.
    const float length = horizontal ? trackSize.x : trackSize.y;
    const VelmoEngine::Vector2 thumbMinimum = thumb->get_MinimumSize();
    const float thumbLength =
        VelmoEngine::Mathf::Max(pageSize / range * length, horizontal ? thumbMinimum.x : thumbMinimum.y);

    const managed::Ref<VelmoEngine::RectOffset> inset = get_ThumbInset();
    const VelmoEngine::Vector2 current = thumb->get_Size();
    if (horizontal)
        thumb->set_Size(VelmoEngine::Vector2(thumbLength - static_cast<float>(inset->get_horizontal()), current.y));
    else
        thumb->set_Size(VelmoEngine::Vector2(current.x, thumbLength - static_cast<float>(inset->get_vertical())));

    // The travel uses the length before the inset is taken off.
    const float t = (v - minValue) / (range - pageSize);
    // At value 30 with minimum 0 and the numbers above, t is 30 / 75 = 0.4 and the travel 0.4 *
    // 150 = 60 pixels. At the highest value t is 1 and the thumb's far end meets the track's.
    const float travel = t * (length - thumbLength);
    // Read again after set_Size, so that the centring below uses the size the thumb now reports.
    const VelmoEngine::Vector2 thumbSize = thumb->get_Size();
    const VelmoEngine::Vector3 along =
        horizontal ? VelmoEngine::Vector3(travel, 0.0f, 0.0f) : VelmoEngine::Vector3(0.0f, travel, 0.0f);
    const VelmoEngine::Vector3 cross =
        horizontal
            ? VelmoEngine::Vector3(static_cast<float>(inset->get_left()), (trackSize.y - thumbSize.y) * 0.5f, 0.0f)
            : VelmoEngine::Vector3((trackSize.x - thumbSize.x) * 0.5f, static_cast<float>(inset->get_top()), 0.0f);
    VelmoEngine::Vector3 position = VelmoEngine::Vector3::op_Addition(along, cross);
    // A thumb that is a direct child of the bar needs the track's offset added; with another
    // parent the position is used as it is, which fits a thumb placed inside the track.
    if (thumb->get_Parent().Get() == this)
        position = VelmoEngine::Vector3::op_Addition(track->get_RelativePosition(), position);
    thumb->set_RelativePosition(position);
}

// Gives the value under the pointer, not yet constrained by page or step. Without a track, or when
// the ray misses its plane, it returns the current value, for which PageTowards does nothing.
float dfScrollbar::ValueAtPointer(managed::Ref<dfMouseEventArgs> args)
{
    if (!track)
        return value;
    const managed::Ref<Vector3Array> corners = track->GetCorners();
    // Corner 0 is the end that stands for minValue; corner 1 (horizontal) or 2 (vertical) stands
    // for maxValue. Swapping them would reverse the bar.
    const VelmoEngine::Vector3 start = (*corners)[0];
    const VelmoEngine::Vector3 end = (*corners)[orientation == dfOrientation::Horizontal ? 1 : 2];
    const VelmoEngine::Plane plane(get_transform()->TransformDirection(VelmoEngine::Vector3::get_back()), start);
    const VelmoEngine::Ray ray = args->get_Ray();
    float distance = 0.0f;
    if (!plane.Raycast(ray, distance))
        return value;
    VelmoEngine::Vector3 hit =
        VelmoEngine::Vector3::op_Addition(ray.origin, VelmoEngine::Vector3::op_Multiply(ray.direction, distance));
    // While the thumb is the source, the stored offset moves the hit from the grab point to the
    // thumb's centre, so the thumb does not jump when a drag begins away from its middle.
    if (args->get_Source() == thumb)
        hit = VelmoEngine::Vector3::op_Addition(hit, grabOffset);
    // Clamping to the segment keeps t between 0 and 1 when the pointer runs past either end. A
    // quarter of the way along, a range of 10 to 110 gives 35.
    const VelmoEngine::Vector3 closest = ClosestPointOnSegment(start, end, hit, true);
    const float t = VelmoEngine::Vector3::Distance(closest, start) / VelmoEngine::Vector3::Distance(end, start);
    return minValue + (maxValue - minValue) * t;
}

// Moves one page at most per call and stops once the page covers the target. With value 20 and
// page 10, a target of 50 gives 30, one of 5 gives 10, and one of 25 changes nothing, so repeated
// hover calls come to rest.
void dfScrollbar::PageTowards(managed::Ref<dfMouseEventArgs> args)
{
    const float target = ValueAtPointer(args);
    if (value + pageSize < target)
        set_Value(value + pageSize);
    else if (target < value)
        set_Value(value - pageSize);
}

// ---- Buttons ---------------------------------------------------------------------------------------------------

void dfScrollbar::HookButtons()
{
    if (!IsPlaying())
        return;
    const managed::Ref<dfScrollbar> self(this);
    if (incrementButton)
    {
        // MouseDown makes the first step and MouseHover repeats it while the button is held, both
        // through the same handler.
        incrementButton->MouseDown.Add(dfMouseEventHandler::Bind<&dfScrollbar::IncrementPressed>(self));
        incrementButton->MouseHover.Add(dfMouseEventHandler::Bind<&dfScrollbar::IncrementPressed>(self));
    }
    if (decrementButton)
    {
        decrementButton->MouseDown.Add(dfMouseEventHandler::Bind<&dfScrollbar::DecrementPressed>(self));
        decrementButton->MouseHover.Add(dfMouseEventHandler::Bind<&dfScrollbar::DecrementPressed>(self));
    }
}

void dfScrollbar::UnhookButtons()
{
    // Mirrors HookButtons, including the play check; a handler added there needs its removal here.
    if (!IsPlaying())
        return;
    // A delegate bound again to the same function and target removes the one added.
    const managed::Ref<dfScrollbar> self(this);
    if (incrementButton)
    {
        incrementButton->MouseDown.Remove(dfMouseEventHandler::Bind<&dfScrollbar::IncrementPressed>(self));
        incrementButton->MouseHover.Remove(dfMouseEventHandler::Bind<&dfScrollbar::IncrementPressed>(self));
    }
    if (decrementButton)
    {
        decrementButton->MouseDown.Remove(dfMouseEventHandler::Bind<&dfScrollbar::DecrementPressed>(self));
        decrementButton->MouseHover.Remove(dfMouseEventHandler::Bind<&dfScrollbar::DecrementPressed>(self));
    }
}

void dfScrollbar::IncrementPressed(managed::Ref<dfControl> sender, managed::Ref<dfMouseEventArgs> args)
{
    (void)sender;
    // Hover events arrive here too, so without this check a pointer merely resting on the button
    // would scroll.
    if (!ScrollbarLocal::LeftPressed(args))
        return;
    set_Value(value + lineStep);
    args->Use();
}

void dfScrollbar::DecrementPressed(managed::Ref<dfControl> sender, managed::Ref<dfMouseEventArgs> args)
{
    (void)sender;
    if (!ScrollbarLocal::LeftPressed(args))
        return;
    // At the lowest value set_Value changes nothing and raises no event, but the press is still
    // marked used.
    set_Value(value - lineStep);
    args->Use();
}

} // namespace GuiKit
