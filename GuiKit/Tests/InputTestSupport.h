#pragma once
// Fake engine input for the kit's input tests: keys, buttons, the pointer, axes, the typed string, touches, the
// on-screen keyboard's visibility, the editor flag and the frame's delta time, as scripts read them through
// VelmoEngine.Input, TouchScreenKeyboard, Application and Time.
//
//   class MyInputTest : public guikittest::GuiKitTest {
//       void SetUp() override { GuiKitTest::SetUp(); guikittest::FakeInput::Install(); }
//   };
//   auto& input = guikittest::FakeInput::State();
//   input.mousePosition = {10, 20};
//   input.buttonsDown.insert(0);       // the primary button went down this frame
//   Step();
//   input.EndFrame();                  // clears the went-down / went-up sets and the typed string
//
// Install binds the fakes (once per process; a test suite that reads the real engine input binds its own) and
// resets the state. Nothing is held, no touch, not the editor, the keyboard hidden, delta time unset (< 0: the
// engine's own frame time is answered).

#include "ScriptApi/Device/Input.h"
#include "ScriptApi/Device/InputCalls.h"
#include "ScriptApi/Device/DeviceCalls.h"
#include "ScriptApi/Core/ApplicationCalls.h"
#include "ScriptApi/Core/TimeCalls.h"
#include "ScriptApi/EngineCallTable.h"

#include "Platform/Managed/String.h"

#include "Runtime/Scene/TimeManager.h"

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace guikittest {

struct FakeInputState
{
    std::set<int32_t> keysHeld, keysDown, keysUp;        // engine key codes
    std::set<int32_t> buttonsHeld, buttonsDown, buttonsUp;  // mouse buttons 0, 1, 2
    VelmoEngine::Vector3 mousePosition;
    std::map<std::string, float> axes;                   // by axis name; a missing axis reads 0
    std::string inputString;                             // typed this frame (UTF-8)
    std::vector<VelmoEngine::Touch> touches;
    bool keyboardVisible = false;
    bool isEditor = false;
    float deltaTime = -1.0f;                              // < 0: the engine's own
    bool simulateMouseWithTouches = true;                 // as the last set left it
    int simulateMouseWrites = 0;

    // The end of a frame: what went down or up and the typed string are gone; what is held stays.
    void EndFrame()
    {
        keysDown.clear();
        keysUp.clear();
        buttonsDown.clear();
        buttonsUp.clear();
        inputString.clear();
    }
};

class FakeInput
{
public:
    static FakeInputState& State()
    {
        static FakeInputState state;
        return state;
    }

    static void Install()
    {
        State() = FakeInputState();
        // Bound on every install: other fixtures (the text box's keyboard) bind some of the same calls.
        const bool bound = [] {
            namespace ec = VelmoEngine::EngineCall;
            using managed::Ref;
            using managed::String;
            ec::RegisterEngineCall(ec::Input_GetKeyInt, [](int32_t key) { return State().keysHeld.count(key) > 0; });
            ec::RegisterEngineCall(ec::Input_GetKeyDownInt,
                                   [](int32_t key) { return State().keysDown.count(key) > 0; });
            ec::RegisterEngineCall(ec::Input_GetKeyUpInt, [](int32_t key) { return State().keysUp.count(key) > 0; });
            ec::RegisterEngineCall(ec::Input_GetAxis, [](const String* name) {
                if (name == nullptr)
                    return 0.0f;
                auto it = State().axes.find(const_cast<String*>(name)->ToUtf8());
                return it == State().axes.end() ? 0.0f : it->second;
            });
            ec::RegisterEngineCall(ec::Input_GetMouseButton,
                                   [](int32_t button) { return State().buttonsHeld.count(button) > 0; });
            ec::RegisterEngineCall(ec::Input_GetMouseButtonDown,
                                   [](int32_t button) { return State().buttonsDown.count(button) > 0; });
            ec::RegisterEngineCall(ec::Input_GetMouseButtonUp,
                                   [](int32_t button) { return State().buttonsUp.count(button) > 0; });
            ec::RegisterEngineCall(ec::Input_get_mousePosition,
                                   [](VelmoEngine::Vector3* value) { *value = State().mousePosition; });
            ec::RegisterEngineCall(ec::Input_set_simulateMouseWithTouches, [](bool value) {
                State().simulateMouseWithTouches = value;
                ++State().simulateMouseWrites;
            });
            ec::RegisterEngineCall(ec::Input_get_inputString,
                                   []() -> Ref<String> { return String::FromUtf8(State().inputString); });
            ec::RegisterEngineCall(ec::Input_get_touchCount,
                                   [] { return static_cast<int32_t>(State().touches.size()); });
            ec::RegisterEngineCall(ec::Input_GetTouch, [](int32_t index, VelmoEngine::Touch* touch) {
                if (index >= 0 && index < static_cast<int32_t>(State().touches.size()))
                    *touch = State().touches[static_cast<size_t>(index)];
            });
            ec::RegisterEngineCall(ec::TouchScreenKeyboard_get_visible, [] { return State().keyboardVisible; });
            ec::RegisterEngineCall(ec::Application_get_isEditor, [] { return State().isEditor; });
            ec::RegisterEngineCall(ec::Time_get_deltaTime, [] {
                return State().deltaTime >= 0.0f ? State().deltaTime : GetTimeManager().GetDeltaTime();
            });
            return true;
        }();
        (void)bound;
    }

    // A touch record as the engine writes it.
    static VelmoEngine::Touch MakeTouch(int32_t fingerId, VelmoEngine::TouchPhase phase, VelmoEngine::Vector2 position,
                                        VelmoEngine::Vector2 delta = {}, float timeDelta = 0.05f, int32_t taps = 1)
    {
        VelmoEngine::Touch touch;
        touch.m_FingerId = fingerId;
        touch.m_Position = position;
        touch.m_RawPosition = position;
        touch.m_PositionDelta = delta;
        touch.m_TimeDelta = timeDelta;
        touch.m_TapCount = taps;
        touch.m_Phase = phase;
        return touch;
    }
};

} // namespace guikittest
