/*
 * Answers the input manager's key, axis and mouse queries by passing each straight to the engine's
 * static input, so nothing is cached between calls.
 */
#include "GuiKit/Input/dfDefaultInputAdapter.h"

#include "ScriptApi/Device/Input.h"

namespace GuiKit {

using VelmoEngine::Input;

bool dfDefaultInputAdapter::GetKeyDown(int32_t key) { return Input::GetKeyDown(key); }
bool dfDefaultInputAdapter::GetKeyUp(int32_t key) { return Input::GetKeyUp(key); }
float dfDefaultInputAdapter::GetAxis(managed::Ref<managed::String> axisName) { return Input::GetAxis(axisName); }
VelmoEngine::Vector2 dfDefaultInputAdapter::GetMousePosition()
{
    // The engine reports the pointer as a three-part vector; z is dropped because the adapter's
    // callers work with screen x and y.
    const VelmoEngine::Vector3 position = Input::get_mousePosition();
    return VelmoEngine::Vector2(position.x, position.y);
}
bool dfDefaultInputAdapter::GetMouseButton(int32_t button) { return Input::GetMouseButton(button); }
bool dfDefaultInputAdapter::GetMouseButtonDown(int32_t button) { return Input::GetMouseButtonDown(button); }
bool dfDefaultInputAdapter::GetMouseButtonUp(int32_t button) { return Input::GetMouseButtonUp(button); }

} // namespace GuiKit
