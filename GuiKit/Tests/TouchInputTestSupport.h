#pragma once
// Touch dispatch tests: a touch source scripted frame by frame, a recorder of each control's events with their
// arguments, and a fixture whose root maps one virtual pixel to one screen pixel, so that a control's position
// and size are where it shows on screen (x right, y down from the window's top; screen y is up from its bottom).
//
//   Frame({Touch(0, Began, At(a, {5, 5}))});   // one frame's touches, dispatched through real ray casts
//   EXPECT_EQ(Log(), (Lines{"a Enter 0 (105,95)", "a Down 0 (105,95)"}));

#include "GuiKit/Input/IDFTouchInputSource.h"
#include "GuiKit/Input/dfInputManager.h"
#include "GuiKit/Input/dfTouchInfo.h"
#include "GuiKit/Input/dfTouchInputManager.h"
#include "GuiKit/Tests/GuiKitTestSupport.h"
#include "GuiKit/Tests/InputTestSupport.h"

#include "ScriptApi/GUI/EventCalls.h"
#include "ScriptApi/GUI/GUI.h"

#include <cmath>
#include <cstdio>
#include <initializer_list>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace touchinputtest {

using namespace GuiKit;
using managed::Ref;
using VelmoEngine::TouchPhase;
using VelmoEngine::Vector2;
using VelmoEngine::Vector3;
using Lines = std::vector<std::string>;
using TouchInputManager = dfInputManager::TouchInputManager;

// The touches of the current frame, as a test writes them.
class ScriptedTouchSource : public managed::Object, public IDFTouchInputSource
{
    VELMO_MEMBERS(ScriptedTouchSource)
    VELMO_FIELDS(0, touches)
    VELMO_INTERFACES(IDFTouchInputSource)

public:
    ScriptedTouchSource() : touches(managed::New<TouchList>()) {}

    int32_t get_TouchCount() override { return touches->GetCount(); }
    Ref<TouchList> get_Touches() override { return touches; }
    void Update() override {}
    dfTouchInfo GetTouch(int32_t index) override { return touches->GetItem(index); }

    void Set(const std::vector<dfTouchInfo>& frame)
    {
        touches->Clear();
        for (const dfTouchInfo& touch : frame)
            touches->Add(touch);
    }

    Ref<TouchList> touches;
};

inline monotest::ScriptImageRegistration s_TouchTestClasses(monotest::kTestScriptsImage, [](managed::Image& image) {
    GuiKit::RegisterGuiKitImage();
    managed::ClassBuilder<ScriptedTouchSource>(image, "", "TouchInputTest+ScriptedTouchSource").Members();
});

inline std::string Pixel(Vector2 p)
{
    char text[48];
    std::snprintf(text, sizeof text, "(%g,%g)", std::round(p.x), std::round(p.y));
    return text;
}

inline std::string FingerIds(const Ref<dfTouchEventArgs::TouchList>& touches)
{
    std::string ids = "[";
    for (int32_t i = 0; touches && i < touches->GetCount(); ++i)
        ids += (i ? "," : "") + std::to_string(touches->GetItem(i).m_FingerId);
    return ids + "]";
}

inline const char* StateName(dfDragDropState state)
{
    static const char* const kNames[] = {"None", "Dragging", "Dropped", "Denied", "Cancelled", "CancelledNoTarget"};
    const int32_t index = static_cast<int32_t>(state);
    return index >= 0 && index < 6 ? kNames[index] : "?";
}

inline std::string Name(const Ref<dfControl>& control)
{
    return control ? control->get_gameObject()->get_name()->ToUtf8() : std::string("-");
}

class TouchInputTest : public guikittest::GuiKitTest
{
protected:
    static constexpr float kWindowHeight = static_cast<float>(guikittest::kWindowHeight);

    void SetUp() override
    {
        GuiKitTest::SetUp();
        guikittest::FakeInput::Install();
        // One virtual pixel per screen pixel: the virtual screen is the window.
        m_Root->fixedWidth = guikittest::kWindowWidth;
        m_Root->fixedHeight = guikittest::kWindowHeight;
        // A manager of its own, without a camera: it dispatches nothing by itself, and holds the click radius and
        // the source the trackers read.
        Ref<VelmoEngine::GameObject> owner = MakeGameObject("touch manager");
        m_Manager = managed::As<dfInputManager>(owner->AddComponent(managed::TypeOf<dfInputManager>()));
        m_Source = managed::New<ScriptedTouchSource>();
        m_Manager->set_TouchInputSource(m_Source);
        m_Touch = managed::New<TouchInputManager>(m_Manager);
        dfInputManager::ControlUnderMouse.Reset();
    }

    void TearDown() override
    {
        dfInputManager::ControlUnderMouse.Reset();
        m_Touch.Reset();
        m_Source.Reset();
        m_Manager.Reset();
        m_Seen.clear();
        m_Held.clear();
        m_Log.clear();
        // The fake input calls stay bound after the test: a later suite's Time.deltaTime must not read this one's.
        guikittest::FakeInput::State() = guikittest::FakeInputState();
        GuiKitTest::TearDown();
    }

    // A control at a virtual pixel position (y down) with its events recorded.
    template <class T = dfControl>
    Ref<T> Place(const std::string& name, Vector2 position, Vector2 size, Ref<VelmoEngine::Component> parent = nullptr)
    {
        Ref<T> control = AddControl<T>(parent, name);
        control->set_Size(size);
        control->set_RelativePosition(Vector3(position.x, position.y, 0.0f));
        Record(control);
        return control;
    }

    // Start, layout, the camera standing back from the root as the root places it, and the physics step that
    // moves the colliders.
    void Settle()
    {
        Step();
        m_Root->UpdateRenderCamera(m_Camera);
        Step();
    }

    // A screen pixel (y up) at a pixel of the control from its upper-left corner (y down).
    static Vector2 At(const Ref<dfControl>& control, Vector2 pixel)
    {
        const Vector3 corner = control->GetAbsolutePosition();
        return Vector2(corner.x + pixel.x, kWindowHeight - (corner.y + pixel.y));
    }

    static dfTouchInfo Touch(int32_t finger, TouchPhase phase, Vector2 position, int32_t taps = 1,
                             Vector2 delta = {}, float timeDelta = 0.05f)
    {
        return dfTouchInfo(finger, phase, taps, position, delta, timeDelta);
    }

    // One frame: the source's touches, then the dispatcher over the root with the fixture's camera.
    void Frame(const std::vector<dfTouchInfo>& touches)
    {
        m_Source->Set(touches);
        m_Touch->Process(m_Root->get_transform(), m_Camera, m_Source, false);
        AdvanceTime(guikittest::kFrameTime);
    }

    // The events recorded since the last call.
    Lines Log()
    {
        Lines out;
        out.swap(m_Log);
        return out;
    }

    void Record(const Ref<dfControl>& control)
    {
        const std::string name = Name(control);
        auto mouse = [this, name](const char* event) {
            return dfMouseEventHandler::FromCallable([this, name, event](Ref<dfControl>, Ref<dfMouseEventArgs> args) {
                Note(args);
                std::string line = name + " " + event;
                if (Ref<dfTouchEventArgs> touch = managed::As<dfTouchEventArgs>(args))
                    line += " " + std::to_string(touch->Touch.m_FingerId);
                if (args->Clicks != 1)
                    line += " taps " + std::to_string(args->Clicks);
                m_Log.push_back(line + " " + Pixel(args->Position));
            });
        };
        using MouseEvent = dfControl::Event<Ref<dfMouseEventArgs>> dfControl::*;
        const std::pair<MouseEvent, const char*> mouseEvents[] = {{&dfControl::MouseEnter, "Enter"},
            {&dfControl::MouseDown, "Down"}, {&dfControl::MouseMove, "Move"}, {&dfControl::MouseHover, "Hover"},
            {&dfControl::MouseLeave, "Leave"}, {&dfControl::MouseUp, "Up"}, {&dfControl::Click, "Click"},
            {&dfControl::DoubleClick, "DoubleClick"}, {&dfControl::MouseWheel, "Wheel"}};
        for (const auto& [field, label] : mouseEvents)
            (control.Get()->*field).Add(mouse(label));
        control->MultiTouch.Add(dfTouchEventHandler::FromCallable([this, name](Ref<dfControl>, Ref<dfTouchEventArgs> args) {
            Note(args);
            m_Log.push_back(name + " MultiTouch " + FingerIds(args->Touches) + " " + Pixel(args->Position));
        }));
        control->MultiTouchEnd.Add(
            dfControlEventHandler::FromCallable([this, name](Ref<dfControl>) { m_Log.push_back(name + " MultiTouchEnd"); }));
        auto drag = [this, name](const char* event) {
            return dfDragEventHandler::FromCallable([this, name, event](Ref<dfControl>, Ref<dfDragEventArgs> args) {
                Note(args);
                std::string line = name + " " + event + " " + StateName(args->State);
                if (args->Target)
                    line += " on " + Name(args->Target);
                m_Log.push_back(line + " " + Pixel(args->Position));
            });
        };
        using DragEvent = dfControl::Event<Ref<dfDragEventArgs>> dfControl::*;
        const std::pair<DragEvent, const char*> dragEvents[] = {{&dfControl::DragStart, "DragStart"},
            {&dfControl::DragEnd, "DragEnd"}, {&dfControl::DragDrop, "DragDrop"}, {&dfControl::DragEnter, "DragEnter"},
            {&dfControl::DragOver, "DragOver"}, {&dfControl::DragLeave, "DragLeave"}};
        for (const auto& [field, label] : dragEvents)
            (control.Get()->*field).Add(drag(label));
    }

    // Every argument object a handler saw, to tell whether one was handed out twice.
    void Note(const Ref<dfControlEventArgs>& args)
    {
        if (!m_Seen.insert(args.Get()).second)
            m_Reused = true;
        m_Held.push_back(args);  // no address is reused while the test runs
    }

    Ref<dfInputManager> m_Manager;
    Ref<ScriptedTouchSource> m_Source;
    Ref<TouchInputManager> m_Touch;
    Lines m_Log;
    std::set<const void*> m_Seen;
    std::vector<Ref<dfControlEventArgs>> m_Held;
    bool m_Reused = false;
};

} // namespace touchinputtest
