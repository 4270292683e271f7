#include "Runtime/IMGUI/GUIWindows.h"
#include <algorithm>

namespace IMGUI
{
GUIWindow::GUIWindow() : color(1, 1, 1, 1), backgroundColor(1, 1, 1, 1), contentColor(1, 1, 1, 1) {}

GUIWindow::~GUIWindow() { ReleaseHandles(); }

void GUIWindow::ReleaseHandles()
{
    GUIScriptingHooks& hooks = GetGUIScriptingHooks();
    for (GUIScriptHandle* handle : {&callback, &skin, &style})
    {
        hooks.ReleaseHandle(*handle);
        *handle = nullptr;
    }
    styleRecord = nullptr;
}

GUIWindowList::~GUIWindowList()
{
    for (GUIWindow* window : windows)
        delete window;
    delete modalWindow;
}

GUIWindow* GUIWindowList::FindWindow(SInt32 id) const
{
    for (GUIWindow* window : windows)
        if (window->id == id)
            return window;
    if (modalWindow != nullptr && modalWindow->id == id)
        return modalWindow;
    return nullptr;
}

void GUIWindowList::Sort()
{
    std::stable_sort(windows.begin(), windows.end(),
                     [](const GUIWindow* a, const GUIWindow* b) { return a->depth < b->depth; });
    for (size_t i = 0; i < windows.size(); ++i)
        windows[i]->depth = SInt32(i);
    needsSort = false;
}

Rectf DoWindow(GUIState&, SInt32, const Rectf& clientRect, GUIScriptHandle callback, const GUIContent&,
               GUIScriptHandle style, const GUIStyle*, GUIScriptHandle skin, bool, bool)
{
    GUIScriptingHooks& hooks = GetGUIScriptingHooks();
    hooks.ReleaseHandle(callback);
    hooks.ReleaseHandle(style);
    hooks.ReleaseHandle(skin);
    return clientRect;
}

void BeginWindows(GUIState&, bool, bool) {}
void EndWindows(GUIState&, bool) {}
void RepaintModalWindow(GUIState&) {}
void DragWindow(GUIState&, const Rectf&) {}
void FocusWindow(GUIState&, SInt32) {}
void BringWindowToFront(GUIState&, SInt32) {}
void BringWindowToBack(GUIState&, SInt32) {}
Rectf GetWindowRect(GUIState&, SInt32) { return Rectf(); }
bool MoveWindow(GUIState&, SInt32, const Rectf&) { return false; }
GUIWindow* GetFocusedWindow(GUIState&) { return nullptr; }
GUIWindow* FindWindowUnderMouse(GUIWindowList&, GUIState&) { return nullptr; }

void ReleaseWindowHandles(GUIWindowList& list)
{
    for (GUIWindow* window : list.windows)
        window->ReleaseHandles();
    if (list.modalWindow != nullptr)
        list.modalWindow->ReleaseHandles();
}

bool HasModalWindow(const GUIState&) { return false; }
void DeleteWindowList(GUIWindowList* list) { delete list; }
} // namespace IMGUI
