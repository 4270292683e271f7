/*
 * Finds the control under a screen position by casting a ray from the render camera and letting
 * the input manager choose among the sorted hits.
 */
#include "GuiKit/Render/dfGUIManager.h"

#include "GuiKit/Controls/dfControl.h"
#include "GuiKit/Input/dfInputManager.h"

#include "ScriptApi/Rendering/Camera.h"

namespace GuiKit {

managed::Ref<dfControl> dfGUIManager::HitTest(VelmoEngine::Vector2 position)
{
    if (!renderCamera || !inputManager)
        return nullptr;
    const VelmoEngine::Ray ray = renderCamera->ScreenPointToRay(VelmoEngine::Vector3(position.x, position.y, 0.0f));
    return inputManager->FindControl(dfInputManager::CastSorted(*renderCamera, ray));
}

} // namespace GuiKit
