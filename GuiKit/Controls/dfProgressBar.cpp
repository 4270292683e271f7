/*
 * Keeps a value within a range, draws it as a bar and, in slider mode, changes it from keys and
 * mouse. Input handlers work out a new value and pass it to set_Value, which clamps it, stores it
 * and calls OnValueChanged to redraw and notify. Pointer input goes through CenterLine and
 * ValueAtPointer, which turn a ray into a share of the bar's length. Drawing goes the other way:
 * RenderProgress turns the stored value into a share of the range. Both directions depend on
 * minValue, maxValue and the horizontal padding.
 */
#include "GuiKit/Controls/dfProgressBar.h"

#include "GuiKit/Controls/dfLabelCommon.h"
#include "GuiKit/KitTexts.h"
#include "GuiKit/Render/dfEnums.h"
#include "GuiKit/Render/dfGUIManager.h"
#include "GuiKit/Render/dfRenderData.h"
#include "ScriptApi/Core/Component.h"
#include "ScriptApi/Math/Geometry.h"
#include "ScriptApi/Math/Mathf.h"

namespace GuiKit {

namespace progressimpl {
// Compared in OnKeyDown with the integer form of the event's key code.
constexpr int32_t kBarLeftArrow = 276;
constexpr int32_t kBarRightArrow = 275;

} // namespace progressimpl

dfProgressBar::dfProgressBar() = default;

managed::Ref<dfAtlas> dfProgressBar::get_Atlas()
{
    AtlasOrDefault(atlas);
    return atlas;
}

void dfProgressBar::set_Atlas(managed::Ref<dfAtlas> value)
{
    if (dfAtlas::Equals(value, atlas))
        return;
    atlas = value;
    Invalidate();
}

void dfProgressBar::set_BackgroundSprite(managed::Ref<managed::String> value)
{
    if (TextControls::SameText(value, backgroundSprite))
        return;
    backgroundSprite = value;
    // The size is adopted before the redraw is requested, and only while the control still has no
    // size.
    SetDefaultSize(value);
    Invalidate();
}

void dfProgressBar::set_ProgressSprite(managed::Ref<managed::String> value)
{
    if (TextControls::SameText(value, progressSprite))
        return;
    progressSprite = value;
    Invalidate();
}

managed::Ref<VelmoEngine::RectOffset> dfProgressBar::get_Padding()
{
    // Created on first read, also after null was set, so CenterLine and RenderProgress can use it
    // without a null test.
    if (!padding)
        padding = VelmoEngine::RectOffset::Create();
    return padding;
}

// The bar alone stores its padding as given: negative sides stay.
void dfProgressBar::set_Padding(managed::Ref<VelmoEngine::RectOffset> value)
{
    if (value.Get() == padding.Get())
        return;
    padding = value;
    Invalidate();
}

void dfProgressBar::set_ProgressColor(VelmoEngine::Color32 value)
{
    if (TextControls::SameColor(value, progressColor))
        return;
    progressColor = value;
    Invalidate();
}

void dfProgressBar::set_Value(float value)
{
    // The upper limit is applied first and the lower one last, so the minimum wins if the two
    // cross. With a range of 0 to 1, an input of 1.3 is stored as 1.
    const float v = VelmoEngine::Mathf::Max(minValue, VelmoEngine::Mathf::Min(maxValue, value));
    // Compares the clamped value, so pushing further against a limit raises no event. Differences
    // within float tolerance are dropped too.
    if (VelmoEngine::Mathf::Approximately(v, rawValue))
        return;
    rawValue = v;
    OnValueChanged();
}

void dfProgressBar::set_MinValue(float value)
{
    if (value == minValue)
        return;
    // The new limit must be stored before set_Value runs, because that clamps against it. Raising
    // the minimum from 0 to 0.5 with a value of 0.25 moves the value to 0.5 and notifies
    // listeners.
    minValue = value;
    if (rawValue < value)
        set_Value(value);
    // Needed even when the value stays put, since its share of the range, and so the bar's length,
    // has changed.
    Invalidate();
}

void dfProgressBar::set_MaxValue(float value)
{
    if (value == maxValue)
        return;
    // As with the minimum, the limit is stored first so that set_Value clamps a larger value down
    // to it.
    maxValue = value;
    if (value < rawValue)
        set_Value(value);
    Invalidate();
}

void dfProgressBar::set_FillMode(dfValueBarMode value)
{
    if (value == fillMode)
        return;
    fillMode = value;
    Invalidate();
}

void dfProgressBar::add_ValueChanged(managed::Ref<ValueChangedHandler> handler) { ValueChanged.Add(handler); }
void dfProgressBar::remove_ValueChanged(managed::Ref<ValueChangedHandler> handler) { ValueChanged.Remove(handler); }

// Runs after rawValue is stored, so listeners that read the value see the new one. The message
// goes out through SignalUp before the event handlers are called.
void dfProgressBar::OnValueChanged()
{
    Invalidate();
    TextControls::SignalUp(*this, KitTexts::kValueChangedMessage, {managed::Value::Float(rawValue)});
    ValueChanged.Raise(managed::Ref<dfControl>(this), rawValue);
}

void dfProgressBar::SetDefaultSize(const managed::Ref<managed::String>& spriteName)
{
    managed::Ref<dfAtlas> current = get_Atlas();
    if (!current)
        return;
    managed::Ref<dfAtlas::ItemInfo> item = current->get_Item(spriteName);
    // A sprite's pixel size is a fallback for a control of size (0, 0); a size set earlier is not
    // overwritten.
    if (item && VelmoEngine::Vector2::op_Equality(get_Size(), VelmoEngine::Vector2(0.0f, 0.0f)))
        set_Size(item->SizeInPixels);
}

void dfProgressBar::OnKeyDown(managed::Ref<dfKeyEventArgs> args)
{
    if (actAsSlider)
    {
        // One key press moves a tenth of the range: with 0 to 1, a value of 0.25 goes to 0.35. At
        // a limit the value stays, but the key is still marked as used.
        const float step = (maxValue - minValue) * 0.1f;
        const int32_t key = static_cast<int32_t>(args->get_KeyCode());
        if (key == progressimpl::kBarLeftArrow)
        {
            set_Value(rawValue - step);
            args->Use();
        }
        else if (key == progressimpl::kBarRightArrow)
        {
            set_Value(rawValue + step);
            args->Use();
        }
    }
    // The base handler runs in either case, also after the event was used here.
    dfControl::OnKeyDown(args);
}

void dfProgressBar::OnMouseDown(managed::Ref<dfMouseEventArgs> args)
{
    if (actAsSlider && dfFlagExtensions::IsFlagSet(args->get_Buttons(), dfMouseButtons::Left))
    {
        // A press takes the focus and jumps straight to the pointer's value; OnMouseMove continues
        // the drag from there.
        Focus();
        set_Value(ValueAtPointer(args));
        args->Use();
    }
    dfControl::OnMouseDown(args);
}

void dfProgressBar::OnMouseWheel(managed::Ref<dfMouseEventArgs> args)
{
    if (actAsSlider)
    {
        const float step = (maxValue - minValue) * 0.1f;
        // The delta is rounded to whole notches and negated, so a delta of 1 lowers the value by a
        // tenth of the range. A delta of 0.4 rounds to 0 and changes nothing, yet the event is
        // used.
        set_Value(rawValue + step * static_cast<float>(-VelmoEngine::Mathf::RoundToInt(args->get_WheelDelta())));
        args->Use();
    }
    dfControl::OnMouseWheel(args);
}

void dfProgressBar::OnMouseMove(managed::Ref<dfMouseEventArgs> args)
{
    if (actAsSlider && dfFlagExtensions::IsFlagSet(args->get_Buttons(), dfMouseButtons::Left))
    {
        set_Value(ValueAtPointer(args));
        args->Use();
    }
    dfControl::OnMouseMove(args);
}

// Finds the two ends of the line halfway down the control, between the left and right padding.
// With the upper left at (0, 0), a size of 200 x 20 and 10 pixels of padding at both ends, it runs
// from (10, -10) to (190, -10). The y values are negative because local y points up.
void dfProgressBar::CenterLine(VelmoEngine::Vector3& start, VelmoEngine::Vector3& end, bool world)
{
    const VelmoEngine::Vector2 size = get_Size();
    const VelmoEngine::Vector3 p = dfPivotExtensions::TransformToUpperLeft(get_Pivot(), size);
    managed::Ref<VelmoEngine::RectOffset> pad = get_Padding();
    start = VelmoEngine::Vector3(p.x + static_cast<float>(pad->get_left()), p.y - size.y * 0.5f, 0.0f);
    end = VelmoEngine::Vector3(p.x + size.x - static_cast<float>(pad->get_right()), p.y - size.y * 0.5f, 0.0f);
    if (world)
    {
        const float u = PixelsToUnits();
        managed::Ref<VelmoEngine::Transform> transform = get_transform();
        const VelmoEngine::Matrix4x4 matrix = transform->get_localToWorldMatrix();
        // Pixels are scaled to units before the matrix is applied, because the matrix expects
        // local units.
        start = matrix.MultiplyPoint(VelmoEngine::Vector3::op_Multiply(start, u));
        end = matrix.MultiplyPoint(VelmoEngine::Vector3::op_Multiply(end, u));
    }
}

VelmoEngine::Vector3 dfProgressBar::ClosestPointOnSegment(VelmoEngine::Vector3 start, VelmoEngine::Vector3 end, VelmoEngine::Vector3 point)
{
    return dfControl::ClosestPointOnSegment(start, end, point, true);
}

float dfProgressBar::ValueAtPointer(managed::Ref<dfMouseEventArgs> args)
{
    VelmoEngine::Vector3 start, end;
    CenterLine(start, end, true);
    managed::Ref<VelmoEngine::Transform> transform = get_transform();
    // The plane lies in the control's own orientation, so the pointer is projected correctly on a
    // rotated bar as well.
    VelmoEngine::Plane plane(transform->TransformDirection(VelmoEngine::Vector3::get_back()), start);
    const VelmoEngine::Ray ray = args->get_Ray();
    float distance = 0.0f;
    if (!plane.Raycast(ray, distance))
        return rawValue;
    const VelmoEngine::Vector3 hit = ray.GetPoint(distance);
    const VelmoEngine::Vector3 q = ClosestPointOnSegment(start, end, hit);
    // Share of the line between its start and the point nearest to the hit. With a range of 10 to
    // 20, a quarter of the way gives 12.5.
    const float t = VelmoEngine::Vector3::Distance(q, start) / VelmoEngine::Vector3::Distance(end, start);
    return minValue + (maxValue - minValue) * t;
}

// get_Atlas must run first: it settles the atlas field, which the two render methods then use
// without a null test. The background is added before the progress sprite, which belongs on top of
// it.
void dfProgressBar::OnRebuildRenderData()
{
    managed::Ref<dfAtlas> current = get_Atlas();
    if (!current)
        return;
    renderData->Material = current->get_Material();
    RenderBackground();
    RenderProgress();
}

void dfProgressBar::RenderBackground()
{
    managed::Ref<dfAtlas::ItemInfo> item = atlas->get_Item(backgroundSprite);
    if (!item)
        return;
    dfSprite::RenderOptions options{};
    options.Atlas = atlas;
    options.SpriteInfo = item;
    options.Color = ApplyOpacity(get_IsEnabled() ? get_Color() : get_DisabledColor());
    options.PixelsToUnits = PixelsToUnits();
    options.Offset = dfPivotExtensions::TransformToUpperLeft(get_Pivot(), get_Size());
    options.Size = get_Size();
    options.FillAmount = 1.0f;
    TextControls::DrawItem(renderData, options);
}

// A zero range draws the progress at t = 0.
void dfProgressBar::RenderProgress()
{
    managed::Ref<dfAtlas::ItemInfo> item = atlas->get_Item(progressSprite);
    if (!item)
        return;
    managed::Ref<VelmoEngine::RectOffset> pad = get_Padding();
    const VelmoEngine::Vector2 size = get_Size();
    dfSprite::RenderOptions options{};
    options.Atlas = atlas;
    options.SpriteInfo = item;
    options.Color = ApplyOpacity(get_IsEnabled() ? progressColor : get_DisabledColor());
    options.PixelsToUnits = PixelsToUnits();
    const VelmoEngine::Vector3 upperLeft = dfPivotExtensions::TransformToUpperLeft(get_Pivot(), size);
    options.Offset = VelmoEngine::Vector3(upperLeft.x + static_cast<float>(pad->get_left()),
                             upperLeft.y - static_cast<float>(pad->get_top()), upperLeft.z);
    // Both paddings are taken off per axis, so the full bar fits inside the background.
    options.Size = VelmoEngine::Vector2(size.x - static_cast<float>(pad->get_horizontal()),
                           size.y - static_cast<float>(pad->get_vertical()));
    const float range = maxValue - minValue;
    const float t = range != 0.0f ? (rawValue - minValue) / range : 0.0f;
    options.FillAmount = 1.0f;
    if (fillMode == dfValueBarMode::FillSprite)
        options.FillAmount = t;
    else
    {
        const float borderSum = item->Border ? static_cast<float>(item->Border->get_horizontal()) : 0.0f;
        // The width does not fall below the sum of the left and right borders, which keeps the end
        // pieces from being squeezed. With 180 pixels available and t = 0.25 the width is 45, but
        // borders adding up to 60 make it 60. A bordered sprite therefore remains visible at the
        // minimum value.
        options.Size.x = VelmoEngine::Mathf::Max(borderSum, options.Size.x * t);
    }
    TextControls::DrawItem(renderData, options);
}

} // namespace GuiKit
