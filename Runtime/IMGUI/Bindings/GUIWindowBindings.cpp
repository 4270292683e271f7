// The window rows (ScriptApi/GUI/GUIWindowCalls.h), the dialog's reply, and
// the module's hooks into the bridge (GUIScriptingBridge.h).
#include "Runtime/IMGUI/Bindings/GUIScriptingBridge.h"
#include "Runtime/IMGUI/Bindings/IMGUIBindingGroups.h"
#include "Runtime/IMGUI/GUIManager.h"
#include "Runtime/IMGUI/GUIWindows.h"
#include "Runtime/Mono/Bindings/BindingConventions.h"
#include "Runtime/Scene/UserAuthorizationManager.h"
#include "ScriptApi/GUI/GUIWindowCalls.h"

namespace
{
void GUI_INTERNAL_CALL_DoWindow(int32_t id, const VelmoEngine::Rect* clientRect, managed::Object* func, managed::Object* title, managed::Object* style,
                                managed::Object* skin, bool forceRectOnLayout, VelmoEngine::Rect* value)
{
    *value = *clientRect;
}

void GUI_INTERNAL_CALL_DoModalWindow(int32_t id, const VelmoEngine::Rect* clientRect, managed::Object* func, managed::Object* content, managed::Object* style,
                                     managed::Object* skin, VelmoEngine::Rect* value)
{
    *value = *clientRect;
}

void GUI_INTERNAL_CALL_DragWindow(const VelmoEngine::Rect* position) {}
void GUI_BringWindowToFront(int32_t windowID) {}
void GUI_BringWindowToBack(int32_t windowID) {}
void GUI_FocusWindow(int32_t windowID) {}
void GUI_UnfocusWindow() {}
void GUI_Internal_BeginWindows() {}
void GUI_Internal_EndWindows() {}

void GUILayoutUtility_Internal_GetWindowRect(int32_t windowID, VelmoEngine::Rect* value) { *value = VelmoEngine::Rect(); }
void GUILayoutUtility_INTERNAL_CALL_Internal_MoveWindow(int32_t windowID, const VelmoEngine::Rect* r) {}

void GUIUtility_SetDidGUIWindowsEatLastEvent(bool value)
{
    if (GUIEventDispatcher* dispatcher = GetGUIEventDispatcherPtr())
        dispatcher->SetWindowsAteLastEvent(value);
}

bool GUIUtility_get_hasModalWindow() { return false; }

void UserAuthorizationDialog_Internal_Reply(bool granted)
{
    GetUserAuthorizationManager().ReplyToUserAuthorizationRequest(granted, false);
}
} // namespace

void RegisterGUIWindowBindings()
{
    VELMO_BIND(GUI, INTERNAL_CALL_DoWindow, &GUI_INTERNAL_CALL_DoWindow);
    VELMO_BIND(GUI, INTERNAL_CALL_DoModalWindow, &GUI_INTERNAL_CALL_DoModalWindow);
    VELMO_BIND(GUI, INTERNAL_CALL_DragWindow, &GUI_INTERNAL_CALL_DragWindow);
    VELMO_BIND(GUI, BringWindowToFront, &GUI_BringWindowToFront);
    VELMO_BIND(GUI, BringWindowToBack, &GUI_BringWindowToBack);
    VELMO_BIND(GUI, FocusWindow, &GUI_FocusWindow);
    VELMO_BIND(GUI, UnfocusWindow, &GUI_UnfocusWindow);
    VELMO_BIND(GUI, Internal_BeginWindows, &GUI_Internal_BeginWindows);
    VELMO_BIND(GUI, Internal_EndWindows, &GUI_Internal_EndWindows);
    VELMO_BIND(GUILayoutUtility, Internal_GetWindowRect, &GUILayoutUtility_Internal_GetWindowRect);
    VELMO_BIND(GUILayoutUtility, INTERNAL_CALL_Internal_MoveWindow, &GUILayoutUtility_INTERNAL_CALL_Internal_MoveWindow);
    VELMO_BIND(GUIUtility, SetDidGUIWindowsEatLastEvent, &GUIUtility_SetDidGUIWindowsEatLastEvent);
    VELMO_BIND(GUIUtility, get_hasModalWindow, &GUIUtility_get_hasModalWindow);
    VELMO_BIND(UserAuthorizationDialog, Internal_Reply, &UserAuthorizationDialog_Internal_Reply);
    InstallGUIScriptingBridge();
}
