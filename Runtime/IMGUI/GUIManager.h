#pragma once
// The GUI event dispatcher: runs the GUI methods of every registered
// behaviour once per queued input event and once per frame for repaint, in
// GUI depth order with the windows among them; decides whether an event was
// used, keeps the keyboard focus and named controls between passes, moves
// the focus on Tab, and lets a pending permission dialog take every pass.
// One per process (InitGUIEventDispatcher). Main thread only; no locks.
#include <vector>
#include "Runtime/Core/Misc/BaseTypes.h"
#include "Runtime/Scene/BehaviourManager.h"
#include "Runtime/Scene/InputEvent.h"

struct GUIState;
struct ObjectGUIState;
class ObjectGuiIds;
class NamedControls;
namespace IMGUI
{
struct GUIWindowList;
}

// Something whose GUI method the dispatcher runs. A behaviour's client
// carries its instance ID and is looked up at each call (one gone meanwhile
// is skipped); another client (tests) carries its object.
struct GUIClient
{
    typedef bool (*DoGUIFunction)(void* object, int layoutMode, int skinMode);
    typedef ObjectGUIState* (*GetObjectGUIStateFunction)(void* object);

    void* object = nullptr;
    SInt32 instanceID = 0;
    DoGUIFunction doGUI = nullptr;
    GetObjectGUIStateFunction getObjectGUIState = nullptr;

    // The object to call now: the live behaviour, the object, or null.
    void* Resolve() const;
};

// The client of a behaviour, through GUIScriptingHooks.
GUIClient MakeBehaviourGUIClient(Behaviour& behaviour);

struct GUIClientNode
{
    SInt32 depth = 0; // the GUI depth the client's layout pass left
    GUIClient client;
};

// What survives between passes; inside the GUI state while an event runs.
struct GUIKeyboardState
{
    SInt32 keyboardControl = 0;
    SInt32 keyboardFocusShown = 1;
    IMGUI::GUIWindowList* windows = nullptr; // owned
    NamedControls* namedControls = nullptr; // owned

    // Hands the fields to the state (ours become null) / takes them back (the state's become null).
    void MoveInto(GUIState& state);
    void TakeFrom(GUIState& state);
    void Destroy();
};

class GUIEventDispatcher
{
public:
    GUIEventDispatcher();
    ~GUIEventDispatcher();

    // Appends a behaviour's GUI node (a node in a list is moved).
    void AddGUIBehaviour(BehaviourListNode& node);
    // One repaint pass, from the last queued event.
    void Repaint();
    // One pass per queued event but mouse moves; the queue stays as it is.
    void DispatchQueuedEvents();
    void DoGUIEvent(InputEvent& event, bool isInputEvent);

    float GetLastInputTime() const { return m_LastInputTime; }
    void SetWindowsAteLastEvent(bool flag) { m_WindowsAteLastEvent = flag; }
    bool GetWindowsAteLastEvent() const { return m_WindowsAteLastEvent; }
    // The GUI used the mouse in the last dispatched event.
    bool GetUsed() const { return m_Used; }
    const InputEvent& GetLastEvent() const { return m_LastEvent; }
    const GUIKeyboardState& GetKeyboardState() const { return m_KeyboardState; }
    GUIKeyboardState& GetKeyboardState() { return m_KeyboardState; }
    // The layout clients of the last layout pass, by ascending depth.
    typedef std::vector<GUIClientNode*> ClientList;
    const ClientList& GetClientsByDepth() const { return m_ClientsByDepth; }
    int GetGUIBehaviourCount() const;

    GUIEventDispatcher(const GUIEventDispatcher&) = delete;
    GUIEventDispatcher& operator=(const GUIEventDispatcher&) = delete;

private:
    void RecordInputTime(const InputEvent& event);
    void ClearClients();
    // Walks the behaviours: layout ones are collected, the others run at once
    // until one uses the event. True when one did.
    bool CollectClients(std::vector<GUIClient>& layoutClients);
    void RunInputEvent(GUIState& state, bool hasModal, bool& eventUsed);
    void RunRepaint(GUIState& state, bool hasModal);

    BehaviourList m_GUIBehaviours;
    bool m_Used = false;
    bool m_WindowsAteLastEvent = false;
    ClientList m_ClientsByDepth;
    float m_LastInputTime = 0.0f;
    InputEvent m_LastEvent;
    GUIKeyboardState m_KeyboardState;
};

// Start-up (before graphics) and shutdown; Init also makes the GUI state,
// Cleanup destroys it first.
void InitGUIEventDispatcher();
void CleanupGUIEventDispatcher();
// Null before Init and after Cleanup.
GUIEventDispatcher* GetGUIEventDispatcherPtr();
GUIEventDispatcher& GetGUIEventDispatcher();

// Tab order over control-ID lists: the next (forward) or previous control
// after the current one, wrapping over the lists; 0 when none.
SInt32 CycleKeyboardFocus(const std::vector<ObjectGuiIds*>& lists, bool forward);

// The clock of lastInputTime (seconds since start-up); null puts back the
// time manager's real time. For tests.
void SetGUIRealtimeSource(double (*source)());
// Where the pending permission dialog comes from; null puts back the
// authorization manager's dialog. For tests.
void SetGUIDialogSource(Behaviour* (*source)());
