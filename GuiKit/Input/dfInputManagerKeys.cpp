// The input manager's keys (the GUI's key events), typed characters, joystick and disable.
#include "GuiKit/Input/dfInputManager.h"

#include "GuiKit/Controls/dfControl.h"
#include "GuiKit/Input/IDFInputAdapter.h"
#include "GuiKit/Render/dfEventArgs.h"
#include "GuiKit/Render/dfGUIManager.h"

#include "ScriptApi/Core/Time.h"
#include "ScriptApi/Device/Input.h"
#include "ScriptApi/GUI/GUI.h"
#include "ScriptApi/Rendering/Camera.h"

#include <cmath>

namespace GuiKit {

namespace inputmanagerkeys {

using managed::Ref;

constexpr int32_t kBackspace = 8;
constexpr int32_t kLineFeed = 10;
// The range runs from space to z. Key codes outside it, such as the arrows at 273 to 276, get no
// character in OnGUI.
constexpr int32_t kFirstCharacterKey = 32;
constexpr int32_t kLastCharacterKey = 122;

// The key codes that carry a character are ASCII, where every culture's case mapping is the same.
char16_t CaseOf(int32_t key, bool upper)
{
    // With upper set, 97 (a) becomes 65 (A). Codes that are not letters pass through unchanged, so
    // 49 stays the digit 1 even with shift held: no keyboard layout is consulted.
    const auto c = static_cast<char16_t>(key);
    if (upper && c >= u'a' && c <= u'z')
        return static_cast<char16_t>(c - u'a' + u'A');
    if (!upper && c >= u'A' && c <= u'Z')
        return static_cast<char16_t>(c - u'A' + u'a');
    return c;
}

// The joystick click's arguments: the left button at the screen point of the control's centre.
Ref<dfMouseEventArgs> ClickArgs(const Ref<dfControl>& control)
{
    VelmoEngine::Ray ray;
    VelmoEngine::Vector2 position;
    // Without a camera the click arguments are still made, with the ray and position left at their
    // defaults.
    if (Ref<VelmoEngine::Camera> camera = control->GetCamera())
    {
        const VelmoEngine::Vector3 screen = camera->WorldToScreenPoint(control->GetCenter());
        ray = camera->ScreenPointToRay(screen);
        position = VelmoEngine::Vector2(screen.x, screen.y);
    }
    return managed::New<dfMouseEventArgs>(control, dfMouseButtons::Left, 0, ray, position, 0.0f);
}

} // namespace inputmanagerkeys

// Passes key-down and key-up events to the focused control. Typed text takes a separate path,
// ProcessKeyboard and OnKeyPress, so one letter can reach the control both as a key and as a
// character.
void dfInputManager::OnGUI()
{
    using VelmoEngine::EventModifiers;
    using VelmoEngine::EventType;
    const Ref<VelmoEngine::Event> current = VelmoEngine::Event::get_current();
    if (!current || !renderCamera)
        return;
    const EventType type = current->get_type();
    if (type != EventType::keyDown && type != EventType::keyUp)
        return;
    const int32_t key = current->get_keyCode();
    if (key == 0)
        return;
    const auto modifiers = static_cast<int32_t>(current->get_modifiers());
    // The focus is static state shared by all managers. Without the IsUnderManager test, two
    // managers would both deliver the same key.
    const Ref<dfControl> focused = dfGUIManager::get_FocusedControl();
    if (!focused || !focused->get_IsEnabled() || !IsUnderManager(focused))
        return;
    const bool control = (modifiers & (static_cast<int32_t>(EventModifiers::Control) |
                                       static_cast<int32_t>(EventModifiers::Command))) != 0;
    const bool shift = (modifiers & static_cast<int32_t>(EventModifiers::Shift)) != 0;
    const bool alt = (modifiers & static_cast<int32_t>(EventModifiers::Alt)) != 0;
    Ref<dfKeyEventArgs> args = managed::New<dfKeyEventArgs>(focused, key, control, shift, alt);
    // Only shift decides the case here; the character is a convenience for key handlers, not the
    // typed text.
    if (key >= inputmanagerkeys::kFirstCharacterKey && key <= inputmanagerkeys::kLastCharacterKey)
        args->Character = inputmanagerkeys::CaseOf(key, shift);
    if (type == EventType::keyDown)
        focused->OnKeyDown(args);
    else
        focused->OnKeyUp(args);
}

// Returns true once there was typed text for a control of this manager, even if the loop skipped
// all its characters.
bool dfInputManager::ProcessKeyboard()
{
    const Ref<dfControl> focused = dfGUIManager::get_FocusedControl();
    if (!focused)
        return false;
    const Ref<managed::String> typed = VelmoEngine::Input::get_inputString();
    if (!typed || typed->GetLength() == 0 || !IsUnderManager(focused))
        return false;
    // Copied: a handler may type more.
    const std::u16string characters = typed->GetChars();
    // The whole string goes to the control that was focused at the start, even if a handler moves
    // the focus. A carriage return (13) is not filtered and does reach OnKeyPress.
    for (char16_t c : characters)
    {
        if (c == inputmanagerkeys::kBackspace || c == inputmanagerkeys::kLineFeed)
            continue;
        Ref<dfKeyEventArgs> args = managed::New<dfKeyEventArgs>(focused, static_cast<int32_t>(c), false, false, false);
        args->Character = c;
        focused->OnKeyPress(args);
    }
    return true;
}

void dfInputManager::SendKeyDown(const Ref<dfControl>& control, int32_t key)
{
    control->OnKeyDown(managed::New<dfKeyEventArgs>(control, key, false, false, false));
}

void dfInputManager::ProcessJoystick()
{
    const Ref<dfControl> focused = dfGUIManager::get_FocusedControl();
    if (!focused || !IsUnderManager(focused))
        return;
    const float h = adapter->GetAxis(horizontalAxis);
    const float v = adapter->GetAxis(verticalAxis);
    // A centred stick pushes the last check back so that the next push is sent at once. With a
    // frame of 0.02 s and an interval of 0.15 s it becomes -0.13, and at time 10 the difference of
    // 10.13 is far above 0.15.
    if (std::fabs(h) < 0.5f && std::fabs(v) <= 0.5f)
        lastAxisCheck = VelmoEngine::Time::get_deltaTime() - axisPollingInterval;
    const float now = VelmoEngine::Time::get_realtimeSinceStartup();
    // A stick that is held over repeats its key each time more than the interval has passed. Both
    // axes share the one timer, so a diagonal push sends the horizontal key and then the vertical
    // one in the same frame.
    if (now - lastAxisCheck > axisPollingInterval)
    {
        if (std::fabs(h) >= 0.5f)
        {
            lastAxisCheck = now;
            SendKeyDown(focused, h > 0.0f ? kKeyRight : kKeyLeft);
        }
        if (std::fabs(v) >= 0.5f)
        {
            lastAxisCheck = now;
            SendKeyDown(focused, v > 0.0f ? kKeyUp : kKeyDown);
        }
    }
    // A button of 0 turns the joystick click off.
    if (joystickClickButton != 0)
    {
        if (adapter->GetKeyDown(joystickClickButton))
        {
            focused->OnMouseDown(inputmanagerkeys::ClickArgs(focused));
            buttonDownTarget = focused;
        }
        if (adapter->GetKeyUp(joystickClickButton))
        {
            // It is a click only if the focus is still on the control that took the press. The
            // mouse-up goes to the control focused at the start of this call, and the target is
            // forgotten in both cases.
            if (buttonDownTarget == focused)
                focused->DoClick();
            focused->OnMouseUp(inputmanagerkeys::ClickArgs(focused));
            buttonDownTarget.Reset();
        }
    }
    // The default click button, 351, lies in this range, so its press also sends a key-down, after
    // the mouse-down above.
    for (int32_t key = kFirstJoystickKey; key <= kLastJoystickKey; ++key)
        if (adapter->GetKeyDown(key))
            SendKeyDown(focused, key);
}

void dfInputManager::OnDisable()
{
    // Focus held by a control of another manager is left alone.
    const Ref<dfControl> focused = dfGUIManager::get_FocusedControl();
    if (focused && IsUnderManager(focused))
        dfGUIManager::SetFocus(nullptr);
    // The latest hit is kept in a static: a screen that goes away must not stay alive in it.
    if (ControlUnderMouse && IsUnderManager(ControlUnderMouse))
        ControlUnderMouse = nullptr;
}

} // namespace GuiKit
