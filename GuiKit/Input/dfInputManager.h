#pragma once
// The UI's input component on the root's game object, found or added by the root when it is enabled, which gives
// it the camera it renders with. Each frame it picks the control under the pointer or finger with a physics ray
// against the controls' colliders and runs the mouse or touch dispatcher (dfMouseInputManager.h,
// dfTouchInputManager.h) for the controls under its own transform; typed characters, keys (OnGUI) and the
// joystick go to the focused control. Managed "dfInputManager", parent VelmoEngine.MonoBehaviour.
//
// Split: dfInputManager.cpp (settings, start, the frame, the mouse step, hit selection), dfInputManagerKeys.cpp
// (keys, typed characters, joystick, disable).

#include "ScriptApi/Core/MonoBehaviour.h"
#include "ScriptApi/Math/Geometry.h"
#include "ScriptApi/Physics/RaycastHit.h"
#include "ScriptApi/ScriptClass.h"

#include "Platform/Managed/Array.h"
#include "Platform/Managed/Object.h"
#include "Platform/Managed/String.h"

#include <array>
#include <cstdint>

namespace VelmoEngine {
class Camera;
class Transform;
}

namespace GuiKit {

class dfControl;
class IDFInputAdapter;
class IDFTouchInputSource;

class dfInputManager : public VelmoEngine::MonoBehaviour
{
    VELMO_SCRIPT("", dfInputManager, VelmoEngine::MonoBehaviour)
    VELMO_FIELDS(managed::kFieldSerializeField, renderCamera, horizontalAxis, verticalAxis)
    VELMO_FIELDS(managed::kFieldNotSerialized, touchInputSource, touchInputManager, mouseInputManager,
        buttonDownTarget, adapter)
    VELMO_FIELDS(managed::kFieldSerializeField, useTouch, useJoystick, joystickClickButton, axisPollingInterval,
        retainFocus, touchClickRadius)
    VELMO_FIELDS(managed::kFieldNotSerialized, lastAxisCheck)
    VELMO_STATIC_FIELDS(0, ControlUnderMouse)
    VELMO_PROPERTIES(RenderCamera, HorizontalAxis, VerticalAxis, TouchInputSource, Adapter, UseTouch, UseJoystick,
        JoystickClickButton, RetainFocus, TouchClickRadius)
    VELMO_GETTERS(ControlUnderMouse)
    VELMO_METHODS(FindControl, CompareHits, IsInsideClippingRegion, CalculateOpacity)

public:
    class MouseInputManager;  // dfMouseInputManager.h
    class TouchInputManager;  // dfTouchInputManager.h

    using HitArray = managed::Array<VelmoEngine::RaycastHit>;

    // The engine's keys for w, a, s, d, left, up, right, down: any of them held, down or up keeps the joystick
    // from navigating in that frame.
    static constexpr std::array<int32_t, 8> kNavigationKeys = {119, 97, 115, 100, 276, 273, 275, 274};
    static constexpr int32_t kKeyRight = 275, kKeyLeft = 276, kKeyUp = 273, kKeyDown = 274;
    // Buttons 0 to 19 of joystick 1.
    static constexpr int32_t kFirstJoystickKey = 350, kLastJoystickKey = 369;

    dfInputManager();

    // ---- Settings: the setters store as given, but for Adapter (null installs the engine's input) and
    // TouchClickRadius (at least 0).
    managed::Ref<VelmoEngine::Camera> get_RenderCamera();
    void set_RenderCamera(managed::Ref<VelmoEngine::Camera> value);
    managed::Ref<managed::String> get_HorizontalAxis() { return horizontalAxis; }
    void set_HorizontalAxis(managed::Ref<managed::String> value) { horizontalAxis = std::move(value); }
    managed::Ref<managed::String> get_VerticalAxis() { return verticalAxis; }
    void set_VerticalAxis(managed::Ref<managed::String> value) { verticalAxis = std::move(value); }
    managed::Ref<IDFTouchInputSource> get_TouchInputSource();
    void set_TouchInputSource(managed::Ref<IDFTouchInputSource> value);
    managed::Ref<IDFInputAdapter> get_Adapter();
    void set_Adapter(managed::Ref<IDFInputAdapter> value);
    bool get_UseTouch() const { return useTouch; }
    void set_UseTouch(bool value) { useTouch = value; }
    bool get_UseJoystick() const { return useJoystick; }
    void set_UseJoystick(bool value) { useJoystick = value; }
    int32_t get_JoystickClickButton() const { return joystickClickButton; }
    void set_JoystickClickButton(int32_t value) { joystickClickButton = value; }
    bool get_RetainFocus() const { return retainFocus; }
    void set_RetainFocus(bool value) { retainFocus = value; }
    int32_t get_TouchClickRadius();
    void set_TouchClickRadius(int32_t value);

    static managed::Ref<dfControl> get_ControlUnderMouse();

    // ---- Engine messages. Without a render camera none of them reads any input.
    void Start();
    void Update();
    void OnGUI();
    void OnDisable();

    // ---- Hit selection
    // Of the hits (sorted nearest first), the pickable control of the highest render order, the farther of two
    // equal ones; null for none.
    managed::Ref<dfControl> FindControl(managed::Ref<HitArray> hits);
    // By distance, ascending, in single precision.
    static int32_t CompareHits(VelmoEngine::RaycastHit lhs, VelmoEngine::RaycastHit rhs);
    // Whether the hit point survives the clipping planes of the control and of each clipping ancestor.
    static bool IsInsideClippingRegion(const VelmoEngine::RaycastHit& hit, const managed::Ref<dfControl>& control);
    // The product of the alpha of the control and of each ancestor.
    static float CalculateOpacity(const managed::Ref<dfControl>& control);
    // Every hit of the camera's ray within its clip range and culling mask, nearest first (equal distances in the
    // engine's order). Also the UI root's hit test.
    static managed::Ref<HitArray> CastSorted(VelmoEngine::Camera& camera, const VelmoEngine::Ray& ray);

    // Whether the control lies at or below the manager's transform.
    bool IsUnderManager(const managed::Ref<dfControl>& control);

    // Fields in the table's order.
    managed::Ref<VelmoEngine::Camera> renderCamera;
    managed::Ref<managed::String> horizontalAxis;
    managed::Ref<managed::String> verticalAxis;
    managed::Ref<IDFTouchInputSource> touchInputSource;
    managed::Ref<TouchInputManager> touchInputManager;
    managed::Ref<MouseInputManager> mouseInputManager;
    managed::Ref<dfControl> buttonDownTarget;  // the joystick click's target
    managed::Ref<IDFInputAdapter> adapter;
    bool useTouch = true;
    bool useJoystick = false;
    int32_t joystickClickButton = 351;
    float axisPollingInterval = 0.15f;
    bool retainFocus = false;
    int32_t touchClickRadius = 25;
    float lastAxisCheck = 0.0f;

    // The control the latest hit test of any manager found.
    static managed::Ref<dfControl> ControlUnderMouse;

private:
    bool ProcessTouchInput();
    void ProcessMouseInput();
    bool ProcessKeyboard();  // typed characters
    void ProcessJoystick();
    // A navigation or joystick key-down for the focused control: no modifiers, no character.
    static void SendKeyDown(const managed::Ref<dfControl>& control, int32_t key);
    void ChooseTouchSource();
    void CreateTouchDispatcher();
};

} // namespace GuiKit
