// "VelmoEngine.Component::..." bindings.
#include "Platform/Managed/Array.h"
#include "Runtime/Core/BaseClasses/GameObject.h"
#include "Runtime/Mono/Bindings/BindingConventions.h"
#include "Runtime/Mono/Bindings/Internal/ComponentShortcuts.h"
#include "Runtime/Mono/Bindings/ScriptBindings.h"
#include "Runtime/Mono/FindObjectsOfType.h"
#include "Runtime/Mono/ScriptingObjectOperations.h"
#include "ScriptApi/Core/ComponentCalls.h"
#include "ScriptApi/Core/GameObject.h"

using managed::Ref;

namespace
{
// Shared first step of the bindings that need a game object: a bad receiver raises
// NullReferenceException, an unattached component the engine exception.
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

// Skips RequireGameObject on purpose of its result: an unattached component answers null here
// instead of raising.
Ref<managed::Object> Component_InternalGetGameObject(managed::Object* self)
{
    Component& component = ScriptingObjectToObjectChecked<Component>(self);
    return TwinResult<VelmoEngine::GameObject>(component.GetGameObject());
}

Ref<managed::Object> Component_GetComponent(managed::Object* self, ScriptingObjectPtr type)
{
    return ScriptingGetComponentOfType(RequireGameObject(self), type);
}

// Differs from GetComponentsWithCorrectReturnType only in the third argument, false here and true
// there; keep the other flags in step.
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
    // The temporary string lives until the end of this statement, so its text stays valid for the
    // whole send, but not beyond it.
    SendMessageToGameObject(gameObject, BindingStringArgument(methodName).c_str(), value);
}

// The index is a template argument because a binding is a plain function without state: each
// shortcut gets its own instantiation, and so its own address to register.
template<int Index>
Ref<managed::Object> Component_Shortcut(managed::Object* self)
{
    // Stops the build when a name in the shortcut list yields an index of 0 or below.
    static_assert(Index > 0, "not a shortcut getter");
    return GetShortcutComponent(RequireGameObject(self), Index);
}
} // namespace

void RegisterComponentBindings()
{
    VELMO_BIND(Component, InternalGetTransform, &Component_InternalGetTransform);
    VELMO_BIND(Component, InternalGetGameObject, &Component_InternalGetGameObject);
    VELMO_BIND(Component, GetComponent, &Component_GetComponent);
    VELMO_BIND(Component, GetComponents, &Component_GetComponents);
    VELMO_BIND(Component, GetComponentsWithCorrectReturnType, &Component_GetComponentsWithCorrectReturnType);
    VELMO_BIND(Component, SendMessage, &Component_SendMessage);
// The row's member name is turned into text and then into an index at compile time; the trailing
// dots absorb further columns of the list.
#define VELMO_BIND_SHORTCUT(Class, member, ...) VELMO_BIND(Class, member, &Component_Shortcut<ShortcutIndex(#member)>);
    // Expands to one registration per row, so a new shortcut is added in the list, not here.
    VELMO_COMPONENT_SHORTCUT_CALLS(VELMO_BIND_SHORTCUT)
#undef VELMO_BIND_SHORTCUT
}
