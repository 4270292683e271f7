/*
 * Keeps the list of script windows in a GUIState and decides which window callback runs for an
 * event. DoWindow only records a declaration; BeginWindows sends an input event to a single
 * window, and EndWindows runs the ordinary windows for repaint and layout, while
 * RepaintModalWindow draws the modal one. In a layout event BeginWindows clears the used flags,
 * DoWindow sets them and EndWindows deletes the windows left unmarked, so the three have to run in
 * that order. Callbacks may declare windows or end them all, which is why code that follows one
 * looks up state.windows again. The script handles belong to the windows and are released once a
 * pass no longer needs them.
 */
#include "Runtime/IMGUI/GUIWindows.h"
#include <algorithm>
#include "Runtime/Core/Log/Log.h"
#include "Runtime/IMGUI/GUIClip.h"
#include "Runtime/IMGUI/GUIState.h"
#include "Runtime/IMGUI/GUIStyle.h"
#include "Runtime/IMGUI/IMGUIUtils.h"

namespace IMGUI
{
GUIWindow::GUIWindow()
    : objectGUIState(new ObjectGUIState()), color(1, 1, 1, 1), backgroundColor(1, 1, 1, 1), contentColor(1, 1, 1, 1)
{
}

GUIWindow::~GUIWindow()
{
    ReleaseHandles();
    delete objectGUIState;
}

// Each handle is nulled after its release, so a second call cannot release it twice. The hook does
// get null for empty handles, for instance on a window's first declaration. The style record is
// dropped along with the style handle it was declared with.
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

// The list owns its windows. The modal window is never in the vector as well, so nothing is
// deleted twice.
GUIWindowList::~GUIWindowList()
{
    for (GUIWindow* window : windows)
        delete window;
    delete modalWindow;
}

// Ordinary windows are searched before the modal one, and an unknown id gives null.
GUIWindow* GUIWindowList::FindWindow(SInt32 id) const
{
    for (GUIWindow* window : windows)
        if (window->id == id)
            return window;
    if (modalWindow != nullptr && modalWindow->id == id)
        return modalWindow;
    return nullptr;
}

// Compares addresses without reading through the pointer, so it can be asked about a window that
// may already be deleted.
bool GUIWindowList::Holds(const GUIWindow* window) const
{
    return window != nullptr &&
           (window == modalWindow || std::find(windows.begin(), windows.end(), window) != windows.end());
}

// Index 0 is the frontmost window. Depths are renumbered from 0, which lets other code use -1 for
// "before all others"; windows of equal depth keep their order.
void GUIWindowList::Sort()
{
    std::stable_sort(windows.begin(), windows.end(),
                     [](const GUIWindow* a, const GUIWindow* b) { return a->depth < b->depth; });
    for (size_t i = 0; i < windows.size(); ++i)
        windows[i]->depth = SInt32(i);
    needsSort = false;
}

namespace
{
// Captured when a drag starts: mouse minus window origin (screen space) and the window's size.
Vector2f s_DragOffset;
Vector2f s_DragSize;

enum
{
    kRepaint = 7,
    kLayout = 8,
    kScrollWheel = 6,
    kDragUpdated = 9,
    kDragPerform = 10,
    kDragExited = 15,
};

// What a window pass saves and puts back.
struct SavedGUIState
{
    explicit SavedGUIState(const GUIState& state)
        : matrix(state.clip->GetMatrix()), color(state.color), backgroundColor(state.backgroundColor),
          contentColor(state.contentColor), enabled(state.enabled)
    {
    }
    void Restore(GUIState& state) const
    {
        state.clip->SetMatrix(*state.event, matrix);
        state.color = color;
        state.backgroundColor = backgroundColor;
        state.contentColor = contentColor;
        state.enabled = enabled;
    }

    Matrix4x4f matrix;
    ColorRGBAf color;
    ColorRGBAf backgroundColor;
    ColorRGBAf contentColor;
    SInt32 enabled;
};

bool Inside(const Rectf& rect, const Vector2f& point) { return rect.Contains(point.x, point.y); }

// The matrix is the clip's at declaration, so its inverse takes the mouse back to the space of the
// window's rectangle. With a scale of 2, the point (200, 100) becomes (100, 50). A matrix that
// cannot be inverted leaves the point as it is.
Vector2f ToWindowSpace(const GUIWindow& window, const Vector2f& point)
{
    Matrix4x4f inverse;
    if (!InvertMatrix4x4Full(window.matrix, inverse))
        return point;
    return GUIClipTransformPoint(inverse, point);
}

bool MouseInsideWindow(const GUIWindow& window, const InputEvent& event)
{
    return Inside(window.rect, ToWindowSpace(window, event.mousePosition));
}

// Runs one window: applies the look recorded by DoWindow, draws the background, then calls the
// script inside a clip and a GUI pass of the window's own. Matrix, colours and enabled state are
// left changed on return; BeginWindows and EndWindows keep a SavedGUIState to put them back.
void CallWindow(GUIState& state, GUIWindowList& list, GUIWindow& window)
{
    InputEvent& event = *state.event;
    state.color = window.color;
    state.backgroundColor = window.backgroundColor;
    state.contentColor = window.contentColor;
    state.enabled = window.enabled ? 1 : 0;
    state.clip->SetMatrix(event, window.matrix);
    // DragWindow finds its window through this pointer, so it is set just for the time of the
    // callback.
    list.currentWindow = &window;

    const bool repaint = event.type == kRepaint;
    const bool mouseInside = Inside(window.rect, event.mousePosition);
    if (repaint && mouseInside)
        state.mouseUsed = 1;
    const bool focused = list.focusedWindowId == window.id;
    const SInt32 previousFocusShown = state.keyboardFocusShown;
    // The background shows focus only if the window is focused and focus was being shown already.
    // The callback below gets the window's focus alone, and the earlier value comes back at the
    // end.
    state.keyboardFocusShown = (focused && previousFocusShown) ? 1 : 0;
    if (repaint && window.styleRecord != nullptr)
        window.styleRecord->Draw(state, window.rect, window.title, mouseInside, false, focused, false);

    // The background is drawn before this push because its rectangle is in the outer space; the
    // window's content is clipped to that rectangle.
    state.clip->Push(event, window.rect, Vector2f(0, 0), Vector2f(0, 0), false);
    ObjectGUIState* previousObject = state.objectGUIState;
    const SInt32 previousDepth = state.depth;
    // A GUI pass of the window's own: its control IDs start again from its list's
    // start, and the managed GUI sees a pass open. The declaration's look stays.
    state.BeginGUI(window.objectGUIState);
    state.color = window.color;
    state.backgroundColor = window.backgroundColor;
    state.contentColor = window.contentColor;
    state.enabled = window.enabled ? 1 : 0;
    state.keyboardFocusShown = focused ? 1 : 0;
    // The window is not read after this call, as the callback may have deleted it.
    GetGUIScriptingHooks().CallWindowDelegate(window.callback, window.id, window.skin, window.forceRect ? 1 : 0,
                                              window.rect.width, window.rect.height, window.style);

    state.EndGUI();
    state.objectGUIState = previousObject;
    state.depth = previousDepth;
    state.clip->Pop(event);
    // The callback may have ended the windows itself: the list is looked up again.
    if (state.windows != nullptr)
        state.windows->currentWindow = nullptr;
    state.keyboardFocusShown = previousFocusShown;
}

// Calls the window unless an earlier callback destroyed it.
void CallIfListed(GUIState& state, GUIWindow* window)
{
    GUIWindowList* list = state.windows;
    if (list != nullptr && list->Holds(window))
        CallWindow(state, *list, *window);
}

GUIWindow* ModalOrNull(const GUIWindowList& list, bool ignoreModal) { return ignoreModal ? nullptr : list.modalWindow; }
} // namespace

// Takes over the three handles on every path: the window keeps them or they are released here. The
// returned rectangle is the one the script should use next, which differs from clientRect after a
// move. A modal window declared again with isModal false stays modal.
Rectf DoWindow(GUIState& state, SInt32 id, const Rectf& clientRect, GUIScriptHandle callback, const GUIContent& title,
               GUIScriptHandle style, const GUIStyle* styleRecord, GUIScriptHandle skin, bool forceRect, bool isModal)
{
    if (state.windows == nullptr)
        state.windows = new GUIWindowList();
    GUIWindowList& list = *state.windows;
    GUIWindow* window = list.FindWindow(id);
    if (window == nullptr)
    {
        // Only a new window is refused here. No window will hold its handles, so they are released
        // before returning.
        if (isModal && list.modalWindow != nullptr)
        {
            ErrorString("You cannot show two modal windows at once");
            GUIScriptingHooks& hooks = GetGUIScriptingHooks();
            hooks.ReleaseHandle(callback);
            hooks.ReleaseHandle(style);
            hooks.ReleaseHandle(skin);
            return clientRect;
        }
        window = new GUIWindow();
        window->id = id;
        if (isModal)
            list.modalWindow = window;
        else
        {
            list.windows.push_back(window);
            list.needsSort = true;
        }
    }
    else if (isModal && list.modalWindow != window)
    {
        if (list.modalWindow == nullptr)
        {
            // Taken out of the vector before it becomes the modal window, so that it has a single
            // owner.
            list.windows.erase(std::find(list.windows.begin(), list.windows.end(), window));
            list.modalWindow = window;
            list.needsSort = true;
        }
        else
            ErrorString("Attempting to show modal windows at once; the newer windows will not be modal");
    }

    // A move wins over the script's rectangle for one declaration. After a drag from x 10 to x 30
    // the script still passes 10 but gets 30 back; the next declaration takes clientRect again.
    if (window->moved)
        window->moved = false;
    else
        window->rect = clientRect;
    window->title = title;
    // Has to come before the new values are stored, since it clears all the handles and the style
    // record.
    window->ReleaseHandles();
    window->callback = callback;
    window->style = style;
    window->styleRecord = styleRecord;
    window->skin = skin;
    window->used = true;
    window->enabled = state.enabled != 0;
    window->color = state.color;
    window->backgroundColor = state.backgroundColor;
    window->contentColor = state.contentColor;
    // The callback runs later, when the clip may have another matrix, so the current one is
    // recorded with the window.
    window->matrix = state.clip->GetMatrix();
    window->forceRect = forceRect;
    return window->rect;
}

// Gives the event to at most one window. On layout it only clears the used flags and on repaint it
// only decides about hovering.
void BeginWindows(GUIState& state, bool pushClip, bool ignoreModal)
{
    if (state.windows == nullptr)
        return;
    InputEvent& event = *state.event;
    const SavedGUIState saved(state);
    if (pushClip)
        state.clip->BeginOnGUI(event);
    GUIWindowList& list = *state.windows;
    // Must precede the hit tests, which take the first window in list order as the front one.
    if (list.needsSort)
        list.Sort();

    GUIWindow* modal = ModalOrNull(list, ignoreModal);
    const SInt32 hotControl = state.eternal->hotControl;
    GUIWindow* target = nullptr;
    switch (event.type)
    {
        // A click focuses the window it hits, or none. An open modal window takes the click even
        // outside its rectangle, unless ignoreModal is set.
        case InputEvent::kMouseDown:
            list.focusedWindowId = -1;
            target = modal != nullptr ? modal : FindWindowUnderMouse(list, state);
            if (target != nullptr)
            {
                // Sorted depths start at 0, so -1 moves the window to the front. With A 0, B 1, C
                // 2, a click on C gives C 0, A 1, B 2.
                target->depth = -1;
                list.focusedWindowId = target->id;
                list.Sort();
            }
            break;
        case InputEvent::kMouseUp:
        case InputEvent::kMouseMove:
        case InputEvent::kMouseDrag:
            // While a control is hot, the mouse stays with the focused window even when the
            // pointer leaves it, so a fast drag is not lost.
            if (modal != nullptr)
                target = modal;
            else if (hotControl != 0)
                target = GetFocusedWindow(state);
            else
                target = FindWindowUnderMouse(list, state);
            break;
        case kScrollWheel:
        case kDragUpdated:
        case kDragPerform:
        case kDragExited:
            target = modal != nullptr ? modal : FindWindowUnderMouse(list, state);
            break;
        // Windows are not drawn here. Controls outside them may react to the mouse only when it is
        // over no window and no modal window blocks them.
        case kRepaint:
            // The clip begun above stays open and the state is not restored:
            // the repaint's next BeginOnGUI starts afresh.
            state.eternal->allowHover =
                (ignoreModal || list.modalWindow == nullptr) && FindWindowUnderMouse(list, state) == nullptr;
            return;
        case kLayout:
            for (GUIWindow* window : list.windows)
                window->used = false;
            if (!ignoreModal && list.modalWindow != nullptr)
                list.modalWindow->used = false;
            break;
        default:
            // Other events, such as keys, go to the modal window or else the focused one.
            target = modal != nullptr ? modal : GetFocusedWindow(state);
            break;
    }

    // A window whose handles were released and that has not been declared since has no callback
    // and is passed over.
    if (target != nullptr && target->callback != nullptr)
        CallIfListed(state, target);
    // Once the modal window has had its turn, mouse events are given another type so that the GUI
    // behind does not react to them. Move, drag and release stay as they are while a control is
    // hot, so that it can finish.
    if (!ignoreModal && state.windows != nullptr && state.windows->modalWindow != nullptr)
    {
        const int type = event.type;
        const bool pointer = type == InputEvent::kMouseUp || type == InputEvent::kMouseMove || type == InputEvent::kMouseDrag;
        if (type == InputEvent::kMouseDown || type == kScrollWheel || (pointer && state.eternal->hotControl == 0))
            event.type = InputEvent::kNewEventType;
    }
    saved.Restore(state);
    if (pushClip)
        state.clip->EndOnGUI(event);
}

void EndWindows(GUIState& state, bool ignoreModal)
{
    if (state.windows == nullptr)
        return;
    InputEvent& event = *state.event;
    const SavedGUIState saved(state);
    GUIWindowList& list = *state.windows;
    if (event.type == kRepaint)
    {
        GUIWindow* hover = list.modalWindow != nullptr ? list.modalWindow : FindWindowUnderMouse(list, state);
        // A snapshot: callbacks may declare windows.
        const std::vector<GUIWindow*> snapshot(list.windows.rbegin(), list.windows.rend());
        // The snapshot runs from the last window to the first, so the front one is drawn last and
        // lies on top. The modal window is not in it.
        for (GUIWindow* window : snapshot)
        {
            state.eternal->allowHover = window == hover && state.windows->modalWindow == nullptr;
            CallIfListed(state, window);
        }
        if (state.windows == nullptr)
            return;
        state.eternal->allowHover = ignoreModal || state.windows->modalWindow == nullptr;
    }
    else if (event.type == kLayout)
    {
        // Going backwards, an erase shifts only entries already visited. For three windows i is 2,
        // 1, 0.
        for (size_t i = list.windows.size(); i-- > 0;)
        {
            GUIWindow* window = list.windows[i];
            if (window->used)
                continue;
            list.windows.erase(list.windows.begin() + i);
            delete window;
            list.needsSort = true;
        }
        // Without this a later window with the same id would start out focused.
        if (list.focusedWindowId != -1 && list.FindWindow(list.focusedWindowId) == nullptr)
            list.focusedWindowId = -1;
        // BeginWindows clears the modal window's flag under the same ignoreModal condition, so
        // both calls need the same value. Its focus is handled here because the search above still
        // finds it.
        if (!ignoreModal && list.modalWindow != nullptr && !list.modalWindow->used)
        {
            if (list.focusedWindowId == list.modalWindow->id)
                list.focusedWindowId = -1;
            delete list.modalWindow;
            list.modalWindow = nullptr;
        }
        if (list.needsSort)
            list.Sort();
        if (!ignoreModal && list.modalWindow != nullptr)
            CallIfListed(state, list.modalWindow);
        const std::vector<GUIWindow*> snapshot(list.windows);
        for (GUIWindow* window : snapshot)
            CallIfListed(state, window);
    }
    if (state.windows == nullptr)
        return;
    saved.Restore(state);
    // After a layout the handles stay, since the next event's BeginWindows calls windows before
    // they are declared again. They also stay while a modal window waits for RepaintModalWindow,
    // which needs its callback.
    if (event.type != kLayout && (ignoreModal || state.windows->modalWindow == nullptr))
        ReleaseWindowHandles(*state.windows);
}

// Comes after EndWindows, so the modal window is drawn over the ordinary ones, and then releases
// the handles that EndWindows kept for it.
void RepaintModalWindow(GUIState& state)
{
    GUIWindowList* list = state.windows;
    if (list == nullptr)
        return;
    if (state.event->type == kRepaint)
    {
        state.eternal->allowHover = true;
        if (list->modalWindow != nullptr)
            CallIfListed(state, list->modalWindow);
        else
            ReleaseWindowHandles(*list);
    }
    if (state.event->type != kLayout && state.windows != nullptr)
        ReleaseWindowHandles(*state.windows);
}

// Called from inside a window's callback, with dragRect in the window's own coordinates. The hot
// control ties the events of one drag together: mouse down takes it, drag and mouse up act only
// for its holder.
void DragWindow(GUIState& state, const Rectf& dragRect)
{
    GUIWindowList* list = state.windows;
    GUIWindow* window = list != nullptr ? list->currentWindow : nullptr;
    if (window == nullptr)
    {
        ErrorString("Dragwindow can only be called within a window callback");
        return;
    }
    InputEvent& event = *state.event;
    // The ID is requested for every event type, before the switch, so that the controls after it
    // keep the same IDs from event to event.
    const SInt32 id = state.GetControlID(0, kFocusPassive);
    EternalGUIState& eternal = *state.eternal;
    switch (GetEventTypeForControl(state, event, id))
    {
        case InputEvent::kMouseDown:
            if (Inside(dragRect, event.mousePosition))
            {
                eternal.hotControl = id;
                event.Use();
                const Vector3f origin = window->matrix.MultiplyPoint3(Vector3f(window->rect.x, window->rect.y, 0));
                // Measured in screen space, because the window's own coordinates move with it.
                // With an identity matrix, a window at (100, 50) grabbed at (110, 60) has offset
                // (10, 10); with the mouse at (150, 60) its origin becomes (140, 50).
                s_DragOffset = state.clip->GetAbsoluteMousePosition() - Vector2f(origin.x, origin.y);
                s_DragSize = Vector2f(window->rect.width, window->rect.height);
            }
            break;
        case InputEvent::kMouseDrag:
            if (eternal.hotControl == id)
            {
                Matrix4x4f inverse;
                InvertMatrix4x4Full(window->matrix, inverse);
                const Vector2f screen = state.clip->GetAbsoluteMousePosition() - s_DragOffset;
                const Vector3f origin = inverse.MultiplyPoint3(Vector3f(screen.x, screen.y, 0));
                window->rect = Rectf(origin.x, origin.y, s_DragSize.x, s_DragSize.y);
                // Makes the next DoWindow keep this rectangle instead of the one the script
                // passes.
                window->moved = true;
                event.Use();
            }
            break;
        case InputEvent::kMouseUp:
            if (eternal.hotControl == id)
            {
                eternal.hotControl = 0;
                event.Use();
            }
            break;
        default:
            break;
    }
}

// While a modal window is open, only its own id is accepted. The id is not checked against the
// list; GetFocusedWindow gives null for one it does not find.
void FocusWindow(GUIState& state, SInt32 id)
{
    GUIWindowList* list = state.windows;
    if (list == nullptr)
        return;
    if (list->modalWindow == nullptr || list->modalWindow->id == id)
        list->focusedWindowId = id;
}

namespace
{
// Puts a window of the list (not the modal one) before or behind all others; sorted at the next pass.
void MoveWindowToEdge(GUIState& state, SInt32 id, bool front)
{
    GUIWindowList* list = state.windows;
    if (list == nullptr)
        return;
    auto found = std::find_if(list->windows.begin(), list->windows.end(), [id](GUIWindow* w) { return w->id == id; });
    if (found == list->windows.end())
        return;
    // For depths 0, 1, 2, front gives -1 and back gives 3. Sort later turns these into whole
    // positions from 0 again.
    SInt32 edge = 0;
    for (GUIWindow* window : list->windows)
        edge = front ? std::min(edge, window->depth) : std::max(edge, window->depth);
    (*found)->depth = front ? edge - 1 : edge + 1;
    list->needsSort = true;
}
} // namespace

void BringWindowToFront(GUIState& state, SInt32 id) { MoveWindowToEdge(state, id, true); }
void BringWindowToBack(GUIState& state, SInt32 id) { MoveWindowToEdge(state, id, false); }

Rectf GetWindowRect(GUIState& state, SInt32 id)
{
    GUIWindow* window = state.windows != nullptr ? state.windows->FindWindow(id) : nullptr;
    return window != nullptr ? window->rect : Rectf();
}

// True only if the rectangle really changed. The moved flag carries the new one through the next
// DoWindow.
bool MoveWindow(GUIState& state, SInt32 id, const Rectf& rect)
{
    GUIWindow* window = state.windows != nullptr ? state.windows->FindWindow(id) : nullptr;
    if (window == nullptr || window->rect == rect)
        return false;
    window->rect = rect;
    window->moved = true;
    return true;
}

GUIWindow* GetFocusedWindow(GUIState& state)
{
    GUIWindowList* list = state.windows;
    return list != nullptr ? list->FindWindow(list->focusedWindowId) : nullptr;
}

// The first hit in list order is the front window, so the list must be sorted. With the mouse
// outside the modal window this can still return an ordinary one, so callers check for a modal
// window themselves.
GUIWindow* FindWindowUnderMouse(GUIWindowList& list, GUIState& state)
{
    const InputEvent& event = *state.event;
    if (list.modalWindow != nullptr && Inside(list.modalWindow->rect, event.mousePosition))
        return list.modalWindow;
    for (GUIWindow* window : list.windows)
        if (MouseInsideWindow(*window, event))
            return window;
    return nullptr;
}

// The windows stay listed with their rectangles, but have no callback until DoWindow declares them
// again.
void ReleaseWindowHandles(GUIWindowList& list)
{
    for (GUIWindow* window : list.windows)
        window->ReleaseHandles();
    if (list.modalWindow != nullptr)
        list.modalWindow->ReleaseHandles();
}

bool HasModalWindow(const GUIState& state) { return state.windows != nullptr && state.windows->modalWindow != nullptr; }

// A null list is fine. A GUIState that pointed to the list still does, so the caller has to clear
// that pointer.
void DeleteWindowList(GUIWindowList* list) { delete list; }

// Clears just the recorded offset and size; the hot control is left alone.
void ResetWindowDrag()
{
    s_DragOffset = Vector2f(0, 0);
    s_DragSize = Vector2f(0, 0);
}
} // namespace IMGUI
