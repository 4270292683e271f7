// A script's OnGUI and its window function run by the real dispatcher
// through the bridge: the behaviour joins the GUI list, its passes see the
// dispatched event types, the window's function runs inside them.
#include "Runtime/IMGUI/Bindings/Tests/GUIBridgeTestSupport.h"

#include <string>
#include <vector>
#include "Platform/Managed/Delegate.h"
#include "Runtime/Core/BaseClasses/GameObject.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Scene/ComponentRules.h"
#include "Runtime/Scene/GameObjectUtility.h"
#include "Runtime/Scene/DestroyObject.h"
#include "ScriptApi/Core/MonoBehaviour.h"
#include "ScriptApi/GUI/GUI.h"
#include "ScriptApi/GUI/GUIWindowCalls.h"

namespace guidispatchbridgetest
{
// The log shared by the script, its window function and the tests. The engine creates the script
// instance, so the probe reports here and not through members a test would have to reach.
std::vector<std::string>& Calls()
{
    static std::vector<std::string> calls;
    return calls;
}

// The current event's type as its number, which is how it appears in the expected log: 8 for
// layout, 0 for mouse down and 7 for repaint.
int CurrentType() { return int(VelmoEngine::Event::get_current()->get_type()); }

class GUIWindowProbe : public VelmoEngine::MonoBehaviour
{
    VELMO_SCRIPT("", GUIWindowProbe, VelmoEngine::MonoBehaviour)

    void OnGUI()
    {
        // Logged before the window is declared, so the order of entries shows whether a window's
        // function ran before or after its script's OnGUI.
        Calls().push_back("OnGUI:" + std::to_string(CurrentType()));
        // The function captures nothing from this call, because the dispatcher can run it after
        // OnGUI has returned, as it does for a mouse press.
        auto function = managed::Func<void(int32_t)>::FromCallable(
            [](int32_t id) { Calls().push_back("window " + std::to_string(id) + ":" + std::to_string(CurrentType())); });
        const VelmoEngine::Rect rect(0, 0, 100, 100);
        VelmoEngine::Rect used;
        VelmoEngine::EngineCall::GUI_INTERNAL_CALL_DoWindow(7, &rect, function.Get(), VelmoEngine::GUIContent::none.Get(),
                                                            VelmoEngine::GUIStyle::get_none().Get(), nullptr, false,
                                                            &used);
    }
};

// Declares the probe in the test scripts' image, where AddProbe later finds it by name.
monotest::ScriptImageRegistration s_Scripts(monotest::kTestScriptsImage, [](managed::Image& image) {
    managed::DeclareScriptClasses<GUIWindowProbe>(image);
});

// The window's default skin's reports go to the fixture's capture.
class GUIDispatchBridgeTest : public guibridgetest::GUIBridgeTest
{
protected:
    void SetUp() override
    {
        GUIBridgeTest::SetUp();
        Calls().clear();
    }
    void TearDown() override
    {
        // The object goes before the base class cleans up the dispatcher, so the behaviour leaves
        // a GUI list that still exists. A test that destroys it itself must null the pointer.
        if (m_GameObject != nullptr)
            DestroyObjectChecked(m_GameObject);
        GUIBridgeTest::TearDown();
    }
    void AddProbe()
    {
        // The typed null ends the list of component names.
        m_GameObject = CreateGameObject(EngineString("probe"), "Transform", static_cast<const char*>(nullptr));
        EngineString error;
        Component* probe = AddComponent(*m_GameObject, MonoBehaviour::kClassID,
                                        ToScriptingClass(monotest::FindScriptClass("GUIWindowProbe")), &error);
        ASSERT_NE(probe, nullptr) << error.c_str();
    }

    GameObject* m_GameObject = nullptr;
};

TEST_F(GUIDispatchBridgeTest, AScriptsOnGUIAndItsWindowRunInEveryPass)
{
    AddProbe();
    EXPECT_EQ(GetGUIEventDispatcher().GetGUIBehaviourCount(), 1);
    InputEvent down;
    down.type = InputEvent::kMouseDown;
    // Inside the window's 100 x 100 rectangle, so the press belongs to the window.
    down.mousePosition = Vector2f(50, 50);
    GetInputEventQueue().PostEvent(down);
    GetGUIEventDispatcher().DispatchQueuedEvents();
    GetGUIEventDispatcher().Repaint();
    // The press brings a layout pass first, OnGUI and then the window. The press itself then goes
    // to the window before OnGUI, which still runs afterwards. Repaint adds a layout pass of its
    // own and then the drawing pass, both with OnGUI first.
    EXPECT_EQ(Calls(), (std::vector<std::string>{"OnGUI:8", "window 7:8", "window 7:0", "OnGUI:0", "OnGUI:8",
                                                 "window 7:8", "OnGUI:7", "window 7:7"}));
    // The window under the click took the focus; the repaint over it left the mouse used.
    EXPECT_TRUE(GetGUIEventDispatcher().GetUsed());
}

TEST_F(GUIDispatchBridgeTest, ADestroyedScriptLeavesTheGUIList)
{
    AddProbe();
    DestroyObjectChecked(m_GameObject);
    // Keeps TearDown from destroying the object a second time.
    m_GameObject = nullptr;
    EXPECT_EQ(GetGUIEventDispatcher().GetGUIBehaviourCount(), 0);
    // With the list empty, a repaint must reach neither OnGUI nor the window function, so the log
    // stays empty.
    GetGUIEventDispatcher().Repaint();
    EXPECT_TRUE(Calls().empty());
}
} // namespace guidispatchbridgetest
