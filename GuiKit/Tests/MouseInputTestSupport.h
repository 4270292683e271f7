#pragma once
// Test support of the mouse dispatcher's tests: a scripted input adapter (one state per frame), a recorder of the
// controls' mouse and drag events, and a fixture of a panel holding two overlapping buttons that runs the
// dispatcher frame by frame with the pick given directly.
//
//   Script script;
//   script.Idle(m_B1).Click(m_B1, dfMouseButtons::Left).Wait(0.3).Click(m_B1, dfMouseButtons::Left);
//   Run(script);
//   EXPECT_EQ(m_Heard.Texts(), (Log{"b1.MouseEnter - 0", "b1.MouseDown L 0", ...}));

#include "GuiKit/Controls/dfButton.h"
#include "GuiKit/Controls/dfPanel.h"
#include "GuiKit/Input/IDFInputAdapter.h"
#include "GuiKit/Input/dfInputManager.h"
#include "GuiKit/Input/dfMouseInputManager.h"
#include "GuiKit/KitTexts.h"
#include "GuiKit/Render/dfEventArgs.h"
#include "GuiKit/Tests/GuiKitTestSupport.h"

#include "Platform/Managed/ClassBuilder.h"
#include "Platform/Managed/String.h"

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

namespace mouseinputtest {

using GuiKit::dfControl;
using GuiKit::dfDragDropState;
using GuiKit::dfMouseButtons;
using managed::Ref;
using VelmoEngine::Ray;
using VelmoEngine::Vector2;
using VelmoEngine::Vector3;

using Log = std::vector<std::string>;

// What the adapter answers in one frame.
struct MouseState
{
    Vector2 position;
    dfMouseButtons held = dfMouseButtons::None;
    dfMouseButtons down = dfMouseButtons::None;
    dfMouseButtons up = dfMouseButtons::None;
    float wheel = 0.0f;  // the engine's scroll-wheel axis; every other axis reads 0
};

// The test's input adapter: answers the state the fixture sets for the frame.
class ScriptedMouseAdapter : public managed::Object, public GuiKit::IDFInputAdapter
{
    VELMO_MEMBERS(ScriptedMouseAdapter)
    VELMO_INTERFACES(GuiKit::IDFInputAdapter)

public:
    bool GetKeyDown(int32_t) override { return false; }
    bool GetKeyUp(int32_t) override { return false; }
    float GetAxis(Ref<managed::String> axisName) override
    {
        return axisName && axisName->ToUtf8() == GuiKit::KitTexts::kMouseWheelAxis ? state.wheel : 0.0f;
    }
    Vector2 GetMousePosition() override { return state.position; }
    bool GetMouseButton(int32_t button) override { return Has(state.held, button); }
    bool GetMouseButtonDown(int32_t button) override { return Has(state.down, button); }
    bool GetMouseButtonUp(int32_t button) override { return Has(state.up, button); }

    MouseState state;

private:
    static bool Has(dfMouseButtons set, int32_t button)
    {
        return button >= 0 && button < 3 && (static_cast<int32_t>(set) & (1 << button)) != 0;
    }
};

inline monotest::ScriptImageRegistration s_MouseInputScripts(monotest::kTestScriptsImage, [](managed::Image& image) {
    GuiKit::RegisterGuiKitImage();
    managed::ClassBuilder<ScriptedMouseAdapter>(image, "", "ScriptedMouseAdapter").Members();
});

// One frame of a script: the pick the hit test would give, the adapter's state, what runs before the frame and
// how far the clock moves after it.
struct Frame
{
    Ref<dfControl> pick;
    MouseState state;
    std::function<void()> before;
    double after = 0.03;
};

// Frames built in order; the held buttons carry over from frame to frame. A step of 0.03 s falls on no threshold
// of the dispatcher (0.1, 0.25, 0.35 s).
struct Script
{
    static constexpr double kStep = 0.03;

    std::vector<Frame> frames;
    dfMouseButtons held = dfMouseButtons::None;
    Vector2 position{10.0f, 10.0f};

    // The pointer over pick (moved by offset), no button going down or up.
    Script& Idle(Ref<dfControl> pick, Vector2 offset = {}, float wheel = 0.0f)
    {
        return Add(std::move(pick), offset, dfMouseButtons::None, dfMouseButtons::None, wheel);
    }
    Script& Down(Ref<dfControl> pick, dfMouseButtons buttons, Vector2 offset = {})
    {
        return Add(std::move(pick), offset, buttons, dfMouseButtons::None);
    }
    Script& Up(Ref<dfControl> pick, dfMouseButtons buttons, Vector2 offset = {})
    {
        return Add(std::move(pick), offset, dfMouseButtons::None, buttons);
    }
    // Down and up in the same frame.
    Script& Click(Ref<dfControl> pick, dfMouseButtons buttons) { return Add(std::move(pick), {}, buttons, buttons); }
    // The clock moves on by seconds more after the latest frame.
    Script& Wait(double seconds)
    {
        frames.back().after += seconds;
        return *this;
    }
    // Runs before the next frame.
    Script& Then(std::function<void()> action)
    {
        pendingBefore = std::move(action);
        return *this;
    }

private:
    Script& Add(Ref<dfControl> pick, Vector2 offset, dfMouseButtons down, dfMouseButtons up, float wheel = 0.0f)
    {
        position = Vector2(position.x + offset.x, position.y + offset.y);
        held = static_cast<dfMouseButtons>((static_cast<int32_t>(held) | static_cast<int32_t>(down)) &
                                           ~static_cast<int32_t>(up));
        Frame frame;
        frame.pick = std::move(pick);
        frame.state = {position, held, down, up, wheel};
        frame.before = std::move(pendingBefore);
        pendingBefore = nullptr;
        frame.after = kStep;
        frames.push_back(std::move(frame));
        return *this;
    }
    std::function<void()> pendingBefore;
};

// One event a control raised for itself (bubbled copies are left out), with its argument object.
struct Heard
{
    std::string text;
    int frame = 0;
    Ref<GuiKit::dfMouseEventArgs> mouse;
    Ref<GuiKit::dfDragEventArgs> drag;
};

inline std::string ButtonsText(dfMouseButtons buttons)
{
    const auto bits = static_cast<int32_t>(buttons);
    std::string text;
    if (bits & 1)
        text += 'L';
    if (bits & 2)
        text += 'R';
    if (bits & 4)
        text += 'M';
    return text.empty() ? "-" : text;
}

inline std::string StateText(dfDragDropState state)
{
    static const char* const names[] = {"None", "Dragging", "Dropped", "Denied", "Cancelled", "CancelledNoTarget"};
    const auto index = static_cast<int32_t>(state);
    return index >= 0 && index < 6 ? names[index] : std::to_string(index);
}

inline std::string Number(float value)
{
    char text[32];
    std::snprintf(text, sizeof text, "%g", static_cast<double>(value));
    return text;
}

inline std::string NameOf(const Ref<dfControl>& control)
{
    return control ? control->get_gameObject()->get_name()->ToUtf8() : std::string("none");
}

// Every mouse and drag event of the listened controls, in order: "b1.Click L 1" (buttons, clicks; a wheel event
// adds "w=" and its delta, a move "d=" and its move delta), "b1.DragEnd Dropped ->b2" (state, the target when set).
class EventRecorder
{
public:
    std::vector<Heard> heard;
    int frame = 0;

    void Listen(const Ref<dfControl>& control)
    {
        Mouse(control, control->MouseEnter, "MouseEnter");
        Mouse(control, control->MouseLeave, "MouseLeave");
        Mouse(control, control->MouseDown, "MouseDown");
        Mouse(control, control->MouseUp, "MouseUp");
        Mouse(control, control->Click, "Click");
        Mouse(control, control->DoubleClick, "DoubleClick");
        Mouse(control, control->MouseHover, "MouseHover");
        Mouse(control, control->MouseMove, "MouseMove");
        Mouse(control, control->MouseWheel, "MouseWheel");
        Drag(control, control->DragStart, "DragStart");
        Drag(control, control->DragEnter, "DragEnter");
        Drag(control, control->DragOver, "DragOver");
        Drag(control, control->DragLeave, "DragLeave");
        Drag(control, control->DragDrop, "DragDrop");
        Drag(control, control->DragEnd, "DragEnd");
    }

    Log Texts() const
    {
        Log texts;
        for (const Heard& entry : heard)
            texts.push_back(entry.text);
        return texts;
    }
    // The frames (counted from 0 in the run) in which an event of this text was heard.
    std::vector<int> FramesOf(const std::string& text) const
    {
        std::vector<int> frames;
        for (const Heard& entry : heard)
            if (entry.text == text)
                frames.push_back(entry.frame);
        return frames;
    }

private:
    template <class EventT>
    void Mouse(const Ref<dfControl>& control, EventT& event, const std::string& name)
    {
        const std::string prefix = NameOf(control) + "." + name;
        event.Add(GuiKit::dfMouseEventHandler::FromCallable(
            [this, prefix, name](Ref<dfControl> sender, Ref<GuiKit::dfMouseEventArgs> args) {
                if (args->Source.Get() != sender.Get())
                    return;
                std::string text = prefix + " " + ButtonsText(args->Buttons) + " " + std::to_string(args->Clicks);
                if (name == "MouseWheel")
                    text += " w=" + Number(args->WheelDelta);
                if (name == "MouseMove")
                    text += " d=(" + Number(args->MoveDelta.x) + "," + Number(args->MoveDelta.y) + ")";
                heard.push_back({text, frame, args, nullptr});
            }));
    }
    template <class EventT>
    void Drag(const Ref<dfControl>& control, EventT& event, const std::string& name)
    {
        const std::string prefix = NameOf(control) + "." + name;
        event.Add(GuiKit::dfDragEventHandler::FromCallable(
            [this, prefix](Ref<dfControl> sender, Ref<GuiKit::dfDragEventArgs> args) {
                if (args->Source.Get() != sender.Get())
                    return;
                std::string text = prefix + " " + StateText(args->State);
                if (args->Target)
                    text += " ->" + NameOf(args->Target);
                heard.push_back({text, frame, nullptr, args});
            }));
    }
};

// A panel holding two overlapping buttons b1 and b2, all listened to; the dispatcher under test runs for the root's
// input manager, whose own frames are kept out (disabled).
class MouseInputTest : public guikittest::GuiKitTest
{
protected:
    void SetUp() override
    {
        GuiKitTest::SetUp();
        m_Manager = m_Root->inputManager;
        m_Manager->set_enabled(false);
        m_Panel = AddControl<GuiKit::dfPanel>(nullptr, "panel");
        m_Panel->set_Size({4, 2});
        m_B1 = AddControl<GuiKit::dfButton>(m_Panel, "b1");
        m_B1->set_Size({2, 1});
        m_B2 = AddControl<GuiKit::dfButton>(m_Panel, "b2");
        m_B2->set_Size({2, 1});
        m_B2->set_RelativePosition({1, 0, 0});
        Step();
        // Clear of the start-up, where clicks meet the last click time 0 that stands for none.
        AdvanceTime(1.0);
        m_Adapter = managed::New<ScriptedMouseAdapter>();
        for (const Ref<dfControl>& control : {Ref<dfControl>(m_Panel), Ref<dfControl>(m_B1), Ref<dfControl>(m_B2)})
            m_Heard.Listen(control);
        Restart();
    }

    // A new dispatcher, its first frame over nothing (the pointer's first move, from the lowest position, goes to
    // no control), nothing heard and no focus.
    void Restart()
    {
        m_Dispatcher = managed::New<GuiKit::dfInputManager::MouseInputManager>();
        Script settle;
        Run(settle.Idle(nullptr));
        m_Heard.heard.clear();
        GuiKit::dfGUIManager::SetFocus(nullptr);
    }

    void TearDown() override
    {
        m_Dispatcher.Reset();
        m_Adapter.Reset();
        m_Heard.heard.clear();
        m_Panel.Reset();
        m_B1.Reset();
        m_B2.Reset();
        m_Manager.Reset();
        GuiKitTest::TearDown();
    }

    // The frame's pointer ray: through the pointer position, straight into the screen.
    static Ray RayAt(Vector2 position) { return Ray(Vector3(position.x, position.y, -10.0f), Vector3(0, 0, 1)); }

    // Each frame: its action, the adapter's state, one ProcessInput with the frame's pick, then the clock.
    void Run(const Script& script)
    {
        for (size_t i = 0; i < script.frames.size(); ++i)
        {
            const Frame& frame = script.frames[i];
            if (frame.before)
                frame.before();
            m_Heard.frame = static_cast<int>(i);
            m_Adapter->state = frame.state;
            m_Dispatcher->ProcessInput(m_Manager, m_Adapter, RayAt(frame.state.position), frame.pick, m_RetainFocus);
            AdvanceTime(frame.after);
        }
    }

    Ref<GuiKit::dfInputManager> m_Manager;
    Ref<GuiKit::dfPanel> m_Panel;
    Ref<GuiKit::dfButton> m_B1;
    Ref<GuiKit::dfButton> m_B2;
    Ref<GuiKit::dfInputManager::MouseInputManager> m_Dispatcher;
    Ref<ScriptedMouseAdapter> m_Adapter;
    EventRecorder m_Heard;
    bool m_RetainFocus = false;
};

} // namespace mouseinputtest
