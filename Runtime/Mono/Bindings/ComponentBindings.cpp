// "VelmoEngine.Component::..." bindings.
#include <string>
#include <utility>
#include "Platform/Managed/Array.h"
#include "Runtime/Core/BaseClasses/GameObject.h"
#include "Runtime/Mono/Bindings/BindingConventions.h"
#include "Runtime/Mono/Bindings/ComponentShortcuts.h"
#include "Runtime/Mono/Bindings/ScriptBindings.h"
#include "Runtime/Mono/FindObjectsOfType.h"
#include "Runtime/Mono/ScriptingObjectOperations.h"
#include "ScriptApi/EngineCalls.h"
#include "ScriptApi/GameObject.h"

namespace EC = VelmoEngine::EngineCall;
using managed::Ref;

namespace
{
GameObject& RequireGameObject(managed::Object* self)
{
    Component& component = ScriptingObjectToObjectChecked<Component>(self);
    GameObject* gameObject = component.GetGameObject();
    if (gameObject == nullptr)
        RaiseEngineException("The component is not attached to any game object!");
    return *gameObject;
}

Ref<managed::Object> Component_InternalGetTransform(managed::Object* self)
{
    GameObject& gameObject = RequireGameObject(self);
    return TwinResult<VelmoEngine::Transform>(gameObject.GetTransformComponent());
}

Ref<managed::Object> Component_InternalGetGameObject(managed::Object* self)
{
    Component& component = ScriptingObjectToObjectChecked<Component>(self);
    return TwinResult<VelmoEngine::GameObject>(component.GetGameObject());
}

Ref<managed::Object> Component_GetComponent(managed::Object* self, ScriptingObjectPtr type)
{
    return ScriptingGetComponentOfType(RequireGameObject(self), type);
}

Ref<managed::Object> Component_GetComponents(managed::Object* self, ScriptingObjectPtr type)
{
    return ScriptingGetComponentsOfType(RequireGameObject(self), type, false, false, true, false);
}

Ref<managed::Object> Component_GetComponentsWithCorrectReturnType(managed::Object* self,
                                                                           ScriptingObjectPtr type)
{
    return ScriptingGetComponentsOfType(RequireGameObject(self), type, true, false, true, false);
}

void Component_SendMessage(managed::Object* self, const managed::String* methodName, managed::Object* value,
                           int32_t /*options*/)
{
    GameObject& gameObject = RequireGameObject(self);
    SendMessageToGameObject(gameObject, BindingStringArgument(methodName).c_str(), value);
}

template<int Index>
Ref<managed::Object> Component_Shortcut(managed::Object* self)
{
    return GetShortcutComponent(RequireGameObject(self), Index);
}

template<int... Index>
void RegisterShortcuts(std::integer_sequence<int, Index...>)
{
    // Row 0 is the transform getter, registered with its own signature above.
    static const std::string names[] = {std::string("VelmoEngine.Component::") + kComponentShortcuts[Index + 1].getter...};
    (RegisterBinding<EC::Component_Shortcut>(names[Index].c_str(), &Component_Shortcut<Index + 1>), ...);
}
} // namespace

void RegisterComponentBindings()
{
    RegisterBinding<EC::Component_InternalGetTransform>("VelmoEngine.Component::InternalGetTransform",
                                                        &Component_InternalGetTransform);
    RegisterBinding<EC::Component_InternalGetGameObject>("VelmoEngine.Component::InternalGetGameObject",
                                                         &Component_InternalGetGameObject);
    RegisterBinding<EC::Component_GetComponent>("VelmoEngine.Component::GetComponent", &Component_GetComponent);
    RegisterBinding<EC::Component_GetComponents>("VelmoEngine.Component::GetComponents", &Component_GetComponents);
    RegisterBinding<EC::Component_GetComponentsWithCorrectReturnType>(
        "VelmoEngine.Component::GetComponentsWithCorrectReturnType", &Component_GetComponentsWithCorrectReturnType);
    RegisterBinding<EC::Component_SendMessage>("VelmoEngine.Component::SendMessage", &Component_SendMessage);
    RegisterShortcuts(std::make_integer_sequence<int, kComponentShortcutCount - 1>());
}
