#pragma once
// The platform's game controllers as joysticks 1, 2, ... of the input
// manager: sticks and d-pad as joystick axes, buttons as joystick button keys,
// the pause button as button 0 once per press. Main thread.

namespace apple
{
class GameController;
}

// Once: loads the controller framework and keeps its controller class when
// it answers "controllers".
void InitGameControllers();
// Each frame (end of the input frame): every controller's state into the
// input manager.
void PollGameControllers();
// The platform's pause handler: toggles the pause flag of joysticks 1..4.
void OnControllerPaused(apple::GameController* controller);
// "joystick %d button %d" and "joystick button %d" keys.
void SetJoystickButton(int joystick, int button, bool pressed);
void SetJoystickAxis(int joystick, int axis, float value);
void SetInputKeyState(int keyCode, bool pressed);
// Forgets the framework, the class and the pause flags (tests).
void ResetGameControllers();
