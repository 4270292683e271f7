/*
 * Declares the stubs through which Input reaches the engine, together with the rows that describe
 * them for checking. Input.cpp calls the stubs, the engine registers a function under the same
 * name, and the shared signature ties both ends together. All rows are CALL, so
 * FindUnmatchedRegistrations reports any that has no registered function.
 */
#pragma once

// Engine calls of VelmoEngine.Input (rows: EngineCallTable.h): the input manager and the touch table.

#include "ScriptApi/Device/Input.h"
#include "ScriptApi/EngineCallTable.h"

// A member may appear once per class, because class and member together form the stub's variable
// name; that is why the key queries are split into GetKeyDownInt and GetKeyDownString. Pointer
// constness shows the direction: get_mousePosition fills a Vector3, while
// INTERNAL_set_compositionCursorPos reads a Vector2. Changing a signature here affects the caller
// in Input.cpp and the registered function alike.
#define VELMO_INPUT_CALLS(CALL, LATER)                                                                              \
    CALL(Input, GetKeyInt, bool(int32_t key))                                                                       \
    CALL(Input, GetKeyDownInt, bool(int32_t key))                                                                   \
    CALL(Input, GetKeyUpInt, bool(int32_t key))                                                                     \
    CALL(Input, GetKeyDownString, bool(const String* name))                                                         \
    CALL(Input, GetKeyUpString, bool(const String* name))                                                           \
    CALL(Input, GetAxis, float(const String* axisName))                                                             \
    CALL(Input, GetButtonDown, bool(const String* buttonName))                                                      \
    CALL(Input, GetButtonUp, bool(const String* buttonName))                                                        \
    CALL(Input, GetMouseButton, bool(int32_t button))                                                               \
    CALL(Input, GetMouseButtonDown, bool(int32_t button))                                                           \
    CALL(Input, GetMouseButtonUp, bool(int32_t button))                                                             \
    CALL(Input, get_mousePosition, void(Vector3* value))                                                            \
    CALL(Input, set_simulateMouseWithTouches, void(bool value))                                                     \
    CALL(Input, get_inputString, Ref<String>())                                                                     \
    CALL(Input, get_compositionString, Ref<String>())                                                               \
    CALL(Input, INTERNAL_set_compositionCursorPos, void(const Vector2* value))                                      \
    CALL(Input, get_touchCount, int32_t())                                                                          \
    CALL(Input, GetTouch, void(int32_t index, Touch* touch))

// Must follow the list and the include of Input.h, since the GetTouch signature names Touch.
VELMO_DECLARE_ENGINE_CALLS(VELMO_INPUT_CALLS, kInputCalls)
