#pragma once
// Managed test scripts of the script-component tests, and the helpers that
// put them on game objects and run frames. Every script appends what it was
// called for to Events().
#include <string>
#include <vector>
#include "Platform/Managed/Enumerator.h"
#include "Platform/Managed/Exception.h"
#include "Platform/Managed/Routine.h"
#include "Runtime/Core/BaseClasses/GameObject.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/Tests/MonoTestSupport.h"
#include "ScriptApi/Core/MonoBehaviour.h"

namespace behaviourtest
{
inline std::vector<std::string>& Events()
{
    static std::vector<std::string> events;
    return events;
}
inline void Log(const std::string& event) { Events().push_back(event); }
inline std::string Joined()
{
    std::string all;
    for (const std::string& event : Events())
        all += (all.empty() ? "" : ",") + event;
    return all;
}

// Makes an active game object with a Transform and adds the script class.
MonoBehaviour* AddScript(GameObject& gameObject, const char* className);
GameObject* MakeGameObject(const char* name);
// One player-loop frame: time, start-up delayed pass, one fixed step,
// Update, LateUpdate, end of frame.
void RunFrame();
void Destroy(GameObject* gameObject);
} // namespace behaviourtest
