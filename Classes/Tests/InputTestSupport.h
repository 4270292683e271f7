#pragma once
// Test support for the shell's input layer: the engine with its scripting
// bridge (monotest), the touch table, mouse emulation, input manager and
// event queue back to their start for each test, a 640 x 960 pixel screen,
// and platform touches made by hand.
#include <gtest/gtest.h>
#include <memory>
#include <vector>
#include "Classes/Velmo/TouchInput.h"
#include "Classes/Velmo/TouchToMouse.h"
#include "Platform/Apple/Touch.h"
#include "Platform/Apple/View.h"
#include "Runtime/Core/Misc/RuntimeStartup.h"
#include "Runtime/Mono/Tests/MonoTestSupport.h"
#include "Runtime/Scene/InputEvent.h"
#include "Runtime/Scene/InputManager.h"
#include "Runtime/Scene/ScreenManager.h"

namespace inputtest
{
constexpr int kScreenWidth = 640;
constexpr int kScreenHeight = 960;

class InputTest : public monotest::MonoTest
{
protected:
    void SetUp() override
    {
        RuntimeInitialize();
        monotest::MonoTest::SetUp();
        GetScreenManager().SetScreenSize(kScreenWidth, kScreenHeight);
        InitTouchInput();
        ResetTouchMouseEmulation();
        GetInputEventQueue().Clear();
        InputManager& input = GetInputManager();
        input.ResetInputAxes();
        input.InputEndFrame();
        input.SetMousePosition(Vector2f());
        input.SetSimulateMouseWithTouches(true);
        m_View = std::make_unique<apple::Window>(apple::MakeRect(0, 0, 320, 480));
        SetTouchMainView(m_View.get());
    }
    void TearDown() override
    {
        SetTouchMainView(nullptr);
        InitTouchInput();
        GetInputEventQueue().Clear();
    }

    // A touch of view at (x, y) points; it stays where it began until moved.
    apple::Touch& Finger(float x, float y, apple::View* view = nullptr)
    {
        m_Touches.push_back(std::make_unique<apple::Touch>());
        apple::Touch& touch = *m_Touches.back();
        touch.view = view != nullptr ? view : m_View.get();
        touch.location = touch.previousLocation = apple::Point{x, y};
        touch.phase = apple::kTouchPhaseBegan;
        return touch;
    }
    static void Move(apple::Touch& touch, float x, float y, double timestamp)
    {
        touch.previousLocation = touch.location;
        touch.location = apple::Point{x, y};
        touch.phase = apple::kTouchPhaseMoved;
        touch.timestamp = timestamp;
    }
    // One event of the changed touches; every touch down is all of them
    // unless given.
    static void Send(std::vector<apple::Touch*> changed, std::vector<apple::Touch*> all)
    {
        ProcessTouches(changed, all);
    }
    static void Send(std::vector<apple::Touch*> changed) { ProcessTouches(changed, changed); }

    // The frame's touches the input manager was given.
    static unsigned ReportedCount() { return GetInputManager().GetTouchCount(); }
    static Touch Reported(unsigned index)
    {
        Touch touch;
        touch.fingerId = -1;
        EXPECT_TRUE(GetInputManager().GetTouch(index, touch)) << "no reported touch " << index;
        return touch;
    }
    // The frame's events, in posting order.
    static std::vector<InputEvent> Events()
    {
        std::vector<InputEvent> events;
        for (size_t i = 0; i < GetInputEventQueue().GetEventCount(); ++i)
            events.push_back(GetInputEventQueue().GetEvent(i));
        return events;
    }
    // The input frame the player loop would run: events and key changes of
    // the last frame forgotten, then the shell's input step.
    static void NextFrame()
    {
        GetInputEventQueue().Clear();
        GetInputManager().InputEndFrame();
        EndInputFrame();
    }

    std::unique_ptr<apple::Window> m_View;
    std::vector<std::unique_ptr<apple::Touch>> m_Touches;
};
} // namespace inputtest
