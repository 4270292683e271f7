/*
 * Lists the engine functions behind GUI windows and the authorization dialog's reply, as four
 * macro lists of the same row form: class, function name, signature. Each list hands its rows to
 * the LATER macro it is given, and a declaration at the end gives each list a table name of its
 * own. A call that yields a rectangle returns void and fills a trailing Rect pointer, so the
 * caller must supply storage that stays valid for the call.
 */
#pragma once

// Engine calls of the GUI windows: VelmoEngine.GUI's window calls, GUILayoutUtility's window rectangles and
// GUIUtility's window flags (rows: EngineCallTable.h), registered by the GUI module's bindings (LATER). Window
// rectangles come back through the caller's storage.

#include "ScriptApi/EngineCallTable.h"

// In the two calls that show a window, the const rectangle is input and the last, non-const one
// receives the result. Their parameter lists differ: only DoWindow takes forceRectOnLayout, just
// before the result pointer.
#define VELMO_GUIWINDOW_CALLS(CALL, LATER)                                                                          \
    LATER(GUI, INTERNAL_CALL_DoWindow,                                                                              \
          void(int32_t id, const Rect* clientRect, Obj* func, Obj* title, Obj* style, Obj* skin,                    \
               bool forceRectOnLayout, Rect* value))                                                                \
    LATER(GUI, INTERNAL_CALL_DoModalWindow,                                                                         \
          void(int32_t id, const Rect* clientRect, Obj* func, Obj* content, Obj* style, Obj* skin, Rect* value))    \
    LATER(GUI, INTERNAL_CALL_DragWindow, void(const Rect* position))                                                \
    LATER(GUI, BringWindowToFront, void(int32_t windowID))                                                          \
    LATER(GUI, BringWindowToBack, void(int32_t windowID))                                                           \
    LATER(GUI, FocusWindow, void(int32_t windowID))                                                                 \
    LATER(GUI, UnfocusWindow, void())                                                                               \
    LATER(GUI, Internal_BeginWindows, void())                                                                       \
    LATER(GUI, Internal_EndWindows, void())
// The two rectangle pointers run in opposite directions: value is filled for the caller, while r
// is const and only read.
#define VELMO_GUILAYOUTUTILITY_WINDOW_CALLS(CALL, LATER)                                                            \
    LATER(GUILayoutUtility, Internal_GetWindowRect, void(int32_t windowID, Rect* value))                            \
    LATER(GUILayoutUtility, INTERNAL_CALL_Internal_MoveWindow, void(int32_t windowID, const Rect* r))
// These rows name the same class as the list in GUIUtilityCalls.h, but under another macro and
// table name, so the two headers do not redefine each other's list.
#define VELMO_GUIUTILITY_WINDOW_CALLS(CALL, LATER)                                                                  \
    LATER(GUIUtility, SetDidGUIWindowsEatLastEvent, void(bool value))                                               \
    LATER(GUIUtility, get_hasModalWindow, bool())
// The user-authorization dialog's reply (its buttons).
#define VELMO_USERAUTHORIZATIONDIALOG_CALLS(CALL, LATER)                                                            \
    LATER(UserAuthorizationDialog, Internal_Reply, void(bool granted))

// A row added to a list above is picked up here without a further edit; a new list needs a
// declaration line of its own.
VELMO_DECLARE_ENGINE_CALLS(VELMO_GUIWINDOW_CALLS, kGUIWindowCalls)
VELMO_DECLARE_ENGINE_CALLS(VELMO_GUILAYOUTUTILITY_WINDOW_CALLS, kGUILayoutUtilityWindowCalls)
VELMO_DECLARE_ENGINE_CALLS(VELMO_GUIUTILITY_WINDOW_CALLS, kGUIUtilityWindowCalls)
VELMO_DECLARE_ENGINE_CALLS(VELMO_USERAUTHORIZATIONDIALOG_CALLS, kUserAuthorizationDialogCalls)
