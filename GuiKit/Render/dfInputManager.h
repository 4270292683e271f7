#pragma once
// The UI's input component on the root's game object, found or added by the root when it is enabled. For now it
// carries only the camera the root renders with; the pointer and touch handling come later.
// Managed "dfInputManager", parent VelmoEngine.MonoBehaviour.

#include "ScriptApi/Core/MonoBehaviour.h"
#include "ScriptApi/ScriptClass.h"

#include "Platform/Managed/Object.h"

namespace VelmoEngine {
class Camera;
}

namespace GuiKit {

class dfInputManager : public VelmoEngine::MonoBehaviour
{
    VELMO_SCRIPT("", dfInputManager, VelmoEngine::MonoBehaviour)
    VELMO_FIELDS(managed::kFieldSerializeField, renderCamera)
    VELMO_PROPERTIES(RenderCamera)

public:
    managed::Ref<VelmoEngine::Camera> get_RenderCamera();
    void set_RenderCamera(managed::Ref<VelmoEngine::Camera> value);

    managed::Ref<VelmoEngine::Camera> renderCamera;
};

} // namespace GuiKit
