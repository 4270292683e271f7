/*
 * Scrolls, lays out and clips the child controls of a panel. Wheel, drag, arrow keys, scroll bars
 * and focus changes lead to set_ScrollPosition, which clamps the request, moves the children by
 * the difference, refreshes the bars and notifies listeners. The children themselves are moved, so
 * their relative positions already contain the scroll offset, and the code that measures or
 * arranges them has to allow for it. Changes made to a child come back through ChildChanged, which
 * stays quiet while the scrolling flag or a layout suspension is on. The first LateUpdate runs
 * Initialize, which hooks up the bars.
 */
#include "GuiKit/Controls/dfScrollPanel.h"

#include "GuiKit/Controls/dfPropertyCompare.h"
#include "GuiKit/Controls/dfNineSliceSprite.h"
#include "GuiKit/Controls/dfSprite.h"
#include "GuiKit/KitTexts.h"
#include "GuiKit/Markup/dfList.h"
#include "GuiKit/Render/dfGUIManager.h"
#include "GuiKit/Render/dfRectExtensions.h"
#include "GuiKit/Render/dfRenderData.h"

#include "ScriptApi/Core/Component.h"
#include "ScriptApi/Core/Debug.h"
#include "ScriptApi/Core/GameObject.h"
#include "ScriptApi/Core/Time.h"
#include "ScriptApi/Math/Geometry.h"
#include "ScriptApi/Math/Mathf.h"
#include "ScriptApi/Math/Rect.h"
#include "ScriptApi/Rendering/Camera.h"

#include <cmath>
#include <limits>

namespace GuiKit {

namespace ScrollPanelLocal {

// The key codes OnKeyDown compares with the event's code; other keys do not scroll.
constexpr int32_t kKeyUp = 273;
constexpr int32_t kKeyDown = 274;
constexpr int32_t kKeyRight = 275;
constexpr int32_t kKeyLeft = 276;
// The smallest positive float, so a squared length above it means practically any movement that is
// not zero.
constexpr float kEpsilon = std::numeric_limits<float>::denorm_min();
// Seeds the minimum searches and doubles as the "no child found" mark. Reset and OnSizeChanged
// compare with it exactly, so CalculateMinChildPosition has to start from this same constant.
constexpr float kMaxFloat = 3.4028235e38f;
// ScrollToBottom and ScrollToRight ask for this; the setter clamps it to the end of the content.
constexpr float kFarScroll = 2147483648.0f;

using GuiKit::SameText;

// Halves to the even neighbour.
float RoundHalfEven(float v)
{
    // nearbyint follows the current floating-point rounding mode; under the default one 2.5 gives
    // 2 and 3.5 gives 4.
    return std::nearbyint(v);
}

VelmoEngine::Vector2 RoundHalfEven(VelmoEngine::Vector2 v)
{
    return VelmoEngine::Vector2(RoundHalfEven(v.x), RoundHalfEven(v.y));
}

// A null child counts as false. Visibility is not asked for here, so AutoArrange tests it
// separately.
bool IsEnabledAndActive(const managed::Ref<dfControl>& child)
{
    return child && child->get_enabled() && child->get_gameObject()->get_activeSelf();
}

// Runs ResumeLayout on every exit of a suspended block.
struct LayoutSuspension
{
    // Holds a bare pointer, so the control has to outlive the scope. Scopes can nest: Reset keeps
    // one open while AutoArrange opens another on the same panel.
    explicit LayoutSuspension(dfControl* control) : m_Control(control) { m_Control->SuspendLayout(); }
    ~LayoutSuspension() { m_Control->ResumeLayout(); }
    // A copy would call ResumeLayout a second time for a single SuspendLayout.
    LayoutSuspension(const LayoutSuspension&) = delete;
    LayoutSuspension& operator=(const LayoutSuspension&) = delete;
    dfControl* m_Control;
};

} // namespace ScrollPanelLocal

dfScrollPanel::dfScrollPanel()
    : scrollInset(VelmoEngine::RectOffset::Create()),
      flowMargin(VelmoEngine::RectOffset::Create())
{}

// ---- Properties ------------------------------------------------------------------------------------------------

managed::Ref<dfAtlas> dfScrollPanel::get_Atlas()
{
    // The field goes through AtlasOrDefault before it is read, so callers get what it holds after
    // that call, which can still be null; OnRebuildRenderData checks for this.
    AtlasOrDefault(atlas);
    return atlas;
}

void dfScrollPanel::set_Atlas(managed::Ref<dfAtlas> value)
{
    if (dfAtlas::Equals(value, atlas))
        return;
    atlas = std::move(value);
    Invalidate();
}

void dfScrollPanel::set_BackgroundSprite(managed::Ref<managed::String> value)
{
    if (ScrollPanelLocal::SameText(value, backgroundSprite))
        return;
    backgroundSprite = std::move(value);
    Invalidate();
}

void dfScrollPanel::set_BackgroundColor(VelmoEngine::Color32 value)
{
    const VelmoEngine::Color32 old = backgroundColor;
    if (value.r == old.r && value.g == old.g && value.b == old.b && value.a == old.a)
        return;
    backgroundColor = value;
    Invalidate();
}

// Creates the offsets on demand, so the methods that go through this getter can use the result
// without a null check.
managed::Ref<VelmoEngine::RectOffset> dfScrollPanel::get_ScrollInset()
{
    if (!scrollInset)
        scrollInset = VelmoEngine::RectOffset::Create();
    return scrollInset;
}

void dfScrollPanel::set_ScrollInset(managed::Ref<VelmoEngine::RectOffset> value)
{
    value = dfRectExtensions::ConstrainPadding(value);
    // Compares the objects, not their sides: a different object with equal sides still counts as a
    // change.
    if (value.Get() == scrollInset.Get())
        return;
    scrollInset = std::move(value);
    // In a panel with neither option on, the new inset is stored without moving the children.
    if (autoReset || autoLayout)
        Reset();
}

managed::Ref<VelmoEngine::RectOffset> dfScrollPanel::get_FlowMargin()
{
    if (!flowMargin)
        flowMargin = VelmoEngine::RectOffset::Create();
    return flowMargin;
}

// Unlike the scroll inset, a new margin resets the panel whatever the options are. Without auto
// layout that means the children are re-homed and the scroll position returns to zero.
void dfScrollPanel::set_FlowMargin(managed::Ref<VelmoEngine::RectOffset> value)
{
    value = dfRectExtensions::ConstrainPadding(value);
    if (value.Get() == flowMargin.Get())
        return;
    flowMargin = std::move(value);
    Reset();
}

void dfScrollPanel::set_HorizontalScrollbar(managed::Ref<dfScrollbar> value)
{
    horzScroll = std::move(value);
    UpdateScrollbars();
}

void dfScrollPanel::set_VerticalScrollbar(managed::Ref<dfScrollbar> value)
{
    vertScroll = std::move(value);
    UpdateScrollbars();
}

void dfScrollPanel::set_AutoReset(bool value)
{
    if (value == autoReset)
        return;
    autoReset = value;
    if (value || autoLayout)
        Reset();
    Reset();
}

// Switching auto layout off while autoReset is also off leaves the children where the last layout
// put them.
void dfScrollPanel::set_AutoLayout(bool value)
{
    if (value == autoLayout)
        return;
    autoLayout = value;
    if (autoReset || autoLayout)
        Reset();
}

void dfScrollPanel::set_FlowDirection(LayoutDirection value)
{
    if (value == flowDirection)
        return;
    flowDirection = value;
    Reset();
}

void dfScrollPanel::set_WrapLayout(bool value)
{
    if (value == wrapLayout)
        return;
    wrapLayout = value;
    Reset();
}

void dfScrollPanel::set_UseScrollMomentum(bool value)
{
    useScrollMomentum = value;
    // Wheel and drag record momentum even while the option is off, so the old value is dropped
    // here; otherwise switching the option on could set the content moving by itself.
    scrollMomentum = VelmoEngine::Vector2::get_zero();
}

// The single entry point for scrolling. The request is limited to the content, rounded to whole
// units and turned into a difference that is applied to the children. With content 500 high and a
// view of 200, a request for 450 ends at 300.
void dfScrollPanel::set_ScrollPosition(VelmoEngine::Vector2 v)
{
    const managed::Ref<VelmoEngine::RectOffset> inset = get_ScrollInset();
    const VelmoEngine::Vector2 content = CalculateViewSize();
    const VelmoEngine::Vector2 view(size.x - static_cast<float>(inset->get_horizontal()),
                                    size.y - static_cast<float>(inset->get_vertical()));
    v = VelmoEngine::Vector2::Min(VelmoEngine::Vector2::op_Subtraction(content, view), v);
    // The lower limit is applied last so that it wins: when the content is smaller than the view,
    // content minus view is negative and the position becomes 0 instead.
    v = ScrollPanelLocal::RoundHalfEven(VelmoEngine::Vector2::Max(VelmoEngine::Vector2::get_zero(), v));
    const VelmoEngine::Vector2 delta = VelmoEngine::Vector2::op_Subtraction(v, scrollPosition);
    if (delta.get_sqrMagnitude() > ScrollPanelLocal::kEpsilon)
    {
        // Stored before the children and bars are touched. If a bar reports its new value back
        // through HorizontalScrollbarChanged or VerticalScrollbarChanged, the nested call then
        // finds a difference of zero and stops there instead of moving the children again.
        scrollPosition = v;
        ScrollChildControls(VelmoEngine::Vector3(delta.x, delta.y, 0.0f));
        UpdateScrollbars();
    }
    // Raised even when nothing moved.
    OnScrollPositionChanged();
}

// Tells the hierarchy first and the event's subscribers second. The event reads scrollPosition
// afresh, so it carries the value current at that moment.
void dfScrollPanel::OnScrollPositionChanged()
{
    Invalidate();
    // The record is built from the address of this local copy, not from the field itself.
    VelmoEngine::Vector2 position = scrollPosition;
    SignalHierarchyMessage(KitTexts::kScrollPositionChangedMessage,
                           {managed::Value::Record(&position, managed::ClassOf<VelmoEngine::Vector2>())});
    ScrollPositionChanged.Raise(managed::Ref<dfControl>(this), scrollPosition);
}

void dfScrollPanel::add_ScrollPositionChanged(managed::Ref<dfPropertyChangedEventHandler<VelmoEngine::Vector2>> handler)
{
    ScrollPositionChanged.Add(handler);
}

void dfScrollPanel::remove_ScrollPositionChanged(
    managed::Ref<dfPropertyChangedEventHandler<VelmoEngine::Vector2>> handler)
{
    ScrollPositionChanged.Remove(handler);
}

// ---- Operations ------------------------------------------------------------------------------------------------

void dfScrollPanel::ScrollToTop()
{
    set_ScrollPosition(VelmoEngine::Vector2(scrollPosition.x, 0.0f));
}

void dfScrollPanel::ScrollToBottom()
{
    set_ScrollPosition(VelmoEngine::Vector2(scrollPosition.x, ScrollPanelLocal::kFarScroll));
}

void dfScrollPanel::ScrollToLeft()
{
    set_ScrollPosition(VelmoEngine::Vector2(0.0f, scrollPosition.y));
}

void dfScrollPanel::ScrollToRight()
{
    set_ScrollPosition(VelmoEngine::Vector2(ScrollPanelLocal::kFarScroll, scrollPosition.y));
}

// Scrolls just far enough to show the control, and not at all if it is fully in view already. Both
// rectangles are in content coordinates, meaning the position relative to the panel plus the
// scroll position. A null control, or one that is not below this panel, is ignored.
void dfScrollPanel::ScrollIntoView(managed::Ref<dfControl> control)
{
    if (!control)
        return;
    const managed::Ref<ControlList> children = get_Controls();
    if (!children)
        return;
    const managed::Ref<VelmoEngine::RectOffset> inset = get_ScrollInset();
    const float left = static_cast<float>(inset->get_left());
    const float top = static_cast<float>(inset->get_top());
    const float insetWidth = static_cast<float>(inset->get_horizontal());
    const float insetHeight = static_cast<float>(inset->get_vertical());
    using ScrollPanelLocal::RoundHalfEven;
    // The part of the content now visible. Scrolled to 100 with a height of 200 and no inset, it
    // spans 100 to 300.
    const VelmoEngine::Rect view(RoundHalfEven(scrollPosition.x + left), RoundHalfEven(scrollPosition.y + top),
                                 RoundHalfEven(size.x - insetWidth), RoundHalfEven(size.y - insetHeight));

    // The position in the panel's child space; a control below another container is not scrolled to.
    VelmoEngine::Vector3 position = control->get_RelativePosition();
    managed::Ref<dfControl> current = control;
    // Climbs from the control to the direct child of the panel that holds it, adding up relative
    // positions on the way. Running out of parents means the control is not inside this panel;
    // passing the panel itself ends the same way.
    while (!children->Contains(current))
    {
        current = current->get_Parent();
        if (!current)
            return;
        position = VelmoEngine::Vector3::op_Addition(position, current->get_RelativePosition());
    }
    const VelmoEngine::Vector2 controlSize = control->get_Size();
    // Adding the scroll position undoes the shift already contained in the relative position: a
    // child at 250 in a panel scrolled to 100 lies at 350 in the content.
    const VelmoEngine::Rect target(RoundHalfEven(scrollPosition.x + position.x),
                                   RoundHalfEven(scrollPosition.y + position.y), RoundHalfEven(controlSize.x),
                                   RoundHalfEven(controlSize.y));
    if (dfRectExtensions::Contains(view, target))
        return;

    // Each axis is settled on its own and keeps its old value when it already fits. With no inset,
    // height 200, scroll 100 and a target from 350 to 400, the new position is 400 - 200 = 200.
    // The Max handles a control larger than the panel: one 300 high at 350 gives 650 - 300 = 350,
    // so its start is shown and not its end.
    VelmoEngine::Vector2 scroll = scrollPosition;
    if (target.get_x() < view.get_x())
        scroll.x = target.get_x() - left;
    else if (target.get_xMax() > view.get_xMax())
        scroll.x = target.get_xMax() - VelmoEngine::Mathf::Max(size.x, controlSize.x) + insetWidth;
    if (target.get_y() < view.get_y())
        scroll.y = target.get_y() - top;
    else if (target.get_yMax() > view.get_yMax())
        scroll.y = target.get_yMax() - VelmoEngine::Mathf::Max(size.y, controlSize.y) + insetHeight;
    set_ScrollPosition(scroll);
    // Cleared last, so that leftover momentum does not carry the control out of view again in the
    // next Update.
    scrollMomentum = VelmoEngine::Vector2::get_zero();
}

// Sizes the panel to the farthest right and bottom edges of its children plus the inset on those
// sides. One child at (20, 30) of 100 x 50 with insets of 5 gives 125 x 85. The left and top
// insets are not added, since the positions are measured from the panel's own corner. Without
// children the size stays as it is.
void dfScrollPanel::FitToContents()
{
    const managed::Ref<ControlList> children = get_Controls();
    if (!children || children->get_Count() == 0)
        return;
    VelmoEngine::Vector2 far;
    for (int32_t i = 0; i < children->get_Count(); ++i)
    {
        const managed::Ref<dfControl> child = children->get_Item(i);
        const VelmoEngine::Vector3 position = child->get_RelativePosition();
        const VelmoEngine::Vector2 childSize = child->get_Size();
        far = VelmoEngine::Vector2::Max(far, VelmoEngine::Vector2(position.x + childSize.x, position.y + childSize.y));
    }
    const managed::Ref<VelmoEngine::RectOffset> inset = get_ScrollInset();
    set_Size(VelmoEngine::Vector2(far.x + static_cast<float>(inset->get_right()),
                                  far.y + static_cast<float>(inset->get_bottom())));
}

// Moves all children by one common amount, so that their bounding box is centred and their spacing
// and depth are kept.
void dfScrollPanel::CenterChildControls()
{
    const managed::Ref<ControlList> children = get_Controls();
    if (!children || children->get_Count() == 0)
        return;
    constexpr float kMax = ScrollPanelLocal::kMaxFloat;
    VelmoEngine::Vector2 min(kMax, kMax), max(-kMax, -kMax);
    for (int32_t i = 0; i < children->get_Count(); ++i)
    {
        const managed::Ref<dfControl> child = children->get_Item(i);
        const VelmoEngine::Vector3 position = child->get_RelativePosition();
        const VelmoEngine::Vector2 childSize = child->get_Size();
        min = VelmoEngine::Vector2::Min(min, VelmoEngine::Vector2(position.x, position.y));
        max = VelmoEngine::Vector2::Max(max, VelmoEngine::Vector2(position.x + childSize.x, position.y + childSize.y));
    }
    // Half the free space minus the present start. In a panel 200 wide with children spanning 20
    // to 120 this is (200 - 100) * 0.5 - 20 = 30, which puts them at 50 to 150. It is fixed before
    // the first child moves, as measuring during the moves would distort the result.
    const VelmoEngine::Vector2 move((size.x - (max.x - min.x)) * 0.5f - min.x,
                                    (size.y - (max.y - min.y)) * 0.5f - min.y);
    for (int32_t i = 0; i < children->get_Count(); ++i)
    {
        const managed::Ref<dfControl> child = children->get_Item(i);
        const VelmoEngine::Vector3 position = child->get_RelativePosition();
        child->set_RelativePosition(VelmoEngine::Vector3(position.x + move.x, position.y + move.y, position.z));
    }
}

// Brings the children back to their starting arrangement. With auto layout they are arranged anew
// and the scroll position is kept as far as the new content allows; otherwise the group is shifted
// as a whole to the inset corner and the scroll position becomes zero.
void dfScrollPanel::Reset()
{
    {
        ScrollPanelLocal::LayoutSuspension suspended(this);
        if (autoLayout)
        {
            // The layout runs at scroll zero, so that no offset enters the positions. Restoring
            // the old value afterwards clamps it to the new content size and moves the children
            // accordingly.
            const VelmoEngine::Vector2 kept = scrollPosition;
            set_ScrollPosition(VelmoEngine::Vector2::get_zero());
            AutoArrange();
            set_ScrollPosition(kept);
        }
        else
        {
            scrollInset = dfRectExtensions::ConstrainPadding(scrollInset);
            const VelmoEngine::Vector2 min = CalculateMinChildPosition();
            // No child enabled and active: nothing to re-home.
            if (min.x != ScrollPanelLocal::kMaxFloat || min.y != ScrollPanelLocal::kMaxFloat)
            {
                // The distance from the inset corner to the nearest child. With a left inset of 5
                // and the leftmost child at 25 it is 20. In a panel scrolled down by 100 the
                // minimum is negative, so subtracting the offset also undoes the scrolling.
                const VelmoEngine::Vector3 offset(min.x - static_cast<float>(scrollInset->get_left()),
                                                  min.y - static_cast<float>(scrollInset->get_top()), 0.0f);
                const managed::Ref<ControlList> children = get_Controls();
                // The minimum comes from enabled and active children, but the shift goes to the
                // whole list, so inactive ones keep their place relative to the rest.
                for (int32_t i = 0; children && i < children->get_Count(); ++i)
                {
                    const managed::Ref<dfControl> child = children->get_Item(i);
                    child->set_RelativePosition(
                        VelmoEngine::Vector3::op_Subtraction(child->get_RelativePosition(), offset));
                }
            }
            // Written directly, because the shift above has already brought the content to its
            // origin; set_ScrollPosition would move the children a second time.
            scrollPosition = VelmoEngine::Vector2::get_zero();
        }
        Invalidate();
        UpdateScrollbars();
    }
}

// Places the visible, enabled and active children one after another along the flow direction, in
// list order, with the flow margin around each, and can break into new rows or columns. The
// suspension keeps ChildChanged from answering these moves and starting the layout again.
void dfScrollPanel::AutoArrange()
{
    {
        ScrollPanelLocal::LayoutSuspension suspended(this);
        scrollInset = dfRectExtensions::ConstrainPadding(scrollInset);
        flowMargin = dfRectExtensions::ConstrainPadding(flowMargin);
        // The sides, read once.
        const float insetLeft = static_cast<float>(scrollInset->get_left());
        const float insetTop = static_cast<float>(scrollInset->get_top());
        const float insetRight = static_cast<float>(scrollInset->get_right());
        const float insetBottom = static_cast<float>(scrollInset->get_bottom());
        const float marginWidth = static_cast<float>(flowMargin->get_horizontal());
        const float marginHeight = static_cast<float>(flowMargin->get_vertical());
        const float startX = insetLeft + static_cast<float>(flowMargin->get_left());
        const float startY = insetTop + static_cast<float>(flowMargin->get_top());
        // Starts shifted back by the scroll position, so arranging a scrolled panel does not make
        // its content jump to the start.
        float x = startX - scrollPosition.x;
        float y = startY - scrollPosition.y;
        float maxWidth = 0.0f;
        float maxHeight = 0.0f;
        const managed::Ref<ControlList> children = get_Controls();
        for (int32_t i = 0; children && i < children->get_Count(); ++i)
        {
            const managed::Ref<dfControl> child = children->get_Item(i);
            if (!child || !child->get_IsVisible() || !ScrollPanelLocal::IsEnabledAndActive(child))
                continue;
            // The bars may be children of the panel themselves; the layout neither moves them nor
            // leaves room for them.
            if (child == horzScroll || child == vertScroll)
                continue;
            const VelmoEngine::Vector2 childSize = child->get_Size();
            if (wrapLayout)
            {
                // The scroll offset is not taken off again for the new line.
                if (flowDirection == LayoutDirection::Horizontal)
                {
                    // Touching the edge already breaks the line. In a panel 100 wide without
                    // insets or margins, children of 40 x 20 go to x 0 and 40; the third would
                    // reach 120, so it starts the next row at y 20. A child too wide for even an
                    // empty row also comes here, but maxHeight is still 0 then, so no blank row
                    // appears.
                    if (x + childSize.x >= size.x - insetRight)
                    {
                        x = startX;
                        y += maxHeight;
                        maxHeight = 0.0f;
                    }
                }
                else if (y + childSize.y + marginHeight >= size.y - insetBottom)
                {
                    y = startY;
                    // Vertical flow breaks into a new column, moved along by the widest child of
                    // the column just finished.
                    x += maxWidth;
                    maxWidth = 0.0f;
                }
            }
            child->set_RelativePosition(VelmoEngine::Vector3(x, y, 0.0f));
            // The space a child takes includes both of its margins, since the start position
            // covers just the leading margin of the first child.
            const float w = childSize.x + marginWidth;
            const float h = childSize.y + marginHeight;
            maxWidth = VelmoEngine::Mathf::Max(maxWidth, w);
            maxHeight = VelmoEngine::Mathf::Max(maxHeight, h);
            if (flowDirection == LayoutDirection::Horizontal)
                x += w;
            else
                y += h;
        }
        UpdateScrollbars();
    }
}

// An enabled and visible panel can take focus whatever the base class would answer; in other
// states the base decides.
bool dfScrollPanel::get_CanFocus()
{
    if (get_IsEnabled() && get_IsVisible())
        return true;
    return dfControl::get_CanFocus();
}

// ---- Content size and scroll bars ------------------------------------------------------------------------------

VelmoEngine::Vector2 dfScrollPanel::CalculateViewSize()
{
    const managed::Ref<VelmoEngine::RectOffset> inset = get_ScrollInset();
    const VelmoEngine::Vector2 client(
        ScrollPanelLocal::RoundHalfEven(size.x) - static_cast<float>(inset->get_horizontal()),
        ScrollPanelLocal::RoundHalfEven(size.y) - static_cast<float>(inset->get_vertical()));
    const managed::Ref<ControlList> children = get_Controls();
    // A hidden or empty panel reports just its view, which leaves nothing to scroll.
    if (!get_IsVisible() || !children || children->get_Count() == 0)
        return client;
    const bool playing = IsPlaying();
    constexpr float kMax = ScrollPanelLocal::kMaxFloat;
    VelmoEngine::Vector2 min(kMax, kMax), max(-kMax, -kMax);
    bool counted = false;
    for (int32_t i = 0; i < children->get_Count(); ++i)
    {
        const managed::Ref<dfControl> child = children->get_Item(i);
        // Hidden children are left out during play but still counted outside it.
        if (!child || (playing && !child->get_IsVisible()))
            continue;
        const VelmoEngine::Vector3 position = child->get_RelativePosition();
        const VelmoEngine::Vector2 childSize = child->get_Size();
        // Position and size are rounded up separately, so a fractional child is not cut off at its
        // far edge: 10.2 with size 20.3 becomes 11 to 32.
        const VelmoEngine::Vector2 p(std::ceil(position.x), std::ceil(position.y));
        const VelmoEngine::Vector2 e(p.x + std::ceil(childSize.x), p.y + std::ceil(childSize.y));
        min = VelmoEngine::Vector2::Min(min, p);
        max = VelmoEngine::Vector2::Max(max, e);
        counted = true;
    }
    // No child counted: the content is the view.
    if (!counted)
        return client;
    const VelmoEngine::Vector2 lead(static_cast<float>(inset->get_left()), static_cast<float>(inset->get_top()));
    const VelmoEngine::Vector2 shift =
        VelmoEngine::Vector2::Max(VelmoEngine::Vector2::get_zero(), VelmoEngine::Vector2::op_Subtraction(min, lead));
    max = VelmoEngine::Vector2::Max(VelmoEngine::Vector2::op_Addition(max, shift), client);
    return VelmoEngine::Vector2(max.x - min.x + shift.x, max.y - min.y + shift.y);
}

// Pushes content size, view size and scroll position to whichever bars exist.
void dfScrollPanel::UpdateScrollbars()
{
    if (!horzScroll && !vertScroll)
        return;
    const managed::Ref<VelmoEngine::RectOffset> inset = get_ScrollInset();
    const VelmoEngine::Vector2 content = CalculateViewSize();
    const VelmoEngine::Vector2 client(size.x - static_cast<float>(inset->get_horizontal()),
                                      size.y - static_cast<float>(inset->get_vertical()));
    if (horzScroll)
    {
        // Range and page size go in before the value, so the value is not applied against the
        // limits of the old content.
        horzScroll->set_MinValue(0.0f);
        horzScroll->set_MaxValue(content.x);
        horzScroll->set_PageSize(client.x);
        horzScroll->set_Value(VelmoEngine::Mathf::Max(0.0f, scrollPosition.x));
    }
    if (vertScroll)
    {
        vertScroll->set_MinValue(0.0f);
        vertScroll->set_MaxValue(content.y);
        vertScroll->set_PageSize(client.y);
        vertScroll->set_Value(VelmoEngine::Mathf::Max(0.0f, scrollPosition.y));
    }
}

// Finds the smallest child position per axis, rounded down, among enabled and active children; x
// and y may come from different children. If none qualifies, both parts stay at kMaxFloat, and
// callers have to test for that before calculating with them.
VelmoEngine::Vector2 dfScrollPanel::CalculateMinChildPosition()
{
    VelmoEngine::Vector2 min(ScrollPanelLocal::kMaxFloat, ScrollPanelLocal::kMaxFloat);
    const managed::Ref<ControlList> children = get_Controls();
    for (int32_t i = 0; children && i < children->get_Count(); ++i)
    {
        const managed::Ref<dfControl> child = children->get_Item(i);
        if (!ScrollPanelLocal::IsEnabledAndActive(child))
            continue;
        const VelmoEngine::Vector3 position = child->get_RelativePosition();
        // Rounding down makes a child at 12.7 count as 12.
        min = VelmoEngine::Vector2::Min(min, VelmoEngine::Vector2(std::floor(position.x), std::floor(position.y)));
    }
    return min;
}

// Moves every child by the given scroll difference. The flag makes ChildChanged ignore the
// position events this causes; without it each moved child could trigger a new layout and a bar
// update halfway through the loop.
void dfScrollPanel::ScrollChildControls(VelmoEngine::Vector3 delta)
{
    struct ScrollingFlag
    {
        explicit ScrollingFlag(bool& flag) : m_Flag(flag) { m_Flag = true; }
        // Cleared in a destructor, so an exception from a child does not leave the panel deaf to
        // later changes.
        ~ScrollingFlag() { m_Flag = false; }
        bool& m_Flag;
    } flag(scrolling);
    const managed::Ref<ControlList> children = get_Controls();
    for (int32_t i = 0; children && i < children->get_Count(); ++i)
    {
        const managed::Ref<dfControl> child = children->get_Item(i);
        const VelmoEngine::Vector3 position = child->get_Position();
        // Position is y up: the content moves up as the scroll position grows.
        using ScrollPanelLocal::RoundHalfEven;
        // Scrolling down by 30 takes a child at height 100 to 130. The results are rounded to
        // whole units, depth included.
        child->set_Position(VelmoEngine::Vector3(RoundHalfEven(position.x - delta.x),
                                                 RoundHalfEven(position.y + delta.y),
                                                 RoundHalfEven(position.z - delta.z)));
    }
}

// ---- Life cycle ------------------------------------------------------------------------------------------------

void dfScrollPanel::Initialize()
{
    initialized = true;
    // Outside play the bars are shown but not listened to.
    if (IsPlaying())
    {
        const managed::Ref<dfScrollPanel> self(this);
        if (horzScroll)
            horzScroll->ValueChanged.Add(
                dfPropertyChangedEventHandler<float>::Bind<&dfScrollPanel::HorizontalScrollbarChanged>(self));
        if (vertScroll)
            vertScroll->ValueChanged.Add(
                dfPropertyChangedEventHandler<float>::Bind<&dfScrollPanel::VerticalScrollbarChanged>(self));
    }
    if (resetNeeded || autoLayout || autoReset)
        Reset();
    Invalidate();
    // Raises the position notification even if the panel is already at zero, so listeners get a
    // first value.
    set_ScrollPosition(VelmoEngine::Vector2::get_zero());
    UpdateScrollbars();
}

// Carries momentum on after the base update and redoes a pending automatic layout.
void dfScrollPanel::Update()
{
    dfControl::Update();
    // Momentum rests while the button is down, so it does not work against the drag. Positions are
    // rounded, so from a position of 10 a momentum of 0.4 leads back to 10.
    if (useScrollMomentum && !isMouseDown && scrollMomentum.get_sqrMagnitude() > ScrollPanelLocal::kEpsilon)
        set_ScrollPosition(VelmoEngine::Vector2::op_Addition(scrollPosition, scrollMomentum));
    if (isControlInvalidated && autoLayout && get_IsVisible())
    {
        AutoArrange();
        UpdateScrollbars();
    }
    // Decays in each update, also while the button is down or momentum scrolling is off. At a
    // frame time of 0.02 the factor is 0.93, so a momentum of 10 falls to 9.3.
    scrollMomentum = VelmoEngine::Vector2::op_Multiply(scrollMomentum, 0.95f - VelmoEngine::Time::get_deltaTime());
}

void dfScrollPanel::LateUpdate()
{
    dfControl::LateUpdate();
    if (!initialized)
        Initialize();
    // A reset requested while the panel is hidden stays pending until it is visible. The options
    // are asked again here because they may have changed since the request.
    if (resetNeeded && get_IsVisible())
    {
        resetNeeded = false;
        if (autoReset || autoLayout)
            Reset();
    }
}

// Takes the handlers off the bars before letting go of the references, as a bar can outlive the
// panel.
void dfScrollPanel::OnDestroy()
{
    dfControl::OnDestroy();
    const managed::Ref<dfScrollPanel> self(this);
    // The handler is bound anew, so it has to name the same method and target as the one added in
    // Initialize to match it.
    if (horzScroll)
        horzScroll->ValueChanged.Remove(
            dfPropertyChangedEventHandler<float>::Bind<&dfScrollPanel::HorizontalScrollbarChanged>(self));
    if (vertScroll)
        vertScroll->ValueChanged.Remove(
            dfPropertyChangedEventHandler<float>::Bind<&dfScrollPanel::VerticalScrollbarChanged>(self));
    horzScroll = nullptr;
    vertScroll = nullptr;
}

// Gives a panel of zero size a starting size, then arranges the children and refreshes the bars.
void dfScrollPanel::OnEnable()
{
    dfControl::OnEnable();
    if (VelmoEngine::Vector2::op_Equality(size, VelmoEngine::Vector2::get_zero()) && GetManager())
    {
        // Half the camera's pixel size; without a root or camera the panel stays unsized.
        if (const managed::Ref<VelmoEngine::Camera> camera = GetCamera())
        {
            // For a camera of 1280 x 720 pixels the panel becomes 640 x 360. Child changes caused
            // by this resize are not answered while the suspension lasts.
            ScrollPanelLocal::LayoutSuspension suspended(this);
            set_Size(VelmoEngine::Vector2(camera->get_pixelWidth() / 2.0f, camera->get_pixelHeight() / 2.0f));
        }
    }
    if (autoLayout)
        AutoArrange();
    UpdateScrollbars();
}

void dfScrollPanel::OnResolutionChanged(VelmoEngine::Vector2 previousResolution, VelmoEngine::Vector2 currentResolution)
{
    dfControl::OnResolutionChanged(previousResolution, currentResolution);
    // Only notes the request; LateUpdate carries it out. With both options off, an earlier request
    // is withdrawn.
    resetNeeded = autoLayout || autoReset;
}

void dfScrollPanel::OnIsVisibleChanged()
{
    dfControl::OnIsVisibleChanged();
    // While the panel is hidden, CalculateViewSize reports just the view, so arrangement and bars
    // are redone once it shows again. Hiding needs no work here.
    if (get_IsVisible() && (autoReset || autoLayout))
    {
        Reset();
        UpdateScrollbars();
    }
}

// With an automatic option on, a new size means a full Reset. Otherwise the children stay put,
// unless a gap has opened between them and the inset corner.
void dfScrollPanel::OnSizeChanged()
{
    dfControl::OnSizeChanged();
    if (autoReset || autoLayout)
    {
        Reset();
        return;
    }
    const managed::Ref<VelmoEngine::RectOffset> inset = get_ScrollInset();
    const VelmoEngine::Vector2 min = CalculateMinChildPosition();
    const float left = static_cast<float>(inset->get_left());
    const float top = static_cast<float>(inset->get_top());
    // No child enabled and active: no shift.
    const bool any = min.x != ScrollPanelLocal::kMaxFloat || min.y != ScrollPanelLocal::kMaxFloat;
    // A gap is closed per axis. With a left inset of 10 and the leftmost child at 30, the children
    // move 20 to the left; an axis whose nearest child already lies at or before the inset gets a
    // shift of 0.
    if (any && (min.x > left || min.y > top))
    {
        const VelmoEngine::Vector2 shift = VelmoEngine::Vector2::Max(VelmoEngine::Vector2::get_zero(),
                                                                     VelmoEngine::Vector2(min.x - left, min.y - top));
        // The children move, but scrollPosition is left alone.
        ScrollChildControls(VelmoEngine::Vector3(shift.x, shift.y, 0.0f));
    }
    UpdateScrollbars();
}

// Listens to the child's visibility, position, size and depth order, all of which lead to
// ChildChanged. OnControlRemoved has to take off the same four handlers, so the two lists must be
// kept in step.
void dfScrollPanel::OnControlAdded(managed::Ref<dfControl> child)
{
    dfControl::OnControlAdded(child);
    if (child)
    {
        const managed::Ref<dfScrollPanel> self(this);
        child->IsVisibleChanged.Add(
            dfPropertyChangedEventHandler<bool>::Bind<&dfScrollPanel::OnChildVisibleChanged>(self));
        child->PositionChanged.Add(
            dfPropertyChangedEventHandler<VelmoEngine::Vector2>::Bind<&dfScrollPanel::OnChildVectorChanged>(self));
        child->SizeChanged.Add(
            dfPropertyChangedEventHandler<VelmoEngine::Vector2>::Bind<&dfScrollPanel::OnChildVectorChanged>(self));
        child->ZOrderChanged.Add(
            dfPropertyChangedEventHandler<int32_t>::Bind<&dfScrollPanel::OnChildZOrderChanged>(self));
    }
    if (autoLayout)
        AutoArrange();
}

void dfScrollPanel::OnControlRemoved(managed::Ref<dfControl> child)
{
    dfControl::OnControlRemoved(child);
    if (child)
    {
        const managed::Ref<dfScrollPanel> self(this);
        child->IsVisibleChanged.Remove(
            dfPropertyChangedEventHandler<bool>::Bind<&dfScrollPanel::OnChildVisibleChanged>(self));
        child->PositionChanged.Remove(
            dfPropertyChangedEventHandler<VelmoEngine::Vector2>::Bind<&dfScrollPanel::OnChildVectorChanged>(self));
        child->SizeChanged.Remove(
            dfPropertyChangedEventHandler<VelmoEngine::Vector2>::Bind<&dfScrollPanel::OnChildVectorChanged>(self));
        child->ZOrderChanged.Remove(
            dfPropertyChangedEventHandler<int32_t>::Bind<&dfScrollPanel::OnChildZOrderChanged>(self));
    }
    // AutoArrange updates the bars itself; without it they are refreshed here, because the content
    // may have shrunk.
    if (autoLayout)
        AutoArrange();
    else
        UpdateScrollbars();
}

void dfScrollPanel::OnChildVisibleChanged(managed::Ref<dfControl>, bool)
{
    ChildChanged();
}

void dfScrollPanel::OnChildVectorChanged(managed::Ref<dfControl>, VelmoEngine::Vector2)
{
    ChildChanged();
}

void dfScrollPanel::OnChildZOrderChanged(managed::Ref<dfControl>, int32_t)
{
    ChildChanged();
}

// The common answer to any watched change of a child: arrange again if that is automatic, then
// refresh bars and drawing.
void dfScrollPanel::ChildChanged()
{
    // The panel's own moves and suspended layouts are not heard.
    if (scrolling || get_IsLayoutSuspended())
        return;
    if (autoLayout)
        AutoArrange();
    UpdateScrollbars();
    Invalidate();
}

// Changes one axis and passes the current value for the other. Also reached when the panel itself
// updates the bar, in which case the position normally does not differ and the children stay where
// they are.
void dfScrollPanel::HorizontalScrollbarChanged(managed::Ref<dfControl>, float value)
{
    set_ScrollPosition(VelmoEngine::Vector2(value, scrollPosition.y));
}

void dfScrollPanel::VerticalScrollbarChanged(managed::Ref<dfControl>, float value)
{
    set_ScrollPosition(VelmoEngine::Vector2(scrollPosition.x, value));
}

// ---- Rendering and clipping ------------------------------------------------------------------------------------

void dfScrollPanel::OnRebuildRenderData()
{
    const managed::Ref<dfAtlas> current = get_Atlas();
    if (!current || !backgroundSprite || backgroundSprite->GetLength() == 0)
        return;
    const managed::Ref<dfAtlas::ItemInfo> item = current->get_Item(backgroundSprite);
    if (!item)
        return;
    renderData->Material = current->get_Material();
    dfSprite::RenderOptions options{};
    options.Atlas = current;
    options.SpriteInfo = item;
    options.Color = ApplyOpacity(backgroundColor);
    options.FillAmount = 1.0f;
    // The sprite is drawn from the upper-left corner, so the offset converts from wherever the
    // pivot lies.
    options.Offset = dfPivotExtensions::TransformToUpperLeft(pivot, size);
    options.PixelsToUnits = PixelsToUnits();
    options.Size = size;
    const managed::Ref<VelmoEngine::RectOffset> border = item->Border;
    // A sprite without a border is stretched as one piece; one with a border goes to the
    // nine-slice renderer.
    if (!border || (border->get_horizontal() == 0 && border->get_vertical() == 0))
        dfSprite::RenderSprite(renderData, options);
    else
        dfNineSliceSprite::RenderSprite(renderData, options);
}

// Builds four planes around the panel's area less the scroll inset, or returns null when clipping
// is off. The array is kept and refilled by the next call, so a caller that needs the old planes
// has to copy them.
managed::Ref<dfControl::PlaneArray> dfScrollPanel::GetClippingPlanes()
{
    if (!clipChildren)
        return nullptr;
    const float units = PixelsToUnits();
    const managed::Ref<Vector3Array> corners = GetCorners();
    const managed::Ref<VelmoEngine::Transform> transform = get_transform();
    // Directions go through the transform so that the planes turn with the panel.
    const VelmoEngine::Vector3 right = transform->TransformDirection(VelmoEngine::Vector3::get_right());
    const VelmoEngine::Vector3 left = transform->TransformDirection(VelmoEngine::Vector3::get_left());
    const VelmoEngine::Vector3 up = transform->TransformDirection(VelmoEngine::Vector3::get_up());
    const VelmoEngine::Vector3 down = transform->TransformDirection(VelmoEngine::Vector3::get_down());
    const managed::Ref<VelmoEngine::RectOffset> inset = get_ScrollInset();
    // The insets are in pixels and the corners in world units, hence the factor.
    const float l = static_cast<float>(inset->get_left()) * units;
    const float r = static_cast<float>(inset->get_right()) * units;
    const float t = static_cast<float>(inset->get_top()) * units;
    const float b = static_cast<float>(inset->get_bottom()) * units;
    auto offset = [](VelmoEngine::Vector3 point, VelmoEngine::Vector3 first, float a, VelmoEngine::Vector3 second,
                     float c) {
        const VelmoEngine::Vector3 along = VelmoEngine::Vector3::op_Addition(
            VelmoEngine::Vector3::op_Multiply(first, a), VelmoEngine::Vector3::op_Multiply(second, c));
        return VelmoEngine::Vector3::op_Addition(point, along);
    };
    // Three corners are enough for four planes, because c0 lies on both the left and the top edge.
    // The offsets show the order: corner 0 is the upper left, 1 the upper right, 2 the lower left.
    // Each one moves inward by the insets.
    const VelmoEngine::Vector3 c0 = offset((*corners)[0], right, l, down, t);
    const VelmoEngine::Vector3 c1 = offset((*corners)[1], left, r, down, t);
    const VelmoEngine::Vector3 c2 = offset((*corners)[2], right, l, up, b);
    if (!cachedClippingPlanes)
        cachedClippingPlanes = PlaneArray::Create(4);
    // The normals point into the panel: the plane at the left edge faces right and the one at the
    // top faces down. Reversing one would clip the visible side.
    const managed::Ref<PlaneArray>& planes = cachedClippingPlanes;
    (*planes)[0] = VelmoEngine::Plane(right, c0);
    (*planes)[1] = VelmoEngine::Plane(left, c1);
    (*planes)[2] = VelmoEngine::Plane(up, c2);
    (*planes)[3] = VelmoEngine::Plane(down, c0);
    return planes;
}

// ---- Input -----------------------------------------------------------------------------------------------------

void dfScrollPanel::OnGotFocus(managed::Ref<dfFocusEventArgs> args)
{
    if (args->get_Source().Get() != this)
        ScrollIntoView(args->get_Source());
    dfControl::OnGotFocus(args);
}

// Arrow keys scroll by the line step of the matching bar, or by 1 without a bar. Events already
// used are left alone, but the base handler runs in either case.
void dfScrollPanel::OnKeyDown(managed::Ref<dfKeyEventArgs> args)
{
    if (scrollWithArrowKeys && !args->get_Used())
    {
        const float hstep = horzScroll ? horzScroll->get_LineStep() : 1.0f;
        const float vstep = vertScroll ? vertScroll->get_LineStep() : 1.0f;
        const int32_t key = args->get_KeyCode();
        VelmoEngine::Vector2 step;
        bool handled = true;
        if (key == ScrollPanelLocal::kKeyLeft)
            step = VelmoEngine::Vector2(-hstep, 0.0f);
        else if (key == ScrollPanelLocal::kKeyRight)
            step = VelmoEngine::Vector2(hstep, 0.0f);
        else if (key == ScrollPanelLocal::kKeyUp)
            step = VelmoEngine::Vector2(0.0f, -vstep);
        else if (key == ScrollPanelLocal::kKeyDown)
            step = VelmoEngine::Vector2(0.0f, vstep);
        else
            handled = false;
        if (handled)
        {
            set_ScrollPosition(VelmoEngine::Vector2::op_Addition(scrollPosition, step));
            // The key counts as used even when the panel is already at its end and the position
            // did not change.
            args->Use();
        }
    }
    dfControl::OnKeyDown(args);
}

void dfScrollPanel::OnMouseUp(managed::Ref<dfMouseEventArgs> args)
{
    dfControl::OnMouseUp(args);
    isMouseDown = false;
}

void dfScrollPanel::OnMouseDown(managed::Ref<dfMouseEventArgs> args)
{
    dfControl::OnMouseDown(args);
    // The start point from which OnMouseMove measures whether the pointer has gone far enough to
    // count as a drag.
    touchStartPosition = args->get_Position();
    isMouseDown = true;
}

void dfScrollPanel::OnMouseEnter(managed::Ref<dfMouseEventArgs> args)
{
    dfControl::OnMouseEnter(args);
    // Touch moves can scroll without a press recorded here, so their distance is measured from
    // where the pointer entered the panel.
    touchStartPosition = args->get_Position();
}

void dfScrollPanel::OnDragStart(managed::Ref<dfDragEventArgs> args)
{
    dfControl::OnDragStart(args);
    // A child took the drag: the panel does not scroll with it.
    if (args->get_Used())
        isMouseDown = false;
}

void dfScrollPanel::OnMouseWheel(managed::Ref<dfMouseEventArgs> args)
{
    // The base behaviour runs last, also when scrolling raised.
    try
    {
        // Nothing but the scrolling is inside the try, so an exception thrown by the final base
        // call cannot make it run twice.
        WheelScroll(args);
    }
    catch (...)
    {
        dfControl::OnMouseWheel(args);
        throw;
    }
    dfControl::OnMouseWheel(args);
}

// A positive wheel delta scrolls towards the start: with a step of 10 and a delta of 1, position
// 50 becomes 40. The step comes from the bar of the chosen direction, or from scrollWheelAmount if
// there is none.
void dfScrollPanel::WheelScroll(const managed::Ref<dfMouseEventArgs>& args)
{
    if (args->get_Used())
        return;
    const bool horizontal = wheelScrollDirection == LayoutDirection::Horizontal;
    const managed::Ref<dfScrollbar> bar = horizontal ? horzScroll : vertScroll;
    const float step = bar ? bar->get_LineStep() : static_cast<float>(scrollWheelAmount);
    const float amount = step * args->get_WheelDelta();
    if (horizontal)
    {
        set_ScrollPosition(VelmoEngine::Vector2(scrollPosition.x - amount, scrollPosition.y));
        // Replaces the old momentum instead of adding to it and clears the other axis, so fast
        // wheel turns do not build up speed.
        scrollMomentum = VelmoEngine::Vector2(-amount, 0.0f);
    }
    else
    {
        set_ScrollPosition(VelmoEngine::Vector2(scrollPosition.x, scrollPosition.y - amount));
        scrollMomentum = VelmoEngine::Vector2(0.0f, -amount);
    }
    args->Use();
    SignalMessage(KitTexts::kOnMouseWheel, {managed::Value::FromObject(args)});
}

void dfScrollPanel::OnMouseMove(managed::Ref<dfMouseEventArgs> args)
{
    // A touch counts as pressed by itself; a mouse needs the button held since OnMouseDown.
    const bool pressed = managed::Is<dfTouchEventArgs>(args) || isMouseDown;
    // Moves within 8 units of the start point do not scroll, so a slightly unsteady click stays a
    // click. The distance is taken from the start, not from the last event.
    if (pressed && !args->get_Used() && VelmoEngine::Vector2::Distance(args->get_Position(), touchStartPosition) > 8.0f)
    {
        // Without a root or any camera the drag does not scroll.
        if (const managed::Ref<dfGUIManager> manager = GetManager())
        {
            managed::Ref<VelmoEngine::Camera> camera = VelmoEngine::Camera::get_main();
            if (!camera)
            {
                VelmoEngine::Debug::LogWarning(KitTexts::kScrollPanelNoMainCamera);
                camera = manager->get_RenderCamera();
            }
            if (camera)
            {
                const VelmoEngine::Vector2 move = args->get_MoveDelta();
                const VelmoEngine::Vector2 screen = manager->GetScreenSize();
                // Converts camera pixels to interface units and makes the content follow the
                // pointer. With an interface 1920 wide on a camera of 960 pixels, a move of 5 to
                // the right changes the scroll position by -10.
                const VelmoEngine::Vector2 delta(screen.x * -move.x / camera->get_pixelWidth(),
                                                 screen.y * move.y / camera->get_pixelHeight());
                set_ScrollPosition(VelmoEngine::Vector2::op_Addition(scrollPosition, delta));
                // Averaging the old momentum with the newest step evens out jerky moves: 4 and 10
                // give 7. Update takes over from this value once the button is released.
                scrollMomentum =
                    VelmoEngine::Vector2::op_Multiply(VelmoEngine::Vector2::op_Addition(scrollMomentum, delta), 0.5f);
                args->Use();
            }
        }
    }
    dfControl::OnMouseMove(args);
}

} // namespace GuiKit
