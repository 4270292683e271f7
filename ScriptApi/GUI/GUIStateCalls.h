/*
 * Keeps the signatures of the GUI state calls in one macro list, so that a name and its types are
 * written once. A row gives the managed class, the call's name and its C++ function type, and the
 * line after the list hands the whole of it to the declaring macro. No state is held here: getters
 * and setters only describe how a value crosses to the engine.
 */
#pragma once

// Engine calls of VelmoEngine.GUI over the GUI state (rows: EngineCallTable.h): colours, flags, depth,
// tooltips, control names and the native toggle. The GUI module's bindings register them (LATER). Colours travel
// through pointers; the toggle's style is the managed style's native record.

#include "ScriptApi/EngineCallTable.h"

// Each row but the last must end in a backslash, or the list stops there. Commas inside a
// signature's parentheses do not split the macro argument, so DoToggle's five parameters still
// count as one. A plain Color pointer is filled by the engine, a const one is read by it. Class
// and name are joined for callers, as in GUIStyle_Init for the row GUIStyle, Init.
#define VELMO_GUISTATE_CALLS(CALL, LATER)                                                                           \
    LATER(GUI, INTERNAL_get_color, void(Color* value))                                                              \
    LATER(GUI, INTERNAL_set_color, void(const Color* value))                                                        \
    LATER(GUI, INTERNAL_get_backgroundColor, void(Color* value))                                                    \
    LATER(GUI, INTERNAL_set_backgroundColor, void(const Color* value))                                              \
    LATER(GUI, INTERNAL_get_contentColor, void(Color* value))                                                       \
    LATER(GUI, INTERNAL_set_contentColor, void(const Color* value))                                                 \
    LATER(GUI, get_changed, bool())                                                                                 \
    LATER(GUI, set_changed, void(bool value))                                                                       \
    LATER(GUI, get_enabled, bool())                                                                                 \
    LATER(GUI, set_enabled, void(bool value))                                                                       \
    LATER(GUI, Internal_GetTooltip, Ref<String>())                                                                  \
    LATER(GUI, Internal_SetTooltip, void(const String* value))                                                      \
    LATER(GUI, Internal_GetMouseTooltip, Ref<String>())                                                             \
    LATER(GUI, get_depth, int32_t())                                                                                \
    LATER(GUI, set_depth, void(int32_t value))                                                                      \
    LATER(GUI, SetNextControlName, void(const String* name))                                                        \
    LATER(GUI, GetNameOfFocusedControl, Ref<String>())                                                              \
    LATER(GUI, FocusControl, void(const String* name))                                                              \
    LATER(GUI, INTERNAL_CALL_DoToggle,                                                                              \
          bool(const Rect* position, int32_t id, bool value, Obj* content, intptr_t style))                         \
    LATER(GUI, get_usePageScrollbars, bool())                                                                       \
    LATER(GUI, InternalRepaintEditorWindow, void())

// The list is passed by name without arguments, so it is not expanded here and the declaring macro
// can supply its own CALL and LATER.
VELMO_DECLARE_ENGINE_CALLS(VELMO_GUISTATE_CALLS, kGUIStateCalls)
