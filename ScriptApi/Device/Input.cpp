/*
 * Forwards the scripts' input queries to the engine-call stubs and describes the input types to
 * the managed image. Nothing is cached here: a query goes to the engine again whenever it is made.
 * Plain results come back by value, while vectors and touches are written by the engine through a
 * pointer to storage this code provides.
 */
#include "ScriptApi/Device/Input.h"

#include "ScriptApi/Device/InputCalls.h"
#include "ScriptApi/Internal/ApiSupport.h"

#include "Platform/Managed/ClassBuilder.h"

#include <cstddef>

namespace VelmoEngine {

using managed::Ref;
using managed::String;
namespace ec = EngineCall;

// The engine writes touches straight into this struct, so the offsets must match its record.
// Position at 4 and its delta at 20 leave 12 to 19 for m_RawPosition, and the time delta at 28
// leaves 32 to 35 for m_TapCount.
static_assert(offsetof(Touch, m_Position) == 4 && offsetof(Touch, m_PositionDelta) == 20 &&
                  offsetof(Touch, m_TimeDelta) == 28 && offsetof(Touch, m_Phase) == 36,
              "the touch table's record");

bool Input::GetKey(int32_t key) { return ec::Input_GetKeyInt(key); }
// The two overloads go to differently named calls, because a call name is bound to one signature.
bool Input::GetKeyDown(int32_t key) { return ec::Input_GetKeyDownInt(key); }
// Get() lends the string to the call; the Ref parameter holds it until the call returns.
bool Input::GetKeyDown(Ref<String> name) { return ec::Input_GetKeyDownString(name.Get()); }
bool Input::GetKeyUp(int32_t key) { return ec::Input_GetKeyUpInt(key); }
bool Input::GetKeyUp(Ref<String> name) { return ec::Input_GetKeyUpString(name.Get()); }
float Input::GetAxis(Ref<String> axisName) { return ec::Input_GetAxis(axisName.Get()); }
bool Input::GetButtonDown(Ref<String> buttonName) { return ec::Input_GetButtonDown(buttonName.Get()); }
bool Input::GetButtonUp(Ref<String> buttonName) { return ec::Input_GetButtonUp(buttonName.Get()); }
bool Input::GetMouseButton(int32_t button) { return ec::Input_GetMouseButton(button); }
bool Input::GetMouseButtonDown(int32_t button) { return ec::Input_GetMouseButtonDown(button); }
bool Input::GetMouseButtonUp(int32_t button) { return ec::Input_GetMouseButtonUp(button); }

Vector3 Input::get_mousePosition()
{
    Vector3 value;
    ec::Input_get_mousePosition(&value);
    return value;
}

void Input::set_simulateMouseWithTouches(bool value) { ec::Input_set_simulateMouseWithTouches(value); }
Ref<String> Input::get_inputString() { return ec::Input_get_inputString(); }
Ref<String> Input::get_compositionString() { return ec::Input_get_compositionString(); }
void Input::set_compositionCursorPos(Vector2 value) { ec::Input_INTERNAL_set_compositionCursorPos(&value); }
int32_t Input::get_touchCount() { return ec::Input_get_touchCount(); }

Touch Input::GetTouch(int32_t index)
{
    // The record starts with its defaults, finger 0 in phase Began, and the index is passed on as
    // given.
    Touch touch;
    ec::Input_GetTouch(index, &touch);
    return touch;
}

Ref<managed::Array<Touch>> Input::get_touches()
{
    const int32_t count = ec::Input_get_touchCount();
    Ref<managed::Array<Touch>> touches = managed::Array<Touch>::Create(count);
    // Elements are filled in place, without a temporary Touch. A count of 2 fetches indices 0 and
    // 1; a count of 0 skips the loop and returns the array with no elements.
    for (int32_t i = 0; i < count; ++i)
        ec::Input_GetTouch(i, &(*touches)[i]);
    return touches;
}

void DeclareInput(managed::Image& image)
{
    // Enum names are listed by hand, so a new phase must be added here as well as to the enum.
    managed::ClassBuilder<TouchPhase>(image, kNs, "TouchPhase")
        .EnumValue("Began", TouchPhase::Began)
        .EnumValue("Moved", TouchPhase::Moved)
        .EnumValue("Stationary", TouchPhase::Stationary)
        .EnumValue("Ended", TouchPhase::Ended)
        .EnumValue("Canceled", TouchPhase::Canceled);
    managed::ClassBuilder<Touch>(image, kNs, "Touch").Members();
    using I = Input;
    managed::ClassBuilder<I>(image, kNs, "Input", managed::kClassSealed).Members();
}

} // namespace VelmoEngine
