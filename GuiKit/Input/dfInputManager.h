#pragma once
// The UI's input component on the root's game object, found or added by the root when it is enabled, which gives
// it the camera it renders with. Each frame it picks the control under the pointer or finger with a physics ray
// against the controls' colliders and runs the mouse or touch dispatcher (dfMouseInputManager.h,
// dfTouchInputManager.h) for the controls under its own transform.
// Managed "dfInputManager", parent VelmoEngine.MonoBehaviour.

#include "ScriptApi/Core/MonoBehaviour.h"
#include "ScriptApi/Physics/RaycastHit.h"
#include "ScriptApi/ScriptClass.h"

#include "Platform/Managed/Object.h"

#include <cstdint>

namespace VelmoEngine {
class Camera;
}

namespace GuiKit {

class dfControl;
class IDFTouchInputSource;

class dfInputManager : public VelmoEngine::MonoBehaviour
{
    VELMO_SCRIPT("", dfInputManager, VelmoEngine::MonoBehaviour)
    VELMO_FIELDS(managed::kFieldSerializeField, renderCamera)
    VELMO_STATIC_FIELDS(0, ControlUnderMouse)
    VELMO_PROPERTIES(RenderCamera, TouchInputSource, TouchClickRadius)
    VELMO_GETTERS(ControlUnderMouse)

public:
    class MouseInputManager;  // dfMouseInputManager.h
    class TouchInputManager;  // dfTouchInputManager.h

    managed::Ref<VelmoEngine::Camera> get_RenderCamera();
    void set_RenderCamera(managed::Ref<VelmoEngine::Camera> value);
    managed::Ref<IDFTouchInputSource> get_TouchInputSource();
    void set_TouchInputSource(managed::Ref<IDFTouchInputSource> value);
    int32_t get_TouchClickRadius();
    // Stores the larger of the value and 0.
    void set_TouchClickRadius(int32_t value);

    static managed::Ref<dfControl> get_ControlUnderMouse();

    // Whether the hit point survives the clipping planes of the control and of each clipping ancestor.
    static bool IsInsideClippingRegion(const VelmoEngine::RaycastHit& hit, const managed::Ref<dfControl>& control);

    managed::Ref<VelmoEngine::Camera> renderCamera;
    managed::Ref<IDFTouchInputSource> touchInputSource;
    int32_t touchClickRadius = 25;

    // The control the latest hit test of any manager found.
    static managed::Ref<dfControl> ControlUnderMouse;
};

} // namespace GuiKit
