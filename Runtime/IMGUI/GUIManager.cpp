/*
 * Runs GUI passes over the registered behaviours. Each pass goes through DoGUIEvent: the keyboard
 * state moves into the global GUI state, behaviours without layout run at once, the others get a
 * layout call that fixes their depth, and the depth-sorted clients then receive the input event or
 * the repaint. RunInputEvent goes from the lowest depth up and stops at the first client that uses
 * the event, while RunRepaint draws them all, highest first. Tab handling follows, then the
 * keyboard state is taken back. InitGUIEventDispatcher must come before any use of
 * GetGUIEventDispatcher, which needs a live dispatcher.
 */
#include "Runtime/IMGUI/GUIManager.h"
#include <algorithm>
#include <new>
#include "Runtime/Core/BaseClasses/Object.h"
#include "Runtime/IMGUI/GUIClip.h"
#include "Runtime/IMGUI/GUIScriptingHooks.h"
#include "Runtime/IMGUI/GUIState.h"
#include "Runtime/IMGUI/GUIWindows.h"
#include "Runtime/IMGUI/IMGUIUtils.h"
#include "Runtime/Scene/Behaviour.h"
#include "Runtime/Scene/InputManager.h"
#include "Runtime/Scene/TimeManager.h"
#include "Runtime/Scene/UserAuthorizationManager.h"

namespace
{
enum
{
    kKeyDown = 4,
    kRepaint = 7,
    kLayout = 8,
    kTabKey = 9,
    kBackTabKey = 25,
    kShiftModifier = 1,
};

GUIEventDispatcher* s_Dispatcher = nullptr;
double (*s_RealtimeSource)() = nullptr;
Behaviour* (*s_DialogSource)() = nullptr;

double RealtimeSinceStartup()
{
    if (s_RealtimeSource != nullptr)
        return s_RealtimeSource();
    TimeManager* time = GetTimeManagerPtr();
    return time != nullptr ? time->GetRealtimeSinceStartup() : 0.0;
}

Behaviour* GetDialogBehaviour()
{
    if (s_DialogSource != nullptr)
        return s_DialogSource();
    return dynamic_cast<Behaviour*>(GetUserAuthorizationManager().GetDialogComponent());
}

bool BehaviourDoGUI(void* object, int layoutMode, int skinMode)
{
    // The pointer arrives as void* from Object::IDToPointer, so this cast relies on Object and
    // Behaviour sharing one address.
    return GetGUIScriptingHooks().DoGUI(*static_cast<Behaviour*>(object), layoutMode, skinMode);
}

ObjectGUIState* BehaviourObjectGUIState(void* object)
{
    return GetGUIScriptingHooks().GetObjectGUIState(*static_cast<Behaviour*>(object));
}

// Client nodes: fixed-size blocks carved from 32 KB chunks, kept for the process and reused.
class ClientNodePool
{
public:
    GUIClientNode* Allocate()
    {
        if (m_Free == nullptr)
            Grow();
        FreeBlock* block = m_Free;
        m_Free = block->next;
        return new (block) GUIClientNode();
    }
    void Free(GUIClientNode* node)
    {
        // Destroyed before the link is written, since the link occupies the node's own bytes.
        node->~GUIClientNode();
        FreeBlock* block = reinterpret_cast<FreeBlock*>(node);
        block->next = m_Free;
        m_Free = block;
    }

private:
    // A block is either a node or, while free, the link to the next free one, so the free list
    // takes no extra memory.
    union FreeBlock
    {
        FreeBlock* next;
        alignas(GUIClientNode) unsigned char node[sizeof(GUIClientNode)];
    };
    static constexpr size_t kChunkSize = 32 * 1024;

    void Grow()
    {
        FreeBlock* chunk = static_cast<FreeBlock*>(::operator new(kChunkSize));
        const size_t count = kChunkSize / sizeof(FreeBlock);
        for (size_t i = 0; i < count; ++i)
        {
            chunk[i].next = m_Free;
            m_Free = &chunk[i];
        }
    }

    FreeBlock* m_Free = nullptr;
};

ClientNodePool& GetClientNodePool()
{
    static ClientNodePool* pool = new ClientNodePool(); // outlives every dispatcher
    return *pool;
}

void BeginClip(GUIState& state) { state.clip->BeginOnGUI(*state.event); }
void EndClip(GUIState& state) { state.clip->EndOnGUI(*state.event); }
} // namespace

void* GUIClient::Resolve() const
{
    // A nonzero ID takes precedence; object is read only for clients without one.
    if (instanceID != 0)
        return Object::IDToPointer(instanceID);
    return object;
}

GUIClient MakeBehaviourGUIClient(Behaviour& behaviour)
{
    GUIClient client;
    client.instanceID = behaviour.GetInstanceID();
    client.doGUI = &BehaviourDoGUI;
    client.getObjectGUIState = &BehaviourObjectGUIState;
    return client;
}

void GUIKeyboardState::MoveInto(GUIState& state)
{
    state.keyboardControl = keyboardControl;
    state.keyboardFocusShown = keyboardFocusShown;
    // What a script made outside a dispatch has no owner to go back to.
    if (state.windows != windows)
        IMGUI::DeleteWindowList(state.windows);
    if (state.namedControls != namedControls)
        delete state.namedControls;
    state.windows = windows;
    state.namedControls = namedControls;
    // Nulled so that the state is the sole owner and Destroy cannot free the lists a second time.
    // Another MoveInto before TakeFrom would delete the state's lists, so the two calls must
    // alternate.
    windows = nullptr;
    namedControls = nullptr;
}

void GUIKeyboardState::TakeFrom(GUIState& state)
{
    keyboardControl = state.keyboardControl;
    keyboardFocusShown = state.keyboardFocusShown;
    // Overwrites without freeing, so both pointers must be null here, as MoveInto leaves them.
    windows = state.windows;
    namedControls = state.namedControls;
    state.windows = nullptr;
    state.namedControls = nullptr;
}

void GUIKeyboardState::Destroy()
{
    IMGUI::DeleteWindowList(windows);
    delete namedControls;
    windows = nullptr;
    namedControls = nullptr;
}

GUIEventDispatcher::GUIEventDispatcher() = default;

GUIEventDispatcher::~GUIEventDispatcher()
{
    ClearClients();
    m_KeyboardState.Destroy();
    m_GUIBehaviours.Clear(); // the behaviours' nodes see themselves in no list
}

void GUIEventDispatcher::AddGUIBehaviour(BehaviourListNode& node)
{
    node.RemoveFromList();
    m_GUIBehaviours.PushBack(node);
}

int GUIEventDispatcher::GetGUIBehaviourCount() const { return int(m_GUIBehaviours.Count()); }

void GUIEventDispatcher::Repaint()
{
    if (InputManager* input = GetInputManagerPtr())
        input->SetTextFieldInput(false);
    // A copy, so the stored event keeps its own type.
    InputEvent repaint = m_LastEvent;
    repaint.type = kRepaint;
    DoGUIEvent(repaint, false);
}

void GUIEventDispatcher::DispatchQueuedEvents()
{
    InputEventQueue& queue = GetInputEventQueue();
    // Read before mouse moves are skipped, so a trailing move still supplies the event that
    // Repaint starts from. An empty queue leaves the former one in place.
    if (queue.GetEventCount() != 0)
        m_LastEvent = queue.GetEvent(queue.GetEventCount() - 1);
    // By index: a GUI method may post while it handles an event.
    for (size_t i = 0; i < queue.GetEventCount(); ++i)
    {
        InputEvent event = queue.GetEvent(i);
        if (event.type == InputEvent::kMouseMove)
            continue;
        RecordInputTime(event);
        DoGUIEvent(event, true);
    }
}

bool GUIEventDispatcher::CollectClients(std::vector<GUIClient>& layoutClients)
{
    GUIScriptingHooks& hooks = GetGUIScriptingHooks();
    bool eventUsed = false;
    // Every node is moved aside and linked back just before its behaviour is
    // looked at, so that behaviours may leave or join during the walk.
    BehaviourList aside;
    // Emptying the member list first means a behaviour that joins during the walk lands there, not
    // in aside, and waits for the next pass.
    aside.SpliceBack(m_GUIBehaviours);
    while (BehaviourList::Node* node = aside.Front())
    {
        m_GUIBehaviours.PushBack(*node);
        Behaviour& behaviour = *node->GetOwner();
        // Layout behaviours are collected even after the event is used, since DoGUIEvent still
        // gives them their layout call.
        if (hooks.UsesGUILayout(behaviour))
            layoutClients.push_back(MakeBehaviourGUIClient(behaviour));
        else if (!eventUsed)
            eventUsed = hooks.DoGUI(behaviour, 0, 0);
    }
    return eventUsed;
}

void GUIEventDispatcher::RunInputEvent(GUIState& state, bool hasModal, bool& eventUsed)
{
    // The caller makes sure there is at least one client; with none, count - 1 would wrap around.
    const size_t count = m_ClientsByDepth.size();
    // The windows take the event around one client: the first with a modal
    // window, else the first of positive depth, else the last.
    size_t windowsAt = count - 1;
    // Depths -1, 0, 2, 5 give index 2; depths -1, 0 keep the last, index 1; a modal window gives
    // 0.
    if (hasModal)
        windowsAt = 0;
    else
        for (size_t i = 0; i < count; ++i)
            if (m_ClientsByDepth[i]->depth > 0)
            {
                windowsAt = i;
                break;
            }
    for (size_t i = 0; i < count; ++i)
    {
        const GUIClient& client = m_ClientsByDepth[i]->client;
        if (i == windowsAt)
            IMGUI::BeginWindows(state, true, !hasModal);
        void* object = client.Resolve();
        const bool used = object != nullptr && client.doGUI(object, 1, 0);
        if (i == windowsAt)
            IMGUI::EndWindows(state, !hasModal);
        eventUsed = used;
        if (used)
            break;
    }
}

void GUIEventDispatcher::RunRepaint(GUIState& state, bool hasModal)
{
    // A repaint starts with no mouse use, so what GetUsed reports after it comes from this pass
    // alone.
    state.mouseUsed = 0;
    m_Used = false;
    IMGUI::BeginWindows(state, true, !hasModal);
    bool windowsDrawn = false;
    // Highest depth first; the windows go right after the last client of positive depth.
    for (size_t i = m_ClientsByDepth.size(); i-- > 0;)
    {
        const GUIClient& client = m_ClientsByDepth[i]->client;
        if (void* object = client.Resolve())
            client.doGUI(object, 1, 0);
        // With depths -1, 0, 2, 5 the windows follow the client at 2, before those at 0 and -1.
        // With no positive depth they follow the first client drawn. The i == 0 test covers all
        // depths being positive and keeps i - 1 in range.
        if (!windowsDrawn && (i == 0 || m_ClientsByDepth[i - 1]->depth <= 0))
        {
            windowsDrawn = true;
            BeginClip(state);
            IMGUI::EndWindows(state, !hasModal);
            EndClip(state);
        }
    }
    if (hasModal)
    {
        BeginClip(state);
        IMGUI::RepaintModalWindow(state);
        EndClip(state);
    }
}

void GUIEventDispatcher::DoGUIEvent(InputEvent& inputEvent, bool isInputEvent)
{
    GUIState& state = GetGUIState();
    state.SetMasterEvent(inputEvent);
    InputEvent& event = *state.event;
    // From here to TakeFrom the state owns the windows and named controls, so each way out of this
    // method must take them back.
    m_KeyboardState.MoveInto(state);
    Behaviour* dialog = GetDialogBehaviour();
    if (m_GUIBehaviours.IsEmpty() && dialog == nullptr)
    {
        m_Used = false;
        m_KeyboardState.TakeFrom(state);
        return;
    }

    // Kept because event.type becomes kLayout for a while, and the later steps must test the real
    // type.
    const int savedType = event.type;
    int tabDirection = 0;
    if (savedType == kKeyDown && (event.keycode == kTabKey || event.keycode == kBackTabKey))
        tabDirection = (event.modifiers & kShiftModifier) != 0 ? -1 : 1;

    std::vector<GUIClient> layoutClients;
    layoutClients.reserve(m_GUIBehaviours.Count());
    bool eventUsed = false;
    // A pending dialog becomes the only client: CollectClients is not called, so the registered
    // behaviours get no part of the pass.
    if (dialog != nullptr)
        layoutClients.push_back(MakeBehaviourGUIClient(*dialog));
    else
        eventUsed = CollectClients(layoutClients);

    const bool hasModal = IMGUI::HasModalWindow(state);
    ClearClients();
    if (!layoutClients.empty())
    {
        event.type = kLayout;
        IMGUI::BeginWindows(state, true, !hasModal);
        for (const GUIClient& client : layoutClients)
        {
            void* object = client.Resolve();
            if (object == nullptr)
                continue; // gone since it was collected
            client.doGUI(object, 1, 0);
            GUIClientNode* node = GetClientNodePool().Allocate();
            // Read after the call, because the GUI method may change the depth while it runs.
            node->depth = state.depth;
            node->client = client;
            m_ClientsByDepth.push_back(node);
        }
        BeginClip(state);
        IMGUI::EndWindows(state, !hasModal);
        EndClip(state);
        // Stable, so clients of equal depth keep the order in which they were collected.
        std::stable_sort(m_ClientsByDepth.begin(), m_ClientsByDepth.end(),
                         [](const GUIClientNode* a, const GUIClientNode* b) { return a->depth < b->depth; });
        event.type = savedType;
    }

    if (isInputEvent)
    {
        // Starts from the previous pass's answer, so mouse use outlasts events that do not change
        // it.
        state.mouseUsed = m_Used ? 1 : 0;
        if (!eventUsed && !m_ClientsByDepth.empty())
            RunInputEvent(state, hasModal, eventUsed);
        // A click that no control takes removes the keyboard focus.
        if (savedType == InputEvent::kMouseDown && !eventUsed)
            state.keyboardControl = 0;
        // For presses and releases, a use by any behaviour counts as mouse use; for other events
        // only what the GUI left in mouseUsed does.
        if (savedType == InputEvent::kMouseDown || savedType == InputEvent::kMouseUp)
            state.mouseUsed = (state.mouseUsed || eventUsed) ? 1 : 0;
    }
    else
        RunRepaint(state, hasModal);

    if (tabDirection != 0 && !eventUsed && !m_ClientsByDepth.empty())
    {
        std::vector<ObjectGuiIds*> lists;
        // A focused window confines Tab to its own controls; otherwise the clients' lists are
        // joined in ascending depth.
        if (IMGUI::GUIWindow* focused = IMGUI::GetFocusedWindow(state))
            lists.push_back(&focused->objectGUIState->ids);
        else
            for (const GUIClientNode* node : m_ClientsByDepth)
            {
                void* object = node->client.Resolve();
                ObjectGUIState* objectState = object != nullptr ? node->client.getObjectGUIState(object) : nullptr;
                if (objectState != nullptr)
                    lists.push_back(&objectState->ids);
            }
        state.keyboardControl = CycleKeyboardFocus(lists, tabDirection == 1);
    }

    m_KeyboardState.TakeFrom(state);
    if (m_KeyboardState.windows != nullptr)
        IMGUI::ReleaseWindowHandles(*m_KeyboardState.windows);
    m_Used = state.mouseUsed != 0;
}

void GUIEventDispatcher::RecordInputTime(const InputEvent& event)
{
    if (event.type == InputEvent::kMouseDown || event.type == InputEvent::kMouseUp || event.type == kKeyDown)
        m_LastInputTime = float(RealtimeSinceStartup());
}

void GUIEventDispatcher::ClearClients()
{
    for (GUIClientNode* node : m_ClientsByDepth)
        GetClientNodePool().Free(node);
    m_ClientsByDepth.clear();
}

void InitGUIEventDispatcher()
{
    if (s_Dispatcher != nullptr)
        return;
    s_Dispatcher = new GUIEventDispatcher();
    CreateGUIState();
}

void CleanupGUIEventDispatcher()
{
    if (s_Dispatcher == nullptr)
        return;
    GetGUIScriptingHooks().ReleaseManagedState();
    // Done while the dispatcher still lives. TakeFrom has left the state's pointers null after
    // each pass, so the windows and named controls are freed by the dispatcher's destructor.
    DestroyGUIState();
    delete s_Dispatcher;
    s_Dispatcher = nullptr;
}

GUIEventDispatcher* GetGUIEventDispatcherPtr() { return s_Dispatcher; }
GUIEventDispatcher& GetGUIEventDispatcher() { return *s_Dispatcher; }

SInt32 CycleKeyboardFocus(const std::vector<ObjectGuiIds*>& lists, bool forward)
{
    const int n = int(lists.size());
    if (n == 0)
        return 0;
    int current = -1;
    for (int i = 0; i < n; ++i)
        if (lists[i]->hasCurrent)
        {
            current = i;
            break;
        }
    if (forward)
    {
        if (current != -1 && lists[current]->nextKeyControl != -1)
            return lists[current]->nextKeyControl;
        // With three lists and the current one at 1, the search goes 2, 0, 1: the current list
        // comes last, so Tab can wrap to its own first control. With no current list it goes 0, 1,
        // 2.
        const int start = current != -1 ? (current + 1) % n : 0;
        for (int step = 0; step < n; ++step)
        {
            const ObjectGuiIds& ids = *lists[(start + step) % n];
            if (ids.firstKeyControl != -1)
                return ids.firstKeyControl;
        }
        return 0;
    }
    if (current != -1 && lists[current]->previousKeyControl != -1)
        return lists[current]->previousKeyControl;
    // Starting at n makes the first step land on the last list. Of three lists with the current
    // one at 1 the order is 0, 2, 1; with no current list it is 2, 1, 0.
    int k = current != -1 ? current : n;
    const int stop = current != -1 ? current : 0;
    for (;;)
    {
        k = k == 0 ? n - 1 : k - 1;
        if (lists[k]->lastKeyControl != -1)
            return lists[k]->lastKeyControl;
        // Tested after the lookup, so the stop list itself is searched before giving up.
        if (k == stop)
            return 0;
    }
}

void SetGUIRealtimeSource(double (*source)()) { s_RealtimeSource = source; }
void SetGUIDialogSource(Behaviour* (*source)()) { s_DialogSource = source; }
