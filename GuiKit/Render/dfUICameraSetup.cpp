/*
 * One-time preparation of the camera on the component's own game object.
 */
#include "GuiKit/Render/dfUICameraSetup.h"

#include "GuiKit/KitTexts.h"
#include "ScriptApi/Core/Debug.h"
#include "ScriptApi/Rendering/Camera.h"

namespace GuiKit {

void dfUICameraSetup::Start()
{
    managed::Ref<VelmoEngine::Camera> camera = GetComponent<VelmoEngine::Camera>();
    if (!camera)
    {
        VelmoEngine::Debug::LogError(KitTexts::kCameraSetupWithoutCamera);
        return;
    }
    camera->set_transparencySortMode(kOrthographicSort);
    camera->set_useOcclusionCulling(false);
    // Only the drawn layers' bits are cleared: event mask 0111 with culling mask 0101 leaves 0010.
    camera->set_eventMask(camera->get_eventMask() & ~camera->get_cullingMask());
}

} // namespace GuiKit
