/*
 * Places a panel's children along one axis and wraps them into lines, recomputing all the
 * positions from scratch on every run instead of adjusting earlier ones. The property setters, the
 * panel's resize event and the children's add, remove, resize and z-order notifications all end in
 * PerformLayout. It walks the panel's control list in order, moves each eligible child and then
 * lets CanShowChild decide its visibility from the position just written. The cached panel links
 * the parts: OnEnable finds it and subscribes, OnDisable unsubscribes and clears it, and
 * PerformLayout looks it up again when it is missing.
 */
#include "GuiKit/Controls/dfFlowLayout.h"

#include "GuiKit/Controls/dfPanel.h"
#include "GuiKit/KitTexts.h"
#include "GuiKit/Markup/dfList.h"
#include "GuiKit/Render/dfRectExtensions.h"

#include "ScriptApi/Core/Debug.h"
#include "ScriptApi/Core/GameObject.h"
#include "ScriptApi/Math/Mathf.h"
#include "ScriptApi/Prelude.h"

#include <limits>
#include <string>

namespace GuiKit {

using namespace VelmoEngine::prelude;

namespace FlowLayoutLocal {
// Slack for the wrap tests, which use a strict comparison: a child that ends exactly on the limit
// stays on its line.
constexpr float kEpsilon = std::numeric_limits<float>::denorm_min();
} // namespace FlowLayoutLocal

dfFlowLayout::dfFlowLayout() : excludedChildren(managed::New<ControlList>()) {}

// Creates the padding on first use and keeps it, so PerformLayout and CanShowChild can read the
// insets without a null test.
managed::Ref<VelmoEngine::RectOffset> dfFlowLayout::get_Padding()
{
    if (!padding)
        padding = VelmoEngine::RectOffset::Create();
    return padding;
}

void dfFlowLayout::set_Padding(managed::Ref<VelmoEngine::RectOffset> value)
{
    value = dfRectExtensions::ConstrainPadding(value);
    // Compares the object, not its four sides: a different object with equal sides is still stored
    // and causes a layout.
    if (value.Get() == padding.Get())
        return;
    padding = std::move(value);
    PerformLayout();
}

void dfFlowLayout::set_Spacing(VelmoEngine::Vector2 value)
{
    // Negative spacing is raised to zero on each axis separately, so (-3, 4) becomes (0, 4).
    // Clamping before the comparison keeps a repeated negative value from causing another layout.
    value = VelmoEngine::Vector2::Max(value, VelmoEngine::Vector2::get_zero());
    if (VelmoEngine::Vector2::op_Equality(value, spacing))
        return;
    spacing = value;
    PerformLayout();
}

void dfFlowLayout::set_Direction(dfFlowDirection value)
{
    if (value == direction)
        return;
    direction = value;
    PerformLayout();
}

void dfFlowLayout::set_HideClippedChildren(bool value)
{
    if (value == hideClippedChildren)
        return;
    hideClippedChildren = value;
    PerformLayout();
}

// The value is stored unclamped. Zero and negative lengths both mean no fixed length, because
// PerformLayout tests for a value above zero and otherwise uses the panel's inner edge.
void dfFlowLayout::set_MaxLineLength(int32_t value)
{
    if (value == maxLineLength)
        return;
    maxLineLength = value;
    PerformLayout();
}

// Horizontal example with no padding, spacing (5, 5), a panel 100 wide and three children of 40 x
// 20. The first sits at x 0 and the second at 45, ending at 85. The third would run from 90 to
// 130, so it wraps to x 0 and moves down by 25, the line's height plus spacing.
void dfFlowLayout::PerformLayout()
{
    if (!panel)
        panel = get_gameObject()->GetComponent<dfPanel>();
    // A layout asked for while there is no panel (a property set on a disabled component) has nothing to place.
    if (!panel)
        return;
    const managed::Ref<VelmoEngine::RectOffset> inset = get_Padding();
    const float left = static_cast<float>(inset->get_left());
    const float top = static_cast<float>(inset->get_top());
    VelmoEngine::Vector2 p(left, top);
    bool firstInLine = true;
    int32_t lineSize = 0;
    const bool horizontal = direction == dfFlowDirection::Horizontal;
    const VelmoEngine::Vector2 panelSize = panel->get_Size();
    // The limit is compared with a position that already includes the left inset, so a line length
    // of 200 with a left padding of 10 leaves 190 for children. Only the flow axis uses
    // maxLineLength; heightLimit does the same for columns.
    const float widthLimit = horizontal && maxLineLength > 0 ? static_cast<float>(maxLineLength)
                                                             : panelSize.x - static_cast<float>(inset->get_right());
    const float heightLimit = !horizontal && maxLineLength > 0 ? static_cast<float>(maxLineLength)
                                                               : panelSize.y - static_cast<float>(inset->get_bottom());
    const managed::Ref<dfControl::ControlList> children = panel->get_Controls();
    const int32_t count = children ? children->get_Count() : 0;
    for (int32_t i = 0; i < count; ++i, firstInLine = false)
    {
        const managed::Ref<dfControl> child = children->get_Item(i);
        // Skipped children keep their position and visibility and take up no room. Visibility is
        // not tested here, so a child hidden by an earlier layout is placed again and can
        // reappear.
        if (!child || !child->get_enabled() || !child->get_gameObject()->get_activeSelf() ||
            excludedChildren->Contains(child))
            continue;
        if (!firstInLine)
        {
            if (horizontal)
                p.x += spacing.x;
            else
                p.y += spacing.y;
        }
        const VelmoEngine::Vector2 childSize = child->get_Size();
        if (!firstInLine)
        {
            // The very first child is never tested, so one wider than the limit is placed anyway.
            // A later oversized child gets one wrap and is then placed, without a second check.
            if (horizontal && p.x + childSize.x > widthLimit + FlowLayoutLocal::kEpsilon)
            {
                p.x = left;
                p.y += static_cast<float>(lineSize);
                lineSize = 0;
                firstInLine = true;
            }
            else if (!horizontal && p.y + childSize.y > heightLimit + FlowLayoutLocal::kEpsilon)
            {
                p.y = top;
                p.x += static_cast<float>(lineSize);
                lineSize = 0;
                firstInLine = true;
            }
        }
        child->set_RelativePosition(VelmoEngine::Vector3(p.x, p.y, 0.0f));
        if (horizontal)
        {
            p.x += childSize.x;
            // Tracks the thickest child of the line, rounded up to whole units and with the
            // cross-axis spacing already included. The wrap above therefore adds lineSize alone.
            lineSize = VelmoEngine::Mathf::Max(lineSize, VelmoEngine::Mathf::CeilToInt(childSize.y + spacing.y));
        }
        else
        {
            p.y += childSize.y;
            lineSize = VelmoEngine::Mathf::Max(lineSize, VelmoEngine::Mathf::CeilToInt(childSize.x + spacing.x));
        }
        // Must follow set_RelativePosition, because CanShowChild reads the position back. With
        // hideClippedChildren off this writes true, so a placed child that other code had hidden
        // becomes visible again; excluding or disabling it keeps it out.
        child->set_IsVisible(CanShowChild(child));
    }
}

bool dfFlowLayout::CanShowChild(managed::Ref<dfControl> child)
{
    if (!hideClippedChildren || !panel)
        return true;
    // Ending exactly on the inner edge counts as clipped; the inner size holds whatever MaxLineLength says.
    const managed::Ref<VelmoEngine::RectOffset> inset = get_Padding();
    const VelmoEngine::Vector3 position = child->get_RelativePosition();
    const VelmoEngine::Vector2 childSize = child->get_Size();
    const VelmoEngine::Vector2 panelSize = panel->get_Size();
    // With a panel 100 wide and a right padding of 10, a child at x 50 that is 40 wide ends at 90
    // and is hidden. Only the right and bottom edges are tested.
    if (position.x + childSize.x >= panelSize.x - static_cast<float>(inset->get_right()))
        return false;
    if (position.y + childSize.y >= panelSize.y - static_cast<float>(inset->get_bottom()))
        return false;
    return true;
}

void dfFlowLayout::OnEnable()
{
    panel = get_gameObject()->GetComponent<dfPanel>();
    if (!panel)
    {
        std::string text(KitTexts::kFlowLayoutNoPanelHead);
        text += managed::ClassOf<dfFlowLayout>()->GetName();
        text += KitTexts::kFlowLayoutNoPanelTail;
        VelmoEngine::Debug::LogError(Str(text), get_gameObject());
        // Without a panel there is nothing to arrange, so the component turns itself off. Nothing
        // has been subscribed yet, and OnDisable returns early on the null panel.
        set_enabled(false);
        return;
    }
    panel->SizeChanged.Add(dfPropertyChangedEventHandler<VelmoEngine::Vector2>::Bind<&dfFlowLayout::OnPanelSizeChanged>(
        managed::Ref<dfFlowLayout>(this)));
}

void dfFlowLayout::OnDisable()
{
    if (!panel)
        return;
    // Unsubscribing needs the same method and target as in OnEnable, and has to happen before the
    // panel reference is dropped.
    panel->SizeChanged.Remove(
        dfPropertyChangedEventHandler<VelmoEngine::Vector2>::Bind<&dfFlowLayout::OnPanelSizeChanged>(
            managed::Ref<dfFlowLayout>(this)));
    panel = nullptr;
}

void dfFlowLayout::OnControlAdded(managed::Ref<dfControl> container, managed::Ref<dfControl> child)
{
    (void)container;
    if (child)
    {
        const managed::Ref<dfFlowLayout> self(this);
        // Both subscriptions are mirrored in OnControlRemoved. An event added here must be removed
        // there too, or a child that has left the panel would keep triggering layouts.
        child->ZOrderChanged.Add(
            dfPropertyChangedEventHandler<int32_t>::Bind<&dfFlowLayout::OnChildZOrderChanged>(self));
        child->SizeChanged.Add(
            dfPropertyChangedEventHandler<VelmoEngine::Vector2>::Bind<&dfFlowLayout::OnChildSizeChanged>(self));
    }
    PerformLayout();
}

void dfFlowLayout::OnControlRemoved(managed::Ref<dfControl> container, managed::Ref<dfControl> child)
{
    (void)container;
    if (child)
    {
        const managed::Ref<dfFlowLayout> self(this);
        child->ZOrderChanged.Remove(
            dfPropertyChangedEventHandler<int32_t>::Bind<&dfFlowLayout::OnChildZOrderChanged>(self));
        child->SizeChanged.Remove(
            dfPropertyChangedEventHandler<VelmoEngine::Vector2>::Bind<&dfFlowLayout::OnChildSizeChanged>(self));
    }
    // Runs even for a null child, so the remaining children close the gap.
    PerformLayout();
}

void dfFlowLayout::OnPanelSizeChanged(managed::Ref<dfControl>, VelmoEngine::Vector2)
{
    PerformLayout();
}

void dfFlowLayout::OnChildSizeChanged(managed::Ref<dfControl>, VelmoEngine::Vector2)
{
    PerformLayout();
}

void dfFlowLayout::OnChildZOrderChanged(managed::Ref<dfControl>, int32_t)
{
    PerformLayout();
}

} // namespace GuiKit
