#include "Runtime/IMGUI/GUIManager.h"
#include "Runtime/Core/BaseClasses/Object.h"
#include "Runtime/IMGUI/GUIScriptingHooks.h"
#include "Runtime/Scene/Behaviour.h"
#include "Runtime/Scene/TimeManager.h"

namespace
{
GUIEventDispatcher* s_Dispatcher = nullptr;
double (*s_RealtimeSource)() = nullptr;

double RealtimeSinceStartup()
{
    if (s_RealtimeSource != nullptr)
        return s_RealtimeSource();
    TimeManager* time = GetTimeManagerPtr();
    return time != nullptr ? time->GetRealtimeSinceStartup() : 0.0;
}

bool BehaviourDoGUI(void* object, int layoutMode, int skinMode)
{
    return GetGUIScriptingHooks().DoGUI(*static_cast<Behaviour*>(object), layoutMode, skinMode);
}

ObjectGUIState* BehaviourObjectGUIState(void* object)
{
    return GetGUIScriptingHooks().GetObjectGUIState(*static_cast<Behaviour*>(object));
}
} // namespace

void* GUIClient::Resolve() const
{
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

void GUIKeyboardState::MoveInto(GUIState&) {}
void GUIKeyboardState::TakeFrom(GUIState&) {}
void GUIKeyboardState::Destroy() {}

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
    InputEvent repaint = m_LastEvent;
    repaint.type = 7;
    DoGUIEvent(repaint, false);
}

void GUIEventDispatcher::DispatchQueuedEvents()
{
    InputEventQueue& queue = GetInputEventQueue();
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

void GUIEventDispatcher::DoGUIEvent(InputEvent&, bool) { m_Used = false; }

void GUIEventDispatcher::RecordInputTime(const InputEvent& event)
{
    if (event.type == InputEvent::kMouseDown || event.type == InputEvent::kMouseUp || event.type == 4)
        m_LastInputTime = float(RealtimeSinceStartup());
}

void GUIEventDispatcher::ClearClients()
{
    for (GUIClientNode* node : m_ClientsByDepth)
        delete node;
    m_ClientsByDepth.clear();
}

void InitGUIEventDispatcher()
{
    if (s_Dispatcher == nullptr)
        s_Dispatcher = new GUIEventDispatcher();
}

void CleanupGUIEventDispatcher()
{
    delete s_Dispatcher;
    s_Dispatcher = nullptr;
}

GUIEventDispatcher* GetGUIEventDispatcherPtr() { return s_Dispatcher; }
GUIEventDispatcher& GetGUIEventDispatcher() { return *s_Dispatcher; }

SInt32 CycleKeyboardFocus(const std::vector<ObjectGuiIds*>&, bool) { return 0; }

void SetGUIRealtimeSource(double (*source)()) { s_RealtimeSource = source; }
