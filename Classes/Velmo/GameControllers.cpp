/*
 * Copies the state of the platform's game controllers into the input manager, once per poll.
 * InitGameControllers finds the controller class, and until it succeeds polling and pause handling
 * do nothing. A controller's place in the platform's list gives its joystick number, starting at
 * 1. Pause arrives through a callback, so it is kept in a flag that the next poll turns into a
 * press of button 0.
 */
#include "Classes/Velmo/GameControllers.h"

#include <cstdio>
#include "Platform/Apple/GameController.h"
#include "Runtime/Scene/InputManager.h"

namespace
{
apple::GameControllerClass* s_ControllerClass = nullptr;
bool s_ControllersInitialized = false;
bool s_ControllerPauseFlags[4] = {};

void SetControllerButton(int joystick, int button, const apple::ControllerButton& state)
{
    SetJoystickButton(joystick, button, state.pressed);
}

void SetDirectionPadButtons(int joystick, const apple::DirectionPad& pad)
{
    SetControllerButton(joystick, 4, pad.up);
    SetControllerButton(joystick, 5, pad.right);
    SetControllerButton(joystick, 6, pad.down);
    SetControllerButton(joystick, 7, pad.left);
}

// A template, so that both profile types can be read through the same member names.
template<class Profile>
void SetFaceAndShoulderButtons(int joystick, const Profile& profile)
{
    SetControllerButton(joystick, 14, profile.buttonA);
    SetControllerButton(joystick, 13, profile.buttonB);
    SetControllerButton(joystick, 12, profile.buttonY);
    SetControllerButton(joystick, 15, profile.buttonX);
    SetControllerButton(joystick, 8, profile.leftShoulder);
    SetControllerButton(joystick, 9, profile.rightShoulder);
}
}

void InitGameControllers()
{
    if (s_ControllersInitialized)
        return;
    // Set before loading, so a missing framework is not looked for again until
    // ResetGameControllers clears it.
    s_ControllersInitialized = true;
    apple::FrameworkBundle* bundle = apple::FrameworkBundle::Load(apple::kGameControllerFrameworkPath);
    if (bundle == nullptr)
        return;
    apple::GameControllerClass* controllerClass = bundle->GetClassNamed("GCController");
    if (controllerClass != nullptr && controllerClass->RespondsToSelector("controllers"))
        s_ControllerClass = controllerClass;
}

void PollGameControllers()
{
    if (s_ControllerClass == nullptr)
        return;
    const std::vector<apple::GameController*> controllers = s_ControllerClass->GetControllers();
    for (size_t i = 0; i < controllers.size(); ++i)
    {
        apple::GameController& controller = *controllers[i];
        const int n = static_cast<int>(i) + 1;
        if (controller.controllerPausedHandler == nullptr)
            controller.controllerPausedHandler = &OnControllerPaused;
        if (const apple::ExtendedGamepadProfile* extended = controller.GetExtendedGamepad())
        {
            SetJoystickAxis(n, 0, extended->leftThumbstick.xAxis.value);
            // The platform reports up as positive and the input manager receives it as negative: a
            // stick pushed fully up reads 1 and is stored as -1.
            SetJoystickAxis(n, 1, -extended->leftThumbstick.yAxis.value);
            SetJoystickAxis(n, 2, extended->rightThumbstick.xAxis.value);
            SetJoystickAxis(n, 3, -extended->rightThumbstick.yAxis.value);
            SetDirectionPadButtons(n, extended->dpad);
            SetFaceAndShoulderButtons(n, *extended);
            SetControllerButton(n, 10, extended->leftTrigger);
            SetControllerButton(n, 11, extended->rightTrigger);
        }
        else
        {
            // The basic profile supplies no sticks or triggers: its d-pad drives axes 0 and 1 as
            // well as buttons 4 to 7, and axes 2 and 3 and buttons 10 and 11 are not written.
            const apple::GamepadProfile& gamepad = controller.gamepad;
            SetJoystickAxis(n, 0, gamepad.dpad.xAxis.value);
            SetJoystickAxis(n, 1, -gamepad.dpad.yAxis.value);
            SetDirectionPadButtons(n, gamepad.dpad);
            SetFaceAndShoulderButtons(n, gamepad);
        }
        // Joysticks past the fourth have no pause flag: their button 0 stays up.
        bool paused = false;
        if (n <= 4)
        {
            // Read and cleared in the same poll, so the button goes up again at the next one
            // unless pause was pressed anew.
            paused = s_ControllerPauseFlags[n - 1];
            s_ControllerPauseFlags[n - 1] = false;
        }
        SetJoystickButton(n, 0, paused);
    }
}

void OnControllerPaused(apple::GameController* controller)
{
    if (s_ControllerClass == nullptr)
        return;
    const std::vector<apple::GameController*> controllers = s_ControllerClass->GetControllers();
    // Matches by pointer in the same list the poll walks, so flag i belongs to joystick i + 1.
    for (size_t i = 0; i < controllers.size() && i < 4; ++i)
        if (controllers[i] == controller)
            s_ControllerPauseFlags[i] = !s_ControllerPauseFlags[i];
}

// Sets two keys for one button: joystick 2, button 14 goes to "joystick 2 button 14" and to
// "joystick button 14", which names no joystick.
void SetJoystickButton(int joystick, int button, bool pressed)
{
    char name[128];
    std::snprintf(name, sizeof(name), "joystick %d button %d", joystick, button);
    SetInputKeyState(KeyNameToKeyCode(name), pressed);
    std::snprintf(name, sizeof(name), "joystick button %d", button);
    SetInputKeyState(KeyNameToKeyCode(name), pressed);
}

void SetJoystickAxis(int joystick, int axis, float value)
{
    if (InputManager* input = GetInputManagerPtr())
        input->SetJoystickAxis(joystick, axis, value);
}

void SetInputKeyState(int keyCode, bool pressed)
{
    if (InputManager* input = GetInputManagerPtr())
        input->SetKeyState(keyCode, pressed);
}

void ResetGameControllers()
{
    s_ControllerClass = nullptr;
    s_ControllersInitialized = false;
    for (bool& flag : s_ControllerPauseFlags)
        flag = false;
}
