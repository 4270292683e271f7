#pragma once
// The hit selection the mouse path and the touch dispatcher share: of the controls the ray hit, visited from the
// last hit to the first, those that pass the modal, enabled, visible and clipping tests and the caller's own
// (opacity, hierarchy) give the one of the highest render order; on a tie the first visited stays.

#include "GuiKit/Controls/dfControl.h"
#include "GuiKit/Input/dfInputManager.h"
#include "GuiKit/Render/dfGUIManager.h"

#include "ScriptApi/Core/Component.h"
#include "ScriptApi/Physics/RaycastHit.h"

#include "Platform/Managed/Array.h"

namespace GuiKit::hitselection {

// accept(control, control's transform): the caller's tests.
template <class Accept>
managed::Ref<dfControl> SelectControl(const managed::Ref<managed::Array<VelmoEngine::RaycastHit>>& hits,
                                      Accept&& accept)
{
    if (!hits || hits->GetLength() == 0)
        return nullptr;
    const managed::Ref<dfControl> modal = dfGUIManager::GetModalControl();
    const managed::Ref<VelmoEngine::Transform> modalTransform = modal ? modal->get_transform() : nullptr;
    managed::Ref<dfControl> choice;
    for (int32_t i = hits->GetLength() - 1; i >= 0; --i)
    {
        const VelmoEngine::RaycastHit& hit = (*hits)[i];
        const managed::Ref<VelmoEngine::Transform> transform = hit.get_transform();
        const managed::Ref<dfControl> control = transform ? transform->GetComponent<dfControl>() : nullptr;
        if (!control)
            continue;
        const managed::Ref<VelmoEngine::Transform> own = control->get_transform();
        if (modalTransform && own != modalTransform && !own->IsChildOf(modalTransform))
            continue;
        if (!control->get_enabled() || !accept(control, own) || !control->get_IsEnabled() ||
            !control->get_IsVisible())
            continue;
        if (!dfInputManager::IsInsideClippingRegion(hit, control))
            continue;
        if (!choice || control->get_RenderOrder() > choice->get_RenderOrder())
            choice = control;
    }
    return choice;
}

} // namespace GuiKit::hitselection
