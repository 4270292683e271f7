// The window rows (ScriptApi/GUI/GUIWindowCalls.h) and the dialog's reply.
// Every row works on the process's GUI state; without one (no dispatcher)
// a window call answers its client rectangle and the others do nothing.
#include "Runtime/IMGUI/Bindings/GUIContentScripting.h"
#include "Runtime/IMGUI/Bindings/GUIScriptingBridge.h"
#include "Runtime/IMGUI/Bindings/IMGUIBindingGroups.h"
#include "Runtime/IMGUI/GUIManager.h"
#include "Runtime/IMGUI/GUIState.h"
#include "Runtime/IMGUI/GUIStyle.h"
#include "Runtime/IMGUI/Bindings/GUIRectConversion.h"
#include "Runtime/IMGUI/GUIWindows.h"
#include "Runtime/Mono/Bindings/BindingConventions.h"
#include "Runtime/Scene/UserAuthorizationManager.h"
#include "ScriptApi/GUI/GUIStyle.h"
#include "ScriptApi/GUI/GUIWindowCalls.h"

namespace
{

// The managed style's native record (null for null or a style without one).
const GUIStyle* WindowStyleRecord(managed::Object* style)
{
    // The cast gives null both for a null object and for an object of another class, so m_Ptr is
    // read only from a real GUIStyle handle. DeclareWindow passes this record next to the managed
    // style's own script handle.
    auto* handle = dynamic_cast<VelmoEngine::GUIStyle*>(style);
    return handle != nullptr ? static_cast<const GUIStyle*>(handle->m_Ptr) : nullptr;
}

// Both window rows end here and differ only in the last two flags. The rectangle is converted to
// the native form, goes through IMGUI::DoWindow, and the rectangle that call returns is converted
// back for the script.
VelmoEngine::Rect DeclareWindow(int32_t id, const VelmoEngine::Rect& clientRect, managed::Object* func,
                                managed::Object* title, managed::Object* style, managed::Object* skin, bool forceRect,
                                bool isModal)
{
    GUIState* state = GetGUIStatePtr();
    // This test comes before the title is converted and before any script handle is made, so
    // without a state no managed argument is touched and the window simply stays where the caller
    // put it.
    if (state == nullptr)
        return clientRect;
    const GUIContent& content = ManagedGUIContentToTempNative(title);
    // The window holds its managed objects until the end of the next window pass.
    return ToRect(IMGUI::DoWindow(*state, id, ToRectf(clientRect), MakeGUIScriptHandle(func), content,
                                  MakeGUIScriptHandle(style), WindowStyleRecord(style), MakeGUIScriptHandle(skin),
                                  forceRect, isModal));
}

// The result goes back through value instead of a return value. Both clientRect and value must
// point to a rectangle, since they are dereferenced even when there is no GUI state.
void GUI_INTERNAL_CALL_DoWindow(int32_t id, const VelmoEngine::Rect* clientRect, managed::Object* func,
                                managed::Object* title, managed::Object* style, managed::Object* skin,
                                bool forceRectOnLayout, VelmoEngine::Rect* value)
{
    *value = DeclareWindow(id, *clientRect, func, title, style, skin, forceRectOnLayout, false);
}

// A modal window has no forceRect argument of its own: the first true forces the given rectangle,
// the second makes the window modal.
void GUI_INTERNAL_CALL_DoModalWindow(int32_t id, const VelmoEngine::Rect* clientRect, managed::Object* func,
                                     managed::Object* content, managed::Object* style, managed::Object* skin,
                                     VelmoEngine::Rect* value)
{
    *value = DeclareWindow(id, *clientRect, func, content, style, skin, true, true);
}

void GUI_INTERNAL_CALL_DragWindow(const VelmoEngine::Rect* position)
{
    // The rectangle is read only once a state has been found, so a call without one never
    // dereferences position.
    if (GUIState* state = GetGUIStatePtr())
        IMGUI::DragWindow(*state, ToRectf(*position));
}

void GUI_BringWindowToFront(int32_t windowID)
{
    if (GUIState* state = GetGUIStatePtr())
        IMGUI::BringWindowToFront(*state, windowID);
}

void GUI_BringWindowToBack(int32_t windowID)
{
    if (GUIState* state = GetGUIStatePtr())
        IMGUI::BringWindowToBack(*state, windowID);
}

void GUI_FocusWindow(int32_t windowID)
{
    if (GUIState* state = GetGUIStatePtr())
        IMGUI::FocusWindow(*state, windowID);
}

void GUI_UnfocusWindow()
{
    // Unfocusing takes the same path as GUI_FocusWindow, with -1 in place of a window ID.
    if (GUIState* state = GetGUIStatePtr())
        IMGUI::FocusWindow(*state, -1);
}

void GUI_Internal_BeginWindows()
{
    // The state is looked up here and again in GUI_Internal_EndWindows, so these bindings keep
    // nothing of their own between the two calls.
    if (GUIState* state = GetGUIStatePtr())
        IMGUI::BeginWindows(*state, false, true);
}

void GUI_Internal_EndWindows()
{
    if (GUIState* state = GetGUIStatePtr())
        IMGUI::EndWindows(*state, true);
}

void GUILayoutUtility_Internal_GetWindowRect(int32_t windowID, VelmoEngine::Rect* value)
{
    // Unlike the other rows on this state, this one has an output to fill. It writes a zero
    // rectangle when there is no state, so the caller never reads back what value held before the
    // call.
    GUIState* state = GetGUIStatePtr();
    *value = state != nullptr ? ToRect(IMGUI::GetWindowRect(*state, windowID)) : VelmoEngine::Rect(0, 0, 0, 0);
}

void GUILayoutUtility_INTERNAL_CALL_Internal_MoveWindow(int32_t windowID, const VelmoEngine::Rect* r)
{
    if (GUIState* state = GetGUIStatePtr())
        IMGUI::MoveWindow(*state, windowID, ToRectf(*r));
}

void GUIUtility_SetDidGUIWindowsEatLastEvent(bool value)
{
    // This flag belongs to the event dispatcher and not to the GUI state, hence the different
    // lookup. Without a dispatcher the value is dropped.
    if (GUIEventDispatcher* dispatcher = GetGUIEventDispatcherPtr())
        dispatcher->SetWindowsAteLastEvent(value);
}

bool GUIUtility_get_hasModalWindow()
{
    GUIState* state = GetGUIStatePtr();
    // The null test must stay on the left: the short circuit keeps HasModalWindow from
    // dereferencing a missing state, and the answer is then false.
    return state != nullptr && IMGUI::HasModalWindow(*state);
}

void UserAuthorizationDialog_Internal_Reply(bool granted)
{
    // The reply goes to the authorization manager and needs no GUI state, so it is delivered even
    // when no dispatcher exists.
    GetUserAuthorizationManager().ReplyToUserAuthorizationRequest(granted, false);
}
} // namespace

void RegisterGUIWindowBindings()
{
    // Each line ties a managed class and method name to its function. The functions sit in an
    // unnamed namespace, so a row that is not listed here cannot be reached from outside.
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
    VELMO_BIND(GUILayoutUtility, INTERNAL_CALL_Internal_MoveWindow,
               &GUILayoutUtility_INTERNAL_CALL_Internal_MoveWindow);
    VELMO_BIND(GUIUtility, SetDidGUIWindowsEatLastEvent, &GUIUtility_SetDidGUIWindowsEatLastEvent);
    VELMO_BIND(GUIUtility, get_hasModalWindow, &GUIUtility_get_hasModalWindow);
    VELMO_BIND(UserAuthorizationDialog, Internal_Reply, &UserAuthorizationDialog_Internal_Reply);
    InstallGUIScriptingBridge();
}
