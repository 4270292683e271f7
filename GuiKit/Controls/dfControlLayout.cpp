// The base control's geometry: size, pivot, positions, corners, collider, and the anchor layout.
#include "GuiKit/Controls/dfControl.h"

#include "GuiKit/Controls/dfControlMath.h"
#include "GuiKit/KitTexts.h"
#include "GuiKit/Markup/dfList.h"
#include "GuiKit/Render/dfGUIManager.h"
#include "GuiKit/Render/dfRenderData.h"

#include "ScriptApi/Core/Application.h"
#include "ScriptApi/Core/Debug.h"
#include "ScriptApi/Device/Screen.h"
#include "ScriptApi/Math/Mathf.h"
#include "ScriptApi/Math/Matrix4x4.h"
#include "ScriptApi/Physics/Physics.h"
#include "ScriptApi/Prelude.h"
#include "ScriptApi/Rendering/Camera.h"

#include "Platform/Managed/Cast.h"
#include "Platform/Managed/StringBuilder.h"

#include <algorithm>
#include <cmath>

namespace GuiKit {

using namespace VelmoEngine::prelude;

using namespace ControlMath;
using managed::Ref;
using VelmoEngine::Mathf;
using VelmoEngine::Transform;

namespace ControlLayoutDetail {

// Keeps a control's size and place consistent across its transform, its collider and its anchors.
// Setters change a value and call an On...Changed notification, which refreshes the collider or
// render state, recaptures the anchor margins and may start a layout. AnchorLayout works in two
// phases: Reset records margins from the present geometry, and PerformLayout later turns them back
// into size and position against the parent's current size. Because applying a layout calls the
// same setters, performing flags and suspend counts stop it from recapturing margins or
// re-entering itself. Positions are upper-left corners in pixels, converted through PixelsToUnits
// and the pivot.
Vector2 LayoutRoundPixels(Vector2 v) { return {Mathf::Round(v.x), Mathf::Round(v.y)}; }
Vector3 LayoutRoundPixels(Vector3 v) { return {Mathf::Round(v.x), Mathf::Round(v.y), Mathf::Round(v.z)}; }

bool AnchorHasAny(dfAnchorStyle anchor, dfAnchorStyle bits) { return dfFlagExtensions::IsAnyFlagSet(anchor, bits); }
bool AnchorHas(dfAnchorStyle anchor, dfAnchorStyle bit) { return dfFlagExtensions::IsFlagSet(anchor, bit); }

// Tested with AnchorHasAny, so centring on one axis is enough. Such controls must be laid out
// again after their own size or anchor changes, as their place depends on it.
constexpr dfAnchorStyle kAnchorCentred = dfAnchorStyle::CenterHorizontal | dfAnchorStyle::CenterVertical;

} // namespace ControlLayoutDetail
using namespace ControlLayoutDetail;

// ---- Size -------------------------------------------------------------------------------------------------------

void dfControl::set_Size(Vector2 value)
{
    const Vector2 minimum = CalculateMinimumSize();
    // The minimum is applied before the maximum, so the maximum wins if they conflict: a request
    // of 10 with minimum 50 and maximum 40 ends at 40. A maximum of 0 means no limit on that axis.
    value = Vector2(std::max(minimum.x, value.x), std::max(minimum.y, value.y));
    if (maxSize.x > 0.0f)
        value.x = std::min(value.x, maxSize.x);
    if (maxSize.y > 0.0f)
        value.y = std::min(value.y, maxSize.y);
    if (!(SqrMagnitude(value - size) > kEpsilon))
        return;
    size = value;
    OnSizeChanged();
}

void dfControl::set_Width(float value) { set_Size(Vector2(value, size.y)); }
void dfControl::set_Height(float value) { set_Size(Vector2(size.x, value)); }

void dfControl::set_MinimumSize(Vector2 value)
{
    // Stored as whole pixels and never negative. Only the limit changes here; set_Size is where it
    // is applied.
    value = LayoutRoundPixels(value);
    value = Vector2(std::max(0.0f, value.x), std::max(0.0f, value.y));
    if (SameBits(value, minSize))
        return;
    minSize = value;
    Invalidate();
}

void dfControl::set_MaximumSize(Vector2 value)
{
    value = LayoutRoundPixels(value);
    value = Vector2(std::max(0.0f, value.x), std::max(0.0f, value.y));
    if (SameBits(value, maxSize))
        return;
    maxSize = value;
    Invalidate();
}

dfControl::Vector2 dfControl::CalculateMinimumSize() { return minSize; }

// ---- Pivot ------------------------------------------------------------------------------------------------------

void dfControl::set_Pivot(dfPivotPoint value)
{
    // Changes the pivot without moving anything on screen. For a 100 by 40 control going from an
    // upper-left to a central pivot, the reported position shifts by (-50, 20). Restoring the old
    // position moves the transform by (50, -20), and since the children ride on that transform,
    // each is shifted by (-50, 20) to stay in place.
    if (value == pivot)
        return;
    const Vector3 before = get_Position();
    pivot = value;
    const Vector3 delta = get_Position() - before;
    // While layout is suspended, the position changes below do not recapture margins from a
    // half-moved state.
    SuspendLayout();
    set_Position(before);
    for (int32_t i = 0; i < controls->get_Count(); ++i)
    {
        Ref<dfControl> child = controls->get_Item(i);
        if (child)
            child->set_Position(child->get_Position() + delta);
    }
    ResumeLayout();
    OnPivotChanged();
}

// ---- Positions --------------------------------------------------------------------------------------------------

float dfControl::PixelsToUnits()
{
    if (cachedPixelSize > kEpsilon)
        return cachedPixelSize;
    Ref<dfGUIManager> manager = GetManager();
    // The fallback is returned but not cached, so the real scale is picked up once a manager can
    // be found.
    if (!manager)
        return 0.0026f;
    cachedPixelSize = manager->PixelsToUnits();
    return cachedPixelSize;
}

// The transform sits at the pivot, so the pivot offset is added to reach the upper-left corner,
// with y pointing up. At 0.01 units per pixel, a centrally pivoted 100 by 40 control at local (1,
// 1) reports (50, 120).
dfControl::Vector3 dfControl::get_Position()
{
    return get_transform()->get_localPosition() / PixelsToUnits() +
           dfPivotExtensions::TransformToUpperLeft(pivot, size);
}

void dfControl::set_Position(Vector3 value)
{
    const Vector3 local = (value + dfPivotExtensions::UpperLeftToTransform(pivot, size)) * PixelsToUnits();
    // The test is against the last local position written here, not the live transform, so code
    // that moves the transform directly must update cachedPosition as well. The negated form also
    // turns away a NaN.
    if (!(SqrMagnitude(local - cachedPosition) > kEpsilon))
        return;
    get_transform()->set_localPosition(local);
    cachedPosition = local;
    OnPositionChanged();
}

// Gives the offset from the parent's upper-left corner in pixels, with y growing downwards, unlike
// get_Position. The result is kept until version changes, so a move that leaves version alone
// would go on reporting the old place.
dfControl::Vector3 dfControl::GetRelativePosition()
{
    if (cachedRelativePositionVersion == version)
        return cachedRelativePosition;
    cachedRelativePositionVersion = version;
    Ref<Transform> transform = get_transform();
    Ref<Transform> up = transform->get_parent();
    if (!up)
    {
        // Cached too, so that every call reports (0, 0, 0).
        cachedRelativePosition = Vector3();
        return cachedRelativePosition;
    }
    if (parent)
    {
        const float p = PixelsToUnits();
        // Both points go through the same inverse transform, so the parent's own translation
        // cancels out in b - a and only the offset between the two corners remains.
        const Vector3 a = up->InverseTransformPoint(up->get_position() / p) +
                          dfPivotExtensions::TransformToUpperLeft(parent->pivot, parent->size);
        const Vector3 b = up->InverseTransformPoint(transform->get_position() / p) +
                          dfPivotExtensions::TransformToUpperLeft(pivot, size);
        const Vector3 d = b - a;
        cachedRelativePosition = Vector3(d.x, -d.y, d.z);
        return cachedRelativePosition;
    }
    Ref<dfGUIManager> manager = GetManager();
    if (!manager)
    {
        VelmoEngine::Debug::LogError(KitTexts::kNoRootForPosition);
        // Undoes the stamp set above, so that the next call tries again instead of returning a
        // stale cached value.
        cachedRelativePositionVersion = -1;
        return Vector3();
    }
    const float p = PixelsToUnits();
    const Vector3 corner = transform->get_position() + dfPivotExtensions::TransformToUpperLeft(pivot, size) * p;
    Ref<PlaneArray> planes = manager->GetClippingPlanes();
    // Without a parent control, x and y are the corner's distances from the manager's clipping
    // planes 0 and 3, brought back to whole pixels.
    const float x = (*planes)[0].GetDistanceToPoint(corner) / p;
    const float y = (*planes)[3].GetDistanceToPoint(corner) / p;
    cachedRelativePosition = LayoutRoundPixels(Vector3(x, y, 0.0f));
    return cachedRelativePosition;
}

void dfControl::SetRelativePosition(Vector3 value)
{
    Ref<Transform> transform = get_transform();
    if (!transform->get_parent())
    {
        VelmoEngine::Debug::LogError(KitTexts::kNoTransformParent);
        return;
    }
    if (Magnitude(value - GetRelativePosition()) <= kEpsilon)
        return;
    // Relative y grows downwards and transform y upwards, hence the sign change.
    const Vector3 v(value.x, -value.y, value.z);
    if (parent)
    {
        // Goes from corner offset to pivot offset. With a 400 by 300 parent and a 100 by 40 child,
        // both pivoted at the centre, a value of (10, 20) gives (10, -20) + (50, -20) - (200,
        // -150) = (-140, 110) pixels.
        const Vector3 local = (v + dfPivotExtensions::UpperLeftToTransform(pivot, size) -
                               dfPivotExtensions::UpperLeftToTransform(parent->pivot, parent->size)) *
                              PixelsToUnits();
        if (SqrMagnitude(local - transform->get_localPosition()) > kEpsilon)
        {
            transform->set_localPosition(local);
            cachedPosition = local;
            OnPositionChanged();
        }
        return;
    }
    Ref<dfGUIManager> manager = GetManager();
    if (!manager)
    {
        VelmoEngine::Debug::LogError(KitTexts::kNoRootForPosition);
        return;
    }
    const float p = PixelsToUnits();
    Ref<Vector3Array> corners = manager->GetCorners();
    const Vector3 world = (*corners)[0] + manager->get_transform()->TransformDirection(v * p) +
                          dfPivotExtensions::UpperLeftToTransform(pivot, size) * p;
    if (SqrMagnitude(world - transform->get_position()) > kEpsilon)
    {
        transform->set_position(world);
        // The move was made in world space, so the local position is read back to keep
        // set_Position's comparison valid.
        cachedPosition = transform->get_localPosition();
        OnPositionChanged();
    }
}

dfControl::Vector3 dfControl::GetAbsolutePosition()
{
    Vector3 sum = get_RelativePosition();
    for (dfControl* up = parent.Get(); up; up = up->parent.Get())
        sum = sum + up->get_RelativePosition();
    return sum;
}

// ---- Derived geometry -------------------------------------------------------------------------------------------

Ref<dfControl::Vector3Array> dfControl::GetCorners()
{
    // One array is reused for every call: a caller that needs the corners after a later call must
    // copy them. The order is upper left, upper right, lower left, lower right, in world space,
    // and other methods index by it.
    if (!cachedCorners)
        cachedCorners = Vector3Array::Create(4);
    const float p = PixelsToUnits();
    // The kept transform while bound (a component's never changes); unbound, the engine raises as it did.
    const VelmoEngine::Matrix4x4 m =
        IsBound() ? OwnTransform()->get_localToWorldMatrix() : get_transform()->get_localToWorldMatrix();
    const Vector3 ul = dfPivotExtensions::TransformToUpperLeft(pivot, size);
    const Vector3 ur = ul + Vector3(size.x, 0.0f, 0.0f);
    const Vector3 bl = ul + Vector3(0.0f, -size.y, 0.0f);
    const Vector3 br = ur + Vector3(0.0f, -size.y, 0.0f);
    (*cachedCorners)[0] = m.MultiplyPoint(ul * p);
    (*cachedCorners)[1] = m.MultiplyPoint(ur * p);
    (*cachedCorners)[2] = m.MultiplyPoint(bl * p);
    (*cachedCorners)[3] = m.MultiplyPoint(br * p);
    return cachedCorners;
}

dfControl::Vector3 dfControl::GetCenter()
{
    Ref<Vector3Array> corners = GetCorners();
    // Corners 0 and 3 are opposite ends of the diagonal, so its midpoint is the centre whatever
    // the pivot or rotation.
    return (*corners)[0] + ((*corners)[3] - (*corners)[0]) * 0.5f;
}

VelmoEngine::Bounds dfControl::GetBounds()
{
    // An interactive control answers with its collider's box, which includes hotZoneScale and so
    // can differ from the visible area. Otherwise the box is the axis-aligned one around the four
    // corners.
    if (isInteractive)
    {
        // The kept box is what the collider query answered, and would answer again while it lives.
        using VelmoEngine::Collider;
        Ref<Collider> collider =
            IsBound() && m_OwnBox ? Ref<Collider>(m_OwnBox) : managed::As<Collider>(get_collider());
        if (collider)
            return collider->get_bounds();
    }
    Ref<Vector3Array> corners = GetCorners();
    Vector3 lo = (*corners)[0], hi = (*corners)[0];
    for (int i = 1; i < 4; ++i)
    {
        const Vector3 c = (*corners)[i];
        lo = Vector3(std::min(lo.x, c.x), std::min(lo.y, c.y), std::min(lo.z, c.z));
        hi = Vector3(std::max(hi.x, c.x), std::max(hi.y, c.y), std::max(hi.z, c.z));
    }
    return VelmoEngine::Bounds(GetCenter(), hi - lo);
}

Ref<VelmoEngine::Camera> dfControl::GetCamera()
{
    Ref<dfGUIManager> manager = GetManager();
    if (!manager)
    {
        VelmoEngine::Debug::LogError(KitTexts::kNoRootForCamera);
        return nullptr;
    }
    return manager->get_RenderCamera();
}

VelmoEngine::Rect dfControl::GetScreenRect()
{
    Ref<VelmoEngine::Camera> camera = GetCamera();
    if (!camera)
        return VelmoEngine::Rect();
    Ref<Vector3Array> corners = GetCorners();
    Vector2 lo(3.4028235e38f, 3.4028235e38f), hi(-3.4028235e38f, -3.4028235e38f);
    for (int i = 0; i < 4; ++i)
    {
        const Vector3 s = camera->WorldToScreenPoint((*corners)[i]);
        lo = Vector2(std::min(lo.x, s.x), std::min(lo.y, s.y));
        hi = Vector2(std::max(hi.x, s.x), std::max(hi.y, s.y));
    }
    const float screenHeight = static_cast<float>(VelmoEngine::Screen::get_height());
    // Camera screen points count y from the bottom and this rectangle from the top, so the highest
    // corner gives its y. On a screen 1080 high, corners between 880 and 980 give y 100 and height
    // 100.
    return VelmoEngine::Rect(lo.x, screenHeight - hi.y, hi.x - lo.x, hi.y - lo.y);
}

dfControl::Vector3 dfControl::GetScaledDirection(Vector3 direction)
{
    // TransformDirection applies rotation only, so the manager's scale is multiplied in
    // separately; without a manager it counts as 1.
    Vector3 scale(1.0f, 1.0f, 1.0f);
    if (Ref<dfGUIManager> manager = GetManager())
        scale = manager->get_transform()->get_localScale();
    const Vector3 d = get_transform()->TransformDirection(direction);
    return Vector3(d.x * scale.x, d.y * scale.y, d.z * scale.z);
}

// Turns a pixel offset with y downwards into a world-space vector along the control's own axes.
// The z part of the offset is ignored.
dfControl::Vector3 dfControl::TransformOffset(Vector3 offset)
{
    const Vector3 x = GetScaledDirection(Vector3(1.0f, 0.0f, 0.0f)) * offset.x;
    const Vector3 y = GetScaledDirection(Vector3(0.0f, -1.0f, 0.0f)) * offset.y;
    return (x + y) * PixelsToUnits();
}

void dfControl::MakePixelPerfect(bool recursive)
{
    // Writes the field directly, so neither the size limits nor OnSizeChanged come into play.
    size = LayoutRoundPixels(size);
    const float p = PixelsToUnits();
    Ref<Transform> transform = get_transform();
    transform->set_position(LayoutRoundPixels(transform->get_position() / p) * p);
    cachedPosition = transform->get_localPosition();
    if (recursive)
    {
        // Children come after their parent has moved, since that move shifts them too and would
        // spoil an earlier rounding.
        for (int32_t i = 0; i < controls->get_Count(); ++i)
            if (Ref<dfControl> child = controls->get_Item(i))
                child->MakePixelPerfect(true);
    }
    Invalidate();
}

// ---- Collider ---------------------------------------------------------------------------------------------------

void dfControl::set_HotZoneScale(Vector2 value)
{
    // Factor on the collider's size only: 1.5 makes a 100 pixel wide control clickable over 150,
    // centred on it. Negative values become 0.
    hotZoneScale = Vector2(std::max(0.0f, value.x), std::max(0.0f, value.y));
    Invalidate();
}

void dfControl::UpdateCollider()
{
    // Asked again whenever the kept box is gone, and always for an unbound control (the engine raises as before).
    if (!IsBound() || !m_OwnBox)
        m_OwnBox = managed::As<VelmoEngine::BoxCollider>(get_collider());
    Ref<VelmoEngine::BoxCollider> box = m_OwnBox;
    if (!box)
        box = get_gameObject()->AddComponent<VelmoEngine::BoxCollider>();
    if (!box)
        return;
    // In play, a control that takes no input only has its box switched off. Size and centre are
    // left as they were and are brought up to date once it is interactive again.
    if (IsPlaying() && !get_IsInteractive())
    {
        if (box->get_enabled())
            box->set_enabled(false);
        return;
    }
    const float p = PixelsToUnits();
    const Vector2 s = size * p;
    const Vector3 centre = dfPivotExtensions::TransformToCenter(pivot, s);
    const Vector3 boxSize(s.x * hotZoneScale.x, s.y * hotZoneScale.y, 0.001f);
    const bool wanted = get_enabled() && get_IsVisible();
    // The four reads in one engine call (none has an effect, so reading past the first difference changes nothing).
    bool trigger = false, enabled = false;
    Vector3 currentSize, currentCentre;
    box->GetFlagsAndShape(trigger, enabled, currentSize, currentCentre);
    if (trigger || enabled != wanted || !SameBits(currentSize, boxSize) || !SameBits(currentCentre, centre))
    {
        box->set_isTrigger(false);
        box->set_enabled(wanted);
        box->set_size(boxSize);
        box->set_center(centre);
    }
}

// ---- Anchor layout, control side ------------------------------------------------------------------------------

dfAnchorStyle dfControl::get_Anchor()
{
    // Needed before the read, because EnsureLayout replaces an anchor of None by Top and Left when
    // it creates the layout.
    EnsureLayout();
    return anchorStyle;
}

void dfControl::set_Anchor(dfAnchorStyle value)
{
    if (value == anchorStyle)
        return;
    anchorStyle = value;
    OnAnchorChanged();
}

// Gives this control and everything below it a layout attached to its owner. For an existing
// layout, Attach also copies the control's current anchor into it, but the margins stay as
// captured.
void dfControl::EnsureLayout()
{
    Ref<dfControl> self(this);
    if (!layout)
    {
        if (anchorStyle == dfAnchorStyle::None)
            anchorStyle = dfAnchorStyle::Top | dfAnchorStyle::Left;
        layout = managed::New<AnchorLayout>(anchorStyle, self);
    }
    else
    {
        layout->Attach(self);
    }
    if (!controls)
        return;
    for (int32_t i = 0; i < controls->get_Count(); ++i)
        if (Ref<dfControl> child = controls->get_Item(i))
            child->EnsureLayout();
}

void dfControl::ResetLayout(bool recursive, bool force)
{
    if (shutdownInProgress)
        return;
    // Margins read in the middle of a layout would record a half-applied state, for example the
    // new size with the old position. Passing force skips this guard.
    if (!force && (get_IsPerformingLayout() || get_IsLayoutSuspended()))
        return;
    Ref<dfControl> self(this);
    if (!layout)
    {
        layout = managed::New<AnchorLayout>(anchorStyle, self);
    }
    else
    {
        layout->Attach(self);
        layout->Reset(force);
    }
    if (recursive && controls)
    {
        // Goes down one level only, and the children are reset without force, so a suspended child
        // keeps its margins.
        for (int32_t i = 0; i < controls->get_Count(); ++i)
            if (Ref<dfControl> child = controls->get_Item(i))
                child->ResetLayout(false, false);
    }
}

void dfControl::PerformLayout()
{
    if (shutdownInProgress || isDisposing || performingLayout)
        return;
    // Set before the layout runs because applying it calls set_Size and the position setters,
    // whose notifications can ask for another layout; those calls return at the check above. The
    // guard object clears the flag on every way out, exceptions included.
    performingLayout = true;
    struct Clear
    {
        bool& flag;
        ~Clear() { flag = false; }
    } clear{performingLayout};
    EnsureLayout();
    layout->PerformLayout();
    Invalidate();
}

// Suspends the whole subtree. Calls nest through a count in each layout, so each one needs a
// matching ResumeLayout.
void dfControl::SuspendLayout()
{
    EnsureLayout();
    layout->SuspendLayout();
    for (int32_t i = 0; i < controls->get_Count(); ++i)
        if (Ref<dfControl> child = controls->get_Item(i))
            child->SuspendLayout();
}

void dfControl::ResumeLayout()
{
    EnsureLayout();
    // This control resumes before its children, so its pending layout settles its size first; a
    // child still suspended notes a request and carries it out on its own resume.
    layout->ResumeLayout();
    for (int32_t i = 0; i < controls->get_Count(); ++i)
        if (Ref<dfControl> child = controls->get_Item(i))
            child->ResumeLayout();
}

bool dfControl::get_IsLayoutSuspended() { return performingLayout || (layout && layout->IsLayoutSuspended()); }
bool dfControl::get_IsPerformingLayout() { return performingLayout || (layout && layout->IsPerformingLayout()); }

// ---- Notifications that move or resize ------------------------------------------------------------------------

void dfControl::OnSizeChanged()
{
    UpdateCollider();
    Invalidate();
    // Recaptures this control's margins at the new size. The children's margins are left alone,
    // since they describe the distances to restore when the loop at the end lays the children out.
    ResetLayout(false, false);
    if (AnchorHasAny(anchorStyle, kAnchorCentred))
        PerformLayout();
    // A copy, so the message and the event are given the same size.
    Vector2 value = size;
    SignalMessage(KitTexts::kOnSizeChanged, {managed::Value::Record(&value, managed::ClassOf<Vector2>())});
    SizeChanged.Raise(Ref<dfControl>(this), value);
    for (int32_t i = 0; i < controls->get_Count(); ++i)
        if (Ref<dfControl> child = controls->get_Item(i))
            child->PerformLayout();
}

void dfControl::OnPivotChanged()
{
    Invalidate();
    // Other anchors need nothing here, as set_Pivot has kept the upper-left corner where it was.
    if (AnchorHasAny(anchorStyle, kAnchorCentred))
    {
        ResetLayout(false, false);
        PerformLayout();
    }
    PivotChanged.Raise(Ref<dfControl>(this), pivot);
}

void dfControl::OnAnchorChanged()
{
    // Attaches the new anchor to the layout and captures margins from the present place, so a
    // change of edges alone does not move the control. Centring does, hence the layout that
    // follows.
    ResetLayout(false, false);
    if (AnchorHasAny(anchorStyle, kAnchorCentred))
        PerformLayout();
    AnchorChanged.Raise(Ref<dfControl>(this), anchorStyle);
    Invalidate();
}

void dfControl::OnPositionChanged()
{
    // With render data present and not yet invalidated, a move only updates the version and
    // invalidates the manager, without invalidating this control. This must come before
    // ResetLayout, whose capture reads the relative position that is cached by version.
    if (renderData && !isControlInvalidated)
    {
        UpdateVersion();
        if (Ref<dfGUIManager> manager = GetManager())
            manager->Invalidate();
        cachedPosition = get_transform()->get_localPosition();
    }
    else
    {
        Invalidate();
    }
    ResetLayout(false, false);
    const Vector3 position = get_Position();
    PositionChanged.Raise(Ref<dfControl>(this), Vector2(position.x, position.y));
}

void dfControl::OnResolutionChanged(Vector2 previousResolution, Vector2 currentResolution)
{
    Invalidate();
    UpdateControlHierarchy(false);
    // The old scale no longer holds; zero makes PixelsToUnits ask the manager again.
    cachedPixelSize = 0.0f;
    Ref<Transform> transform = get_transform();
    // Keeps the offset the same in pixels, taking a pixel as 2 / height units. From height 1000 to
    // 500, a local 0.2 is 100 pixels and becomes 0.4.
    const Vector3 local = transform->get_localPosition() / (2.0f / previousResolution.y) * (2.0f / currentResolution.y);
    transform->set_localPosition(local);
    cachedPosition = local;
    if (AnchorHasAny(anchorStyle, kAnchorCentred | dfAnchorStyle::Proportional))
        PerformLayout();
    UpdateCollider();
    SignalMessage(KitTexts::kOnResolutionChanged,
                  {managed::Value::Record(&previousResolution, managed::ClassOf<Vector2>()),
                   managed::Value::Record(&currentResolution, managed::ClassOf<Vector2>())});
    Invalidate();
}

// ---- dfControl+AnchorLayout -------------------------------------------------------------------------------------

dfControl::AnchorLayout::AnchorLayout(dfAnchorStyle anchor, Ref<dfControl> owner) : anchorStyle(anchor)
{
    // Attach has to come first: Reset does nothing without an owner. A non-null owner's anchor
    // also replaces the one passed in.
    Attach(std::move(owner));
    Reset(false);
}

dfControl::AnchorLayout::~AnchorLayout() = default;

void dfControl::AnchorLayout::Attach(Ref<dfControl> value)
{
    owner = std::move(value);
    if (owner)
        anchorStyle = owner->anchorStyle;
}

// Changes the layout's copy only; the next Attach to an owner overwrites it with the control's own
// anchor.
void dfControl::AnchorLayout::set_AnchorStyle(dfAnchorStyle value)
{
    if (value == anchorStyle)
        return;
    anchorStyle = value;
    Reset(false);
}

void dfControl::AnchorLayout::ResumeLayout()
{
    // A surplus resume is harmless to the count, which stops at 0. Only the call that brings it
    // from 1 to 0 runs a layout, and only if one was requested in the meantime.
    const bool was = suspendLayoutCount > 0;
    suspendLayoutCount = std::max(0, suspendLayoutCount - 1);
    if (was && suspendLayoutCount == 0 && pendingLayoutRequest)
        PerformLayout();
}

void dfControl::AnchorLayout::Dispose()
{
    if (disposed)
        return;
    disposed = true;
    owner = nullptr;
}

dfControl::Vector2 dfControl::AnchorLayout::GetParentSize()
{
    Ref<Transform> up = owner ? owner->get_transform()->get_parent() : nullptr;
    // The size comes from a control on the parent transform, else from the manager's screen size,
    // else it is zero.
    if (up)
    {
        if (Ref<dfControl> parentControl = up->GetComponent<dfControl>())
            return parentControl->size;
    }
    Ref<dfGUIManager> manager = owner ? owner->GetManager() : nullptr;
    if (!manager)
        return Vector2();
    return manager->GetScreenSize();
}

void dfControl::AnchorLayout::Reset(bool force)
{
    // Relative positions mean nothing without a parent transform, so no margins are captured then.
    // The parent and active checks hold even with force, which only overrides suspension and a
    // running layout.
    if (!owner || !owner->get_transform()->get_parent())
        return;
    if (!force && (performingLayout || IsLayoutSuspended()))
        return;
    if (!owner->IsGameObjectActiveSelf())
        return;
    if (AnchorHas(anchorStyle, dfAnchorStyle::Proportional))
        CaptureProportionalMargins(GetParentSize());
    else
        CaptureAbsoluteMargins(GetParentSize());
}

// Records the pixel distance to each side of the parent. A 100 by 40 control at (280, 20) in a 400
// by 300 parent gets Left 280, Top 20, Right 20 and Bottom 240.
void dfControl::AnchorLayout::CaptureAbsoluteMargins(Vector2 parentSize)
{
    const Vector3 pos = owner->get_RelativePosition();
    const Vector2 sz = owner->size;
    if (!margins)
        margins = managed::New<dfAnchorMargins>();
    margins->Left = pos.x;
    margins->Top = pos.y;
    // Pixel margins are no fractions: a later proportional layout places only the axes it captures itself.
    capturedX = false;
    capturedY = false;
    margins->Right = parentSize.x - sz.x - pos.x;
    margins->Bottom = parentSize.y - sz.y - pos.y;
}

// A parent side of 0 would give infinite or NaN fractions: that axis keeps its old margins.
void dfControl::AnchorLayout::CaptureProportionalMargins(Vector2 parentSize)
{
    const Vector3 pos = owner->get_RelativePosition();
    const Vector2 sz = owner->size;
    const bool captureX = parentSize.x != 0.0f && std::isfinite(parentSize.x);
    const bool captureY = parentSize.y != 0.0f && std::isfinite(parentSize.y);
    if (!captureX && !captureY)
        return;
    if (!margins)
        margins = managed::New<dfAnchorMargins>();
    if (captureX)
    {
        margins->Left = pos.x / parentSize.x;
        // Unlike the absolute case, Right is the place of the right edge measured from the
        // parent's left. At x 100 and width 200 in a parent 400 wide, Left is 0.25 and Right 0.75.
        margins->Right = (pos.x + sz.x) / parentSize.x;
        capturedX = true;
    }
    if (captureY)
    {
        margins->Top = pos.y / parentSize.y;
        margins->Bottom = (pos.y + sz.y) / parentSize.y;
        capturedY = true;
    }
}

void dfControl::AnchorLayout::PerformLayout()
{
    if (disposed)
        return;
    // A request that comes while suspended, or before there is a parent, is remembered for
    // ResumeLayout. The later check drops the request instead, as with missing margins or an
    // inactive object.
    if (IsLayoutSuspended())
    {
        pendingLayoutRequest = true;
        return;
    }
    if (!owner || !owner->get_transform()->get_parent())
    {
        pendingLayoutRequest = true;
        return;
    }
    if (!margins || performingLayout || suspendLayoutCount > 0 || !owner->IsGameObjectActiveSelf())
        return;
    // Needed beside the control's own flag, because ResumeLayout can enter here directly without
    // going through dfControl::PerformLayout.
    performingLayout = true;
    struct Clear
    {
        bool& flag;
        ~Clear() { flag = false; }
    } clear{performingLayout};
    pendingLayoutRequest = false;
    const Vector2 parentSize = GetParentSize();
    if (AnchorHas(anchorStyle, dfAnchorStyle::Proportional))
        ApplyProportional(parentSize);
    else
        ApplyAbsolute(parentSize);
}

void dfControl::AnchorLayout::ApplyAbsolute(Vector2 parentSize)
{
    const Vector2 sz = owner->size;
    float left = margins->Left, top = margins->Top;
    float right = left + sz.x, bottom = top + sz.y;
    if (AnchorHas(anchorStyle, dfAnchorStyle::CenterHorizontal))
    {
        left = Mathf::Round((parentSize.x - sz.x) * 0.5f);
        right = Mathf::Round(left + sz.x);
    }
    else
    {
        if (AnchorHas(anchorStyle, dfAnchorStyle::Left))
        {
            left = margins->Left;
            right = left + sz.x;
        }
        if (AnchorHas(anchorStyle, dfAnchorStyle::Right))
        {
            // Keeps the distance to the right side. With Right 20 and a parent grown to 500, the
            // edge is at 480: a control 100 wide moves to 380, while one also anchored Left at 280
            // stays there and stretches to 200.
            right = parentSize.x - margins->Right;
            if (!AnchorHas(anchorStyle, dfAnchorStyle::Left))
                left = right - sz.x;
        }
    }
    if (AnchorHas(anchorStyle, dfAnchorStyle::CenterVertical))
    {
        top = Mathf::Round((parentSize.y - sz.y) * 0.5f);
        bottom = Mathf::Round(top + sz.y);
    }
    else
    {
        if (AnchorHas(anchorStyle, dfAnchorStyle::Top))
        {
            top = margins->Top;
            bottom = top + sz.y;
        }
        if (AnchorHas(anchorStyle, dfAnchorStyle::Bottom))
        {
            bottom = parentSize.y - margins->Bottom;
            if (!AnchorHas(anchorStyle, dfAnchorStyle::Top))
                top = bottom - sz.y;
        }
    }
    // Size goes first because SetRelativePosition uses it to work out the pivot offset. An
    // inverted span, such as left 280 with right 230, becomes width 0.
    owner->set_Size(Vector2(std::max(0.0f, right - left), std::max(0.0f, bottom - top)));
    owner->SetRelativePosition(Vector3(left, top, 0.0f));
}

void dfControl::AnchorLayout::ApplyProportional(Vector2 parentSize)
{
    const Vector2 sz = owner->size;
    Vector3 position = owner->get_RelativePosition();
    Vector2 newSize = sz;
    // An axis never captured (its parent side was 0 at every capture) is not placed.
    if (capturedX)
    {
        // With Left 0.25 and Right 0.75 in a parent 800 wide, the edges fall at 200 and 600. Left
        // and Right together also scale the width to 400. Left takes precedence over Right and
        // Right over centring; with none of them x stays as it is.
        const float l = margins->Left * parentSize.x, r = margins->Right * parentSize.x;
        if (AnchorHas(anchorStyle, dfAnchorStyle::Left))
        {
            position.x = l;
            if (AnchorHas(anchorStyle, dfAnchorStyle::Right))
                newSize.x = (margins->Right - margins->Left) * parentSize.x;
        }
        else if (AnchorHas(anchorStyle, dfAnchorStyle::Right))
            position.x = r - sz.x;
        else if (AnchorHas(anchorStyle, dfAnchorStyle::CenterHorizontal))
            position.x = (parentSize.x - sz.x) * 0.5f;
    }
    if (capturedY)
    {
        const float t = margins->Top * parentSize.y, b = margins->Bottom * parentSize.y;
        if (AnchorHas(anchorStyle, dfAnchorStyle::Top))
        {
            position.y = t;
            if (AnchorHas(anchorStyle, dfAnchorStyle::Bottom))
                newSize.y = (margins->Bottom - margins->Top) * parentSize.y;
        }
        else if (AnchorHas(anchorStyle, dfAnchorStyle::Bottom))
            position.y = b - sz.y;
        else if (AnchorHas(anchorStyle, dfAnchorStyle::CenterVertical))
            position.y = (parentSize.y - sz.y) * 0.5f;
    }
    owner->set_Size(newSize);
    owner->set_RelativePosition(position);
    Ref<dfGUIManager> manager = owner->GetManager();
    // Fractions rarely land on whole pixels, for example 0.25 of 401 is 100.25, so the result is
    // rounded if the manager asks for it. Children are left out here.
    if (manager && manager->get_PixelPerfect())
        owner->MakePixelPerfect(false);
}

Ref<managed::String> dfControl::AnchorLayout::ToString()
{
    if (!owner)
        return Str(KitTexts::kLayoutWithoutOwner);
    Ref<managed::String> parentName = owner->parent ? owner->parent->get_name() : Str(KitTexts::kLayoutWithoutParent);
    Ref<managed::String> marginsText = margins ? margins->ToString() : nullptr;
    const managed::Value args[] = {managed::Value::FromObject(parentName),
                                   managed::Value::FromObject(owner->get_name()),
                                   managed::Value::FromObject(marginsText)};
    static const Ref<managed::String> format = Str(KitTexts::kLayoutFormat);
    return managed::Format(format.Get(), args);
}

Ref<managed::String> dfControl::AnchorLayout::GetPath(Ref<dfControl> control)
{
    std::vector<std::u16string> names;
    // Names are collected from the control up to its topmost parent and then joined in reverse,
    // giving a path such as Panel/Row/Button. A null name counts as empty text.
    for (dfControl* c = control.Get(); c; c = c->parent.Get())
    {
        Ref<managed::String> name = c->get_name();
        names.push_back(name ? name->GetChars() : std::u16string());
    }
    std::u16string path;
    path.reserve(1024);
    for (auto it = names.rbegin(); it != names.rend(); ++it)
    {
        if (!path.empty())
            path += u'/';
        path += *it;
    }
    return Str(std::move(path));
}

} // namespace GuiKit
