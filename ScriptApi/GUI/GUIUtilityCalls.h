/*
 * Lists GUIUtility's engine functions as macro rows, each giving the class, the function name and
 * the C++ signature. VELMO_GUIUTILITY_CALLS is handed two row macros and applies LATER to each
 * row, so what a row turns into is decided by whoever expands the list. The line at the end passes
 * the list to VELMO_DECLARE_ENGINE_CALLS under the name kGUIUtilityCalls.
 */
#pragma once

// Engine calls of VelmoEngine.GUIUtility (rows: EngineCallTable.h). The GUI module's bindings
// (Runtime/IMGUI/Bindings) register them, so the bridge alone leaves them missing (LATER). Focus types are
// int32_t.

#include "ScriptApi/EngineCallTable.h"

// Each row but the last ends in a backslash. A // comment inside the list would swallow the rows
// after it, because the preprocessor joins continued lines before it removes comments.
#define VELMO_GUIUTILITY_CALLS(CALL, LATER)                                                                         \
    LATER(GUIUtility, get_systemCopyBuffer, Ref<String>())                                                          \
    LATER(GUIUtility, set_systemCopyBuffer, void(const String* value))                                              \
    LATER(GUIUtility, GetControlID, int32_t(int32_t hint, int32_t focus))                                           \
    LATER(GUIUtility, INTERNAL_CALL_Internal_GetNextControlID2, int32_t(int32_t hint, int32_t focus, const Rect* rect)) \
    LATER(GUIUtility, GetPermanentControlID, int32_t())                                                             \
    LATER(GUIUtility, Internal_GetHotControl, int32_t())                                                            \
    LATER(GUIUtility, Internal_SetHotControl, void(int32_t value))                                                  \
    LATER(GUIUtility, UpdateUndoName, void())                                                                       \
    LATER(GUIUtility, get_keyboardControl, int32_t())                                                               \
    LATER(GUIUtility, set_keyboardControl, void(int32_t value))                                                     \
    LATER(GUIUtility, Internal_ExitGUI, void())                                                                     \
    LATER(GUIUtility, Internal_GetGUIDepth, int32_t())                                                              \
    LATER(GUIUtility, get_mouseUsed, bool())                                                                        \
    LATER(GUIUtility, set_mouseUsed, void(bool value))                                                              \
    LATER(GUIUtility, get_textFieldInput, bool())                                                                   \
    LATER(GUIUtility, set_textFieldInput, void(bool value))

// The list's name stands here without parentheses, so it is not expanded as an argument and the
// declaring macro can apply it with row macros of its own.
VELMO_DECLARE_ENGINE_CALLS(VELMO_GUIUTILITY_CALLS, kGUIUtilityCalls)
