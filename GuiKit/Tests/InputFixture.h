#pragma once
// The input tests' root: a panel holding two overlapping buttons, a clipping panel with a child reaching past
// its right and bottom edges, and a list (for the modal cases), with each control's input events recorded, and
// fake touch sources and an adapter behaviour. Virtual pixels (the root is 4 x 2 over a 400 x 200 window):
//
//   Panel    (0, 0)   2 x 2      ButtonA (0.2, 0.2) 1 x 0.6   ButtonB (0.6, 0.4) 1 x 0.6 (both in Panel)
//   ClipPanel (2.2, 0.2) 1 x 1, clipping; Clipped (0.5, 0.5) 1 x 1 in it      List (2.2, 1.4) 1.5 x 0.5
//
// ("#13" for a character below 32; "+s", "+c", "+a" for shift, control, alt).
//
//   class MyTest : public guikittest::InputFixtureTest {};
//   TEST_F(MyTest, X) { Build(); PointAt(0.4f, 0.4f); Step(); ... m_Log ... }
//
// m_Log holds "Name Event" entries, a key event with its key code and character ("ButtonA KeyDown 97 a"), each
// noted on the control it was sent to (not on the ancestors it bubbles through).

#include "GuiKit/Controls/dfButton.h"
#include "GuiKit/Controls/dfListbox.h"
#include "GuiKit/Controls/dfPanel.h"
#include "GuiKit/Input/IDFInputAdapter.h"
#include "GuiKit/Input/IDFTouchInputSource.h"
#include "GuiKit/Input/dfInputManager.h"
#include "GuiKit/Input/dfTouchInputSourceComponent.h"
#include "GuiKit/Render/dfEventArgs.h"
#include "GuiKit/Tests/GuiKitTestSupport.h"
#include "GuiKit/Tests/InputTestSupport.h"

#include "Platform/Managed/ClassBuilder.h"

#include <cmath>
#include <string>
#include <vector>

namespace guikittest {

// A touch source with a fixed number of touches; counts its updates.
class InputFixtureTouchSource : public managed::Object, public GuiKit::IDFTouchInputSource
{
    VELMO_MEMBERS(InputFixtureTouchSource)
    VELMO_INTERFACES(GuiKit::IDFTouchInputSource)

public:
    int32_t get_TouchCount() override { return count; }
    managed::Ref<TouchList> get_Touches() override
    {
        if (!touches)
            touches = managed::New<TouchList>();
        return touches;
    }
    void Update() override { ++updates; }
    GuiKit::dfTouchInfo GetTouch(int32_t) override { return GuiKit::dfTouchInfo(); }

    int32_t count = 0;
    int32_t updates = 0;
    managed::Ref<TouchList> touches;
};

// Offers its source (null for none) to the manager of its object.
class InputFixtureTouchComponent : public GuiKit::dfTouchInputSourceComponent
{
    VELMO_SCRIPT("", InputFixtureTouchComponent, GuiKit::dfTouchInputSourceComponent)

public:
    managed::Ref<GuiKit::IDFTouchInputSource> get_Source() override { return source; }
    managed::Ref<GuiKit::IDFTouchInputSource> source;
};

// An adapter behaviour: the pointer where the test puts it, nothing else.
class InputFixtureAdapter : public VelmoEngine::MonoBehaviour, public GuiKit::IDFInputAdapter
{
    VELMO_SCRIPT("", InputFixtureAdapter, VelmoEngine::MonoBehaviour)
    VELMO_INTERFACES(GuiKit::IDFInputAdapter)

public:
    bool GetKeyDown(int32_t) override { return false; }
    bool GetKeyUp(int32_t) override { return false; }
    float GetAxis(managed::Ref<managed::String>) override { return 0.0f; }
    VelmoEngine::Vector2 GetMousePosition() override { return pointer; }
    bool GetMouseButton(int32_t) override { return false; }
    bool GetMouseButtonDown(int32_t) override { return false; }
    bool GetMouseButtonUp(int32_t) override { return false; }
    VelmoEngine::Vector2 pointer;
};

inline monotest::ScriptImageRegistration s_InputFixtureClasses(monotest::kTestScriptsImage, [](managed::Image& image) {
    GuiKit::RegisterGuiKitImage();
    managed::ClassBuilder<InputFixtureTouchSource>(image, "", "InputFixtureTouchSource").Members();
    managed::DeclareScriptClasses<InputFixtureTouchComponent, InputFixtureAdapter>(image);
});

class InputFixtureTest : public GuiKitTest
{
public:  // case tables set up through a reference to the fixture
    void SetUp() override
    {
        GuiKitTest::SetUp();
        FakeInput::Install();
        GuiKit::dfInputManager::ControlUnderMouse.Reset();
        m_Log.clear();
    }

    void TearDown() override
    {
        GuiKit::dfInputManager::ControlUnderMouse.Reset();
        GuiKitTest::TearDown();
    }

    // The root's controls, started and numbered for drawing; the manager is the root's.
    void Build()
    {
        m_Panel = Place<GuiKit::dfPanel>(nullptr, "Panel", 0, 0, 2, 2);
        m_ButtonA = Place<GuiKit::dfButton>(m_Panel, "ButtonA", 0.2f, 0.2f, 1, 0.6f);
        m_ButtonB = Place<GuiKit::dfButton>(m_Panel, "ButtonB", 0.6f, 0.4f, 1, 0.6f);
        m_ClipPanel = Place<GuiKit::dfPanel>(nullptr, "ClipPanel", 2.2f, 0.2f, 1, 1);
        m_ClipPanel->set_ClipChildren(true);
        m_Clipped = Place<GuiKit::dfButton>(m_ClipPanel, "Clipped", 0.5f, 0.5f, 1, 1);
        m_List = Place<GuiKit::dfListbox>(nullptr, "List", 2.2f, 1.4f, 1.5f, 0.5f);
        Step();
        // Where the root puts it without the half-pixel offset: the 2 units of the root's height fill the
        // camera's 60 degree view, so a window pixel is a hundredth of a virtual pixel.
        m_Camera->set_fieldOfView(60.0f);
        m_Camera->get_transform()->set_position(VelmoEngine::Vector3(0, 0, -1.0f / std::tan(3.14159265f / 6.0f)));
        m_Root->UpdateRenderOrder();
        m_Manager = m_Root->inputManager;
        // The fixture gives the root its camera after the root handed the manager none.
        m_Manager->set_RenderCamera(m_Camera);
        m_Log.clear();
    }

    // Every control's box made again from its control as it now is: a hot-zone change reaches the box only at the
    // control's next render-data rebuild, and a render pass would renumber the render orders a case has set.
    void RemakeColliders()
    {
        for (const Ref<GuiKit::dfControl>& control : ControlsBelow(m_Root))
        {
            control->get_gameObject()->SetActive(false);
            control->get_gameObject()->SetActive(true);
        }
    }

    template <class T>
    Ref<T> Place(Ref<GuiKit::dfControl> parent, const std::string& name, float x, float y, float w, float h)
    {
        Ref<T> control = AddControl<T>(parent, name);
        control->set_Size(VelmoEngine::Vector2(w, h));
        control->set_RelativePosition(VelmoEngine::Vector3(x, y, 0));
        Record(control);
        return control;
    }

    // The screen pixel (origin bottom-left) of a virtual pixel (origin top-left).
    static VelmoEngine::Vector3 ScreenOf(float x, float y)
    {
        const float scale = static_cast<float>(kWindowHeight) / static_cast<float>(kFixedHeight);
        return VelmoEngine::Vector3(x * scale, (static_cast<float>(kFixedHeight) - y) * scale, 0.0f);
    }
    static void PointAt(float x, float y) { FakeInput::State().mousePosition = ScreenOf(x, y); }

    // The name of a control's game object, "-" for none.
    static std::string NameOf(const Ref<GuiKit::dfControl>& control)
    {
        return control ? control->get_gameObject()->get_name()->ToUtf8() : std::string("-");
    }

    void Record(const Ref<GuiKit::dfControl>& control)
    {
        using namespace GuiKit;
        const std::string name = control->get_gameObject()->get_name()->ToUtf8();
        auto mouse = [this, name](const char* what) {
            return dfMouseEventHandler::FromCallable([this, name, what](Ref<dfControl> at, Ref<dfMouseEventArgs> args) {
                if (at.Get() == args->Source.Get())
                    m_Log.push_back(name + " " + what);
            });
        };
        auto key = [this, name](const char* what) {
            return dfKeyEventHandler::FromCallable([this, name, what](Ref<dfControl> at, Ref<dfKeyEventArgs> args) {
                if (at.Get() != args->Source.Get())
                    return;
                std::string entry = name + " " + what + " " + std::to_string(args->KeyCode);
                if (args->Character >= 32)
                    entry += " " + std::string(1, static_cast<char>(args->Character));
                else if (args->Character != 0)
                    entry += " #" + std::to_string(args->Character);
                if (args->Shift || args->Control || args->Alt)
                    entry += std::string(" +") + (args->Shift ? "s" : "") + (args->Control ? "c" : "") +
                             (args->Alt ? "a" : "");
                m_Log.push_back(entry);
            });
        };
        control->MouseDown.Add(mouse("MouseDown"));
        control->MouseUp.Add(mouse("MouseUp"));
        control->Click.Add(mouse("Click"));
        control->KeyDown.Add(key("KeyDown"));
        control->KeyUp.Add(key("KeyUp"));
        control->KeyPress.Add(key("KeyPress"));
    }

    // One frame, then the end of the frame's went-down and went-up input.
    void Frame()
    {
        Step();
        FakeInput::State().EndFrame();
    }

    Ref<GuiKit::dfPanel> m_Panel, m_ClipPanel;
    Ref<GuiKit::dfButton> m_ButtonA, m_ButtonB, m_Clipped;
    Ref<GuiKit::dfListbox> m_List;
    Ref<GuiKit::dfInputManager> m_Manager;
    std::vector<std::string> m_Log;
};

} // namespace guikittest
