#pragma once
// The script entry points for creating game objects and adding components,
// behind "VelmoEngine.GameObject::Internal_CreateGameObject", "AddComponent"
// and "Internal_AddComponentWithType". Main thread only.
#include "Runtime/Mono/ScriptingTypes.h"
#include "ScriptApi/Core/Component.h"

class GameObject;
namespace managed
{
class String;
class Type;
}

// A new active game object named name ("New Game Object" for null) with a
// Transform; the caller binds its managed object to it.
GameObject* CreateGameObjectForScript(const managed::String* name);
// AddComponentByName; a refusal is logged as a log entry (mode 4) with the
// game object as context and gives null.
managed::Ref<VelmoEngine::Component> AddComponentForScript(GameObject& gameObject, const char* className);
// A script class (derived from MonoBehaviour) adds a script component, making
// its script asset first when it has none; any other class the engine class
// of the same name (-1 when there is none, which the rules refuse). Refusals
// as above; a null or unknown type gives null silently.
managed::Ref<VelmoEngine::Component> AddComponentWithTypeForScript(GameObject& gameObject, ScriptingObjectPtr type);
