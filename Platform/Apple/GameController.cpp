/*
 * Scripts a game-controller framework in memory: the script functions install it and add or drop
 * controllers, and callers then load the bundle, ask it for the class and list the controllers.
 * The bundle and class objects keep no data of their own; their methods read one shared state.
 * Nothing here locks, so calls on different threads need outside ordering.
 */
#include "Platform/Apple/GameController.h"

#include <algorithm>
#include <cstring>
#include <memory>

namespace apple
{
namespace
{
struct ControllerFrameworkState
{
    bool installed = false;
    FrameworkBundle bundle;
    GameControllerClass controllerClass;
    // Owned by pointer, so a controller keeps its address while the vector grows; the reference
    // from ConnectController stays usable until that controller is disconnected or Reset runs.
    std::vector<std::unique_ptr<GameController>> controllers;
};

ControllerFrameworkState& ScriptedControllerFramework()
{
    // Allocated once and not deleted, so the state can still be used from destructors that run at
    // program exit.
    static ControllerFrameworkState* framework = new ControllerFrameworkState;
    return *framework;
}
}

void GameController::PressPause()
{
    if (controllerPausedHandler != nullptr)
        controllerPausedHandler(this);
}

bool GameControllerClass::RespondsToSelector(const char* selector) const
{
    return selector != nullptr && std::strcmp(selector, "controllers") == 0;
}

std::vector<GameController*> GameControllerClass::GetControllers() const
{
    std::vector<GameController*> list;
    for (const std::unique_ptr<GameController>& controller : ScriptedControllerFramework().controllers)
        list.push_back(controller.get());
    return list;
}

FrameworkBundle* FrameworkBundle::Load(const char* path)
{
    ControllerFrameworkState& framework = ScriptedControllerFramework();
    if (!framework.installed || path == nullptr || std::strcmp(path, kGameControllerFrameworkPath) != 0)
        return nullptr;
    return &framework.bundle;
}

GameControllerClass* FrameworkBundle::GetClassNamed(const char* name)
{
    if (name == nullptr || std::strcmp(name, "GCController") != 0)
        return nullptr;
    return &ScriptedControllerFramework().controllerClass;
}

namespace GameControllerScript
{
void SetFrameworkInstalled(bool installed)
{
    ScriptedControllerFramework().installed = installed;
}

GameController& ConnectController(bool extended)
{
    ScriptedControllerFramework().controllers.push_back(std::make_unique<GameController>(extended));
    return *ScriptedControllerFramework().controllers.back();
}

void DisconnectController(GameController& controller)
{
    // Matched by address, and the object is destroyed here: pointers to it from an earlier
    // GetControllers dangle afterwards.
    std::vector<std::unique_ptr<GameController>>& list = ScriptedControllerFramework().controllers;
    list.erase(std::remove_if(list.begin(), list.end(),
                              [&](const std::unique_ptr<GameController>& c) { return c.get() == &controller; }),
               list.end());
}

void Reset()
{
    ScriptedControllerFramework().installed = false;
    ScriptedControllerFramework().controllers.clear();
}
}
}
