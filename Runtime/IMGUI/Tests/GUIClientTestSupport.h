#pragma once
// C++ GUI clients for the dispatcher's and the windows' tests: test
// behaviours whose GUI methods are std::functions, run through the
// dispatcher by a GUIScriptingHooks of the test's (as the bridge runs a
// script's OnGUI), and windows whose callbacks are std::functions too. Every
// call is written to one log ("A:8" = client A in a layout pass, "W1:0" =
// window 1's callback on a mouse down).
#include <gtest/gtest.h>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>
#include "Runtime/Fonts/Tests/FontTestSupport.h"
#include "Runtime/IMGUI/GUIClip.h"
#include "Runtime/IMGUI/GUIManager.h"
#include "Runtime/IMGUI/GUIScriptingHooks.h"
#include "Runtime/IMGUI/GUIState.h"
#include "Runtime/IMGUI/GUIWindows.h"
#include "Runtime/Scene/Tests/TestBehaviour.h"

namespace guiclienttest
{
inline scenetest::SceneTestClass<Behaviour> s_BehaviourClass; // its class start makes the managers
inline scenetest::SceneTestClass<TestBehaviour> s_TestBehaviourClass;

typedef std::function<void(GUIState&)> GUIFunction;

// One client: a test behaviour on a game object of its own, with the GUI
// node a script's behaviour embeds.
struct FakeClient
{
    std::string name;
    int depth = 1;       // the GUI depth its method sets
    bool layout = true;  // uses automatic layout
    GUIFunction onGUI;   // runs in every pass, after the log line
    GameObject* gameObject = nullptr;
    TestBehaviour* behaviour = nullptr;
    std::unique_ptr<BehaviourListNode> node;
    ObjectGUIState objectState;
};

// A window callback the test owns; the handle the window holds points at it.
struct FakeWindowCallback
{
    GUIFunction function;
};

class FakeScriptingHooks final : public GUIScriptingHooks
{
public:
    std::vector<std::string>* log = nullptr;
    std::map<const Behaviour*, FakeClient*> clients;
    int releasedHandles = 0;

    FakeClient* Find(Behaviour& behaviour)
    {
        auto found = clients.find(&behaviour);
        return found != clients.end() ? found->second : nullptr;
    }
    // As the bridge's DoGUI: the pass's clip and state brackets around the method.
    bool DoGUI(Behaviour& behaviour, int layoutMode, int skinMode) override
    {
        FakeClient* client = Find(behaviour);
        if (client == nullptr)
            return false;
        GUIState& state = GetGUIState();
        state.clip->BeginOnGUI(*state.event);
        state.BeginGUI(&client->objectState);
        state.depth = client->depth;
        log->push_back(client->name + ":" + std::to_string(state.event->type));
        if (client->onGUI)
            client->onGUI(state);
        state.EndGUI();
        state.clip->EndOnGUI(*state.event);
        return state.event->type == InputEvent::kUsedEventType;
    }
    ObjectGUIState* GetObjectGUIState(Behaviour& behaviour) override
    {
        FakeClient* client = Find(behaviour);
        return client != nullptr ? &client->objectState : nullptr;
    }
    bool UsesGUILayout(Behaviour& behaviour) override
    {
        FakeClient* client = Find(behaviour);
        return client != nullptr && client->layout;
    }
    void CallWindowDelegate(GUIScriptHandle callback, int id, GUIScriptHandle, int, float, float,
                            GUIScriptHandle) override
    {
        log->push_back("W" + std::to_string(id) + ":" + std::to_string(GetGUIState().event->type));
        if (auto* window = static_cast<FakeWindowCallback*>(callback); window != nullptr && window->function)
            window->function(GetGUIState());
    }
    void ReleaseHandle(GUIScriptHandle handle) override
    {
        if (handle != nullptr)
            ++releasedHandles;
    }
};

inline double s_Clock = 0.0;
inline double Clock() { return s_Clock; }
inline Behaviour* s_Dialog = nullptr;
inline Behaviour* Dialog() { return s_Dialog; }

inline InputEvent TestEvent(int type, float x = 0.0f, float y = 0.0f)
{
    InputEvent event;
    event.type = type;
    event.mousePosition = Vector2f(x, y);
    return event;
}

inline InputEvent TestKeyDown(int keycode, int modifiers = 0)
{
    InputEvent event = TestEvent(4);
    event.keycode = UInt16(keycode);
    event.modifiers = modifiers;
    return event;
}

// A fresh dispatcher and GUI state per test, the fake hooks installed, the
// queue empty; the clients are destroyed afterwards.
class GUIClientTest : public ::testing::Test
{
public:
    void SetUp() override
    {
        fonttest::EnsureFontsRuntime();
        GetInputEventQueue().Clear();
        GetEternalGUIState().hotControl = 0;
        GetEternalGUIState().allowHover = true;
        IMGUI::ResetWindowDrag();
        InitGUIEventDispatcher();
        log.clear();
        m_Hooks.log = &log;
        SetGUIScriptingHooks(&m_Hooks);
        SetGUIRealtimeSource(&Clock);
        SetGUIDialogSource(&Dialog);
        s_Dialog = nullptr;
    }
    void TearDown() override
    {
        CleanupGUIEventDispatcher();
        for (auto& client : m_Clients)
            Destroy(*client);
        for (auto& dialog : m_Dialogs)
            Destroy(*dialog);
        m_Clients.clear();
        m_Dialogs.clear();
        m_Callbacks.clear();
        SetGUIDialogSource(nullptr);
        SetGUIRealtimeSource(nullptr);
        SetGUIScriptingHooks(nullptr);
        GetInputEventQueue().Clear();
    }

    // A client registered with the dispatcher, after those made before.
    FakeClient& AddClient(const std::string& name, int depth = 1, bool layout = true, GUIFunction onGUI = nullptr)
    {
        FakeClient& client = MakeClient(name, depth, layout, std::move(onGUI));
        GetGUIEventDispatcher().AddGUIBehaviour(*client.node);
        return client;
    }
    // A client the dispatcher only sees as the permission dialog.
    FakeClient& MakeDialog(const std::string& name, GUIFunction onGUI = nullptr)
    {
        m_Dialogs.push_back(std::make_unique<FakeClient>());
        FakeClient& dialog = Fill(*m_Dialogs.back(), name, 1, true, std::move(onGUI));
        s_Dialog = dialog.behaviour;
        return dialog;
    }
    // As a script's behaviour going away: its node leaves the list, then it is destroyed.
    void Destroy(FakeClient& client)
    {
        if (client.behaviour == nullptr)
            return;
        m_Hooks.clients.erase(client.behaviour);
        client.node.reset();
        scenetest::DestroyTestGameObject(client.gameObject);
        client.behaviour = nullptr;
        client.gameObject = nullptr;
    }

    // A window declared with a callback of the test's (the fixture keeps it alive).
    Rectf DeclareWindow(GUIState& state, int id, const Rectf& rect, GUIFunction callback = nullptr,
                        bool isModal = false)
    {
        m_Callbacks.push_back(std::make_unique<FakeWindowCallback>());
        m_Callbacks.back()->function = std::move(callback);
        return IMGUI::DoWindow(state, id, rect, m_Callbacks.back().get(), GUIContent(), nullptr, nullptr, nullptr,
                               false, isModal);
    }

    void Queue(const std::vector<InputEvent>& events)
    {
        for (const InputEvent& event : events)
            GetInputEventQueue().PostEvent(event);
    }
    // One frame as the player runs it: the queue's events, the repaint, the queue emptied.
    void RunFrame(const std::vector<InputEvent>& events)
    {
        Queue(events);
        GetGUIEventDispatcher().DispatchQueuedEvents();
        GetGUIEventDispatcher().Repaint();
        GetInputEventQueue().Clear();
    }
    // The dispatcher's window list between passes.
    IMGUI::GUIWindowList* Windows() { return GetGUIEventDispatcher().GetKeyboardState().windows; }

    std::vector<std::string> log;
    FakeScriptingHooks m_Hooks;

private:
    FakeClient& MakeClient(const std::string& name, int depth, bool layout, GUIFunction onGUI)
    {
        m_Clients.push_back(std::make_unique<FakeClient>());
        return Fill(*m_Clients.back(), name, depth, layout, std::move(onGUI));
    }
    FakeClient& Fill(FakeClient& client, const std::string& name, int depth, bool layout, GUIFunction onGUI)
    {
        client.name = name;
        client.depth = depth;
        client.layout = layout;
        client.onGUI = std::move(onGUI);
        client.gameObject = scenetest::CreateTestGameObject(name.c_str());
        client.behaviour = scenetest::AddTestBehaviour(*client.gameObject);
        client.node = std::make_unique<BehaviourListNode>(client.behaviour);
        m_Hooks.clients[client.behaviour] = &client;
        return client;
    }

    std::vector<std::unique_ptr<FakeClient>> m_Clients;
    std::vector<std::unique_ptr<FakeClient>> m_Dialogs;
    std::vector<std::unique_ptr<FakeWindowCallback>> m_Callbacks;
};
} // namespace guiclienttest
