#pragma once
// The game-controller framework, loaded at run time. This stand-in's bundle
// loads only while a test (or the shell's event script) has installed it, and
// its controller list holds only the controllers scripted here.
#include <vector>

namespace apple
{
struct ControllerButton
{
    float value = 0.0f;
    bool pressed = false;
};

struct ControllerAxis
{
    float value = 0.0f;
};

struct DirectionPad
{
    ControllerAxis xAxis, yAxis;
    ControllerButton up, down, left, right;
};

struct GamepadProfile
{
    DirectionPad dpad;
    ControllerButton buttonA, buttonB, buttonX, buttonY;
    ControllerButton leftShoulder, rightShoulder;
};

struct ExtendedGamepadProfile
{
    DirectionPad dpad;
    DirectionPad leftThumbstick, rightThumbstick;
    ControllerButton buttonA, buttonB, buttonX, buttonY;
    ControllerButton leftShoulder, rightShoulder;
    ControllerButton leftTrigger, rightTrigger;
};

class GameController;
typedef void (*ControllerPausedHandler)(GameController* controller);

class GameController
{
public:
    explicit GameController(bool extended) : m_HasExtended(extended) {}
    // Every controller has the standard profile; the extended one only when made so.
    GamepadProfile gamepad;
    ExtendedGamepadProfile* GetExtendedGamepad() { return m_HasExtended ? &m_Extended : nullptr; }
    ControllerPausedHandler controllerPausedHandler = nullptr;

    // The controller's pause button: runs the handler when there is one.
    void PressPause();

private:
    bool m_HasExtended;
    ExtendedGamepadProfile m_Extended;
};

// The "GCController" class object of the framework.
class GameControllerClass
{
public:
    bool RespondsToSelector(const char* selector) const;
    // The connected controllers, in connection order.
    std::vector<GameController*> GetControllers() const;
};

class FrameworkBundle
{
public:
    // The bundle at that path when it can be loaded (this stand-in: only the
    // game-controller framework's path, and only while installed); null else.
    static FrameworkBundle* Load(const char* path);
    // A class of the bundle by name; null when it has none.
    GameControllerClass* GetClassNamed(const char* name);
};

constexpr const char* kGameControllerFrameworkPath = "/System/Library/Frameworks/GameController.framework";

namespace GameControllerScript
{
// The framework's presence (default: absent).
void SetFrameworkInstalled(bool installed);
// A new connected controller (owned here), with or without the extended profile.
GameController& ConnectController(bool extended);
void DisconnectController(GameController& controller);
// Framework absent, every controller gone.
void Reset();
}
}
