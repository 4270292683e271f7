// "VelmoEngine.Input::..." bindings: the input manager's keys, axes, buttons,
// mouse, text and the touches the shell gave it for the frame.
#include "Runtime/Core/Log/Log.h"
#include "Runtime/Core/Utilities/StringUtilities.h"
#include "Runtime/Mono/Bindings/BindingConventions.h"
#include "Runtime/Mono/Bindings/ScriptBindings.h"
#include "Runtime/Mono/ScriptingRuntime.h"
#include "Runtime/Scene/InputManager.h"
#include "ScriptApi/Device/InputCalls.h"

#include <bit>
#include <cstddef>

// The managed record cannot see the engine's; both are checked here, field
// for field, so one bit cast converts them.
static_assert(sizeof(Touch) == sizeof(VelmoEngine::Touch));
// Equal sizes alone would not notice two fields of the same size changing places. The offset
// checks do, and Input_GetTouch copies the record as raw bits on the strength of them.
static_assert(offsetof(Touch, fingerId) == offsetof(VelmoEngine::Touch, m_FingerId));
static_assert(offsetof(Touch, position) == offsetof(VelmoEngine::Touch, m_Position));
static_assert(offsetof(Touch, rawPosition) == offsetof(VelmoEngine::Touch, m_RawPosition));
static_assert(offsetof(Touch, positionDelta) == offsetof(VelmoEngine::Touch, m_PositionDelta));
static_assert(offsetof(Touch, timeDelta) == offsetof(VelmoEngine::Touch, m_TimeDelta));
static_assert(offsetof(Touch, tapCount) == offsetof(VelmoEngine::Touch, m_TapCount));
static_assert(offsetof(Touch, phase) == offsetof(VelmoEngine::Touch, m_Phase));

namespace
{
// Null, with an error, before the input manager exists.
InputManager* Input(const char* what)
{
    // Looked up on each call and not kept, so a manager created later is picked up. Callers have
    // to test the result before using it.
    InputManager* input = GetInputManagerPtr();
    if (!input)
        ErrorString(FormatString("Input.%s: no input manager", what).c_str());
    return input;
}

// 0 (no key) answers false; codes outside the key sets raise.
bool IsReadableKeyCode(int32_t key)
{
    // kKeyCodeCount is itself out of range. With codes 0 to 246, both -1 and 247 raise, while 0
    // passes and gives false.
    if (key < 0 || key >= kKeyCodeCount)
        RaiseEngineException("Invalid KeyCode enum.");
    return key != 0;
}

bool Input_GetKeyInt(int32_t key)
{
    // The code is checked before the manager is fetched, so an invalid one raises even without a
    // manager, and 0 answers false with no error logged.
    if (!IsReadableKeyCode(key))
        return false;
    InputManager* input = Input("GetKey");
    return input && input->GetKey(key);
}

bool Input_GetKeyDownInt(int32_t key)
{
    if (!IsReadableKeyCode(key))
        return false;
    InputManager* input = Input("GetKeyDown");
    return input && input->GetKeyDown(key);
}

bool Input_GetKeyUpInt(int32_t key)
{
    if (!IsReadableKeyCode(key))
        return false;
    InputManager* input = Input("GetKeyUp");
    return input && input->GetKeyUp(key);
}

int KeyCodeOfName(const managed::String* name)
{
    const EngineString text = BindingStringArgument(name);
    const int key = KeyNameToKeyCode(text);
    // Zero is the lookup's answer for an unknown name. Raising here means that the callers get
    // only real key codes and need no test of their own.
    if (key == 0)
        RaiseEngineException("Input Key named: %s is unknown", text.c_str());
    return key;
}

bool Input_GetKeyDownString(const managed::String* name)
{
    // The name is resolved before the manager is fetched, so an unknown key name raises whether or
    // not there is a manager.
    const int key = KeyCodeOfName(name);
    InputManager* input = Input("GetKeyDown");
    return input && input->GetKeyDown(key);
}

bool Input_GetKeyUpString(const managed::String* name)
{
    const int key = KeyCodeOfName(name);
    InputManager* input = Input("GetKeyUp");
    return input && input->GetKeyUp(key);
}

float Input_GetAxis(const managed::String* axisName)
{
    InputManager* input = Input("GetAxis");
    // Without a manager the name is not even converted; the axis reads as 0 after the error is
    // logged.
    return input ? input->GetAxis(BindingStringArgument(axisName).c_str()) : 0.0f;
}

bool Input_GetButtonDown(const managed::String* buttonName)
{
    InputManager* input = Input("GetButtonDown");
    return input && input->GetButtonDown(BindingStringArgument(buttonName).c_str());
}

bool Input_GetButtonUp(const managed::String* buttonName)
{
    InputManager* input = Input("GetButtonUp");
    return input && input->GetButtonUp(BindingStringArgument(buttonName).c_str());
}

// Buttons whose key code lies outside the key sets (outside 0..246) answer
// false.
int MouseButtonKeyCode(int32_t button)
{
    // The sum is made in 64 bits because a large button number from a script would overflow an
    // int.
    const int64_t key = int64_t(kMouseButton0KeyCode) + button;
    // The lower bound matters too: button -1 would otherwise give the code just below the first
    // mouse button, which is not a mouse button. Zero stands for no key, and the callers turn it
    // into false.
    return key >= kMouseButton0KeyCode && key < kKeyCodeCount ? int(key) : 0;
}

bool Input_GetMouseButton(int32_t button)
{
    const int key = MouseButtonKeyCode(button);
    // A button without a key code skips the manager lookup, so it answers false without logging an
    // error.
    InputManager* input = key ? Input("GetMouseButton") : nullptr;
    return input && input->GetKey(key);
}

bool Input_GetMouseButtonDown(int32_t button)
{
    const int key = MouseButtonKeyCode(button);
    InputManager* input = key ? Input("GetMouseButtonDown") : nullptr;
    return input && input->GetKeyDown(key);
}

bool Input_GetMouseButtonUp(int32_t button)
{
    const int key = MouseButtonKeyCode(button);
    InputManager* input = key ? Input("GetMouseButtonUp") : nullptr;
    return input && input->GetKeyUp(key);
}

void Input_get_mousePosition(VelmoEngine::Vector3* value)
{
    InputManager* input = Input("mousePosition");
    // The output is written in either case, so a script gets the origin and not leftover values
    // when there is no manager.
    const Vector2f position = input ? input->GetMousePosition() : Vector2f(0.0f, 0.0f);
    value->x = position.x;
    value->y = position.y;
    value->z = 0.0f;
}

void Input_set_simulateMouseWithTouches(bool value)
{
    // Without a manager the error is logged and the value is dropped; it is not kept for a manager
    // created later.
    if (InputManager* input = Input("simulateMouseWithTouches"))
        input->SetSimulateMouseWithTouches(value);
}

managed::Ref<managed::String> Input_get_inputString()
{
    InputManager* input = Input("inputString");
    // The script gets a string object in both cases, so it need not test for null: without a
    // manager the text is empty.
    return ScriptingStringNew(input ? input->GetInputString() : EngineString());
}

managed::Ref<managed::String> Input_get_compositionString()
{
    InputManager* input = Input("compositionString");
    return ScriptingStringNew(input ? input->GetCompositionString() : EngineString());
}

void Input_INTERNAL_set_compositionCursorPos(const VelmoEngine::Vector2* value)
{
    if (InputManager* input = Input("compositionCursorPos"))
        input->SetCompositionCursorPos(Vector2f(value->x, value->y));
}

// Without an input manager there are no touches (and no error).
int32_t Input_get_touchCount()
{
    const InputManager* input = GetInputManagerPtr();
    return input ? int32_t(input->GetTouchCount()) : 0;
}

void Input_GetTouch(int32_t index, VelmoEngine::Touch* touch)
{
    *touch = VelmoEngine::Touch();
    // The caller's record has been reset by now, so a script that catches the exception below
    // finds a default touch and not an old one.
    const InputManager* input = GetInputManagerPtr();
    Touch found;
    // The sign is tested first because the cast would turn -1 into 4294967295. The order also
    // keeps a null manager from being called; having no manager counts as an index out of bounds.
    if (index < 0 || input == nullptr || !input->GetTouch(unsigned(index), found))
        RaiseEngineException("Index out of bounds.");
    *touch = std::bit_cast<VelmoEngine::Touch>(found);
}
} // namespace

void RegisterInputBindings()
{
    // The names ending in Int take key codes and those ending in String take key names. They are
    // bound as separate members, each with its own handler.
    VELMO_BIND(Input, GetKeyInt, &Input_GetKeyInt);
    VELMO_BIND(Input, GetKeyDownInt, &Input_GetKeyDownInt);
    VELMO_BIND(Input, GetKeyUpInt, &Input_GetKeyUpInt);
    VELMO_BIND(Input, GetKeyDownString, &Input_GetKeyDownString);
    VELMO_BIND(Input, GetKeyUpString, &Input_GetKeyUpString);
    VELMO_BIND(Input, GetAxis, &Input_GetAxis);
    VELMO_BIND(Input, GetButtonDown, &Input_GetButtonDown);
    VELMO_BIND(Input, GetButtonUp, &Input_GetButtonUp);
    VELMO_BIND(Input, GetMouseButton, &Input_GetMouseButton);
    VELMO_BIND(Input, GetMouseButtonDown, &Input_GetMouseButtonDown);
    VELMO_BIND(Input, GetMouseButtonUp, &Input_GetMouseButtonUp);
    VELMO_BIND(Input, get_mousePosition, &Input_get_mousePosition);
    VELMO_BIND(Input, set_simulateMouseWithTouches, &Input_set_simulateMouseWithTouches);
    VELMO_BIND(Input, get_inputString, &Input_get_inputString);
    VELMO_BIND(Input, get_compositionString, &Input_get_compositionString);
    VELMO_BIND(Input, INTERNAL_set_compositionCursorPos, &Input_INTERNAL_set_compositionCursorPos);
    VELMO_BIND(Input, get_touchCount, &Input_get_touchCount);
    VELMO_BIND(Input, GetTouch, &Input_GetTouch);
}
