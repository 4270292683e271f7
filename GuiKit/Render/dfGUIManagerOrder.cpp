// The root's top-level controls: their list, stacking and render order.
#include "GuiKit/Render/dfGUIManager.h"

#include "GuiKit/Controls/dfControl.h"
#include "GuiKit/Controls/dfPooledComponentList.h"
#include "GuiKit/Markup/dfList.h"

#include "Platform/Managed/Cast.h"
#include "Platform/Managed/Collections.h"

#include "ScriptApi/Core/ChildComponentQuery.h"
#include "ScriptApi/Core/Component.h"
#include "ScriptApi/Core/GameObject.h"

#include <algorithm>
#include <cstdint>

namespace GuiKit {

using managed::Ref;

namespace rootorder {

// The top-level control a control belongs to.
Ref<dfControl> TopLevelControlOf(const Ref<dfControl>& control)
{
    // A control without a parent control is its own top level.
    return control->get_Parent() ? control->GetRootContainer() : control;
}

} // namespace rootorder

// ---- Top-level controls and render order ---------------------------------------------------------------------

Ref<dfGUIManager::ControlList> dfGUIManager::GetTopLevelControls()
{
    Ref<VelmoEngine::Transform> root = get_transform();
    // One engine call for every child (its game object's own flag and its first control), not four each.
    PooledComponentList found;
    VelmoEngine::GetActiveChildrenComponents(*root, managed::TypeOf<dfControl>(), found.Get());
    // The number found is only an upper bound, since disabled controls are dropped below.
    Ref<ControlList> list = ControlList::Obtain(found->GetCount());
    for (const Ref<VelmoEngine::Component>& component : *found)
    {
        Ref<dfControl> control = managed::As<dfControl>(component);
        if (control && control->get_enabled())
            list->Add(control);
    }
    list->Sort();
    return list;
}

// Obtains the list itself and so releases it; the overload taking a list leaves the release to its
// caller.
void dfGUIManager::UpdateRenderOrder()
{
    Ref<ControlList> list = GetTopLevelControls();
    UpdateRenderOrder(list);
    list->Release();
}

void dfGUIManager::UpdateRenderOrder(Ref<ControlList> list)
{
    // The call without arguments comes back here with a real list, so this goes one level deep at
    // most.
    if (!list)
    {
        UpdateRenderOrder();
        return;
    }
    // A caller's list may be in any order, and it is sorted in place.
    list->Sort();
    // One counter runs through all the trees, so each top-level control continues where the
    // previous one stopped.
    int32_t counter = 0;
    for (int32_t i = 0; i < list->get_Count(); ++i)
    {
        Ref<dfControl> control = list->get_Item(i);
        // Controls with a parent are skipped, because they are numbered within their top-level
        // control's tree.
        if (control && !control->get_Parent())
            control->AssignRenderOrder(counter);
    }
}

void dfGUIManager::BringToFront(Ref<dfControl> control)
{
    if (!control)
        return;
    Ref<dfControl> top = rootorder::TopLevelControlOf(control);
    Ref<ControlList> list = GetTopLevelControls();
    // With A, B, C at 0, 1, 2, bringing A to the front gives B 0, C 1 and A 2.
    int32_t next = 0;
    for (int32_t i = 0; i < list->get_Count(); ++i)
        if (Ref<dfControl> other = list->get_Item(i); other != top)
            other->set_ZOrder(next++);
    // Set outside the loop, so the control gets its number even when it is disabled and therefore
    // not in the list.
    top->set_ZOrder(next);
    Invalidate();
    list->Release();
}

void dfGUIManager::SendToBack(Ref<dfControl> control)
{
    if (!control)
        return;
    Ref<dfControl> top = rootorder::TopLevelControlOf(control);
    Ref<ControlList> list = GetTopLevelControls();
    // Starts at 1 to keep 0 free for the control sent back: with A, B, C at 0, 1, 2, sending C
    // back gives A 1, B 2 and C 0.
    int32_t next = 1;
    for (int32_t i = 0; i < list->get_Count(); ++i)
        if (Ref<dfControl> other = list->get_Item(i); other != top)
            other->set_ZOrder(next++);
    top->set_ZOrder(0);
    Invalidate();
    list->Release();
}

int32_t dfGUIManager::GetMaxZOrder()
{
    // Inactive or disabled controls are not in the list and do not count. Adding one to the -1 of
    // an empty root gives 0, the first z-order.
    int32_t max = -1;
    Ref<ControlList> list = GetTopLevelControls();
    for (int32_t i = 0; i < list->get_Count(); ++i)
        max = std::max(max, list->get_Item(i)->get_ZOrder());
    list->Release();
    return max;
}

} // namespace GuiKit
