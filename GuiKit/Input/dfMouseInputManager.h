#pragma once
// The mouse half of the input manager: turns the frame's pointer and buttons into the control under it's input
// operations, with capture, clicks, hover and drag and drop. Managed "dfInputManager+MouseInputManager".

#include "GuiKit/Input/IDFInputAdapter.h"
#include "GuiKit/Input/dfInputManager.h"
#include "GuiKit/Render/dfEnums.h"

#include "ScriptApi/Math/Geometry.h"
#include "ScriptApi/Math/Vector.h"

#include "Platform/Managed/MemberLists.h"
#include "Platform/Managed/Object.h"

namespace GuiKit {

class dfControl;

class dfInputManager::MouseInputManager : public managed::Object
{
    VELMO_MEMBERS(MouseInputManager)
    VELMO_FIELDS(0, activeControl, dragData, lastDragTarget, activeControlPosition, lastPosition, mouseMoveDelta,
                 lastClickTime, lastHoverTime, dragState, buttonsDown, buttonsReleased, buttonsPressed)
    VELMO_METHODS(ProcessInput, GetMouseButtons, SetActive)

public:
    MouseInputManager() = default;

    // One frame: control is the hit test's pick (null for none). A null manager or adapter raises
    // NullReferenceException before any state changes.
    void ProcessInput(managed::Ref<dfInputManager> manager, managed::Ref<IDFInputAdapter> adapter,
                      VelmoEngine::Ray ray, managed::Ref<dfControl> control, bool retainFocus);

    // Buttons 0, 1 and 2 as bits 1, 2 and 4: held, went up, went down in this frame (out parameters: each starts
    // empty).
    static void GetMouseButtons(managed::Ref<IDFInputAdapter> adapter, dfMouseButtons& held,
                                dfMouseButtons& released, dfMouseButtons& pressed);

    // Leave for the old active control, enter for a new one; the control (or null) becomes active.
    void SetActive(managed::Ref<dfControl> control, VelmoEngine::Vector2 position, VelmoEngine::Ray ray);

    // ---- Fields, in order --------------------------------------------------------------------------------------
    managed::Ref<dfControl> activeControl;
    managed::Ref<managed::Object> dragData;
    managed::Ref<dfControl> lastDragTarget;
    VelmoEngine::Vector3 activeControlPosition;
    VelmoEngine::Vector2 lastPosition{-2147483648.0f, -2147483648.0f};
    VelmoEngine::Vector2 mouseMoveDelta;
    float lastClickTime = 0.0f;
    float lastHoverTime = 0.0f;
    dfDragDropState dragState = dfDragDropState::None;
    dfMouseButtons buttonsDown = dfMouseButtons::None;      // held in this frame
    dfMouseButtons buttonsReleased = dfMouseButtons::None;
    dfMouseButtons buttonsPressed = dfMouseButtons::None;

private:
    void ProcessDrag(const managed::Ref<dfControl>& control, VelmoEngine::Vector2 position, VelmoEngine::Ray ray);
    void ProcessPress(const managed::Ref<dfInputManager>& manager, const managed::Ref<dfControl>& control,
                      VelmoEngine::Vector2 position, VelmoEngine::Ray ray, float wheel, bool retainFocus);
    void ProcessRelease(const managed::Ref<dfControl>& control, VelmoEngine::Vector2 position, VelmoEngine::Ray ray,
                        float wheel);
    void ProcessIdle(const managed::Ref<dfControl>& control, VelmoEngine::Vector2 position, VelmoEngine::Ray ray,
                     float wheel);
};

} // namespace GuiKit
