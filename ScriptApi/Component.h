#pragma once

// VelmoEngine.Component: the handle of a component attached to a game object. Members forward to the engine's
// "VelmoEngine.Component::..." internal calls; the generic forms cast the engine's answer to T.

#include "Platform/Managed/Box.h"
#include "ScriptApi/Object.h"

namespace VelmoEngine {

class GameObject;
class Transform;

// Passed with messages; the engine does not act on it.
enum class SendMessageOptions : int32_t
{
    RequireReceiver = 0,
    DontRequireReceiver = 1,
};

class Component : public Object
{
public:
    Component() = default;

    managed::Ref<Transform> get_transform();
    // Null when the component is not attached.
    managed::Ref<GameObject> get_gameObject();

    // The game object's first component of the type, or null.
    managed::Ref<Component> GetComponent(managed::Ref<managed::Type> type);
    // By engine class name or script class name.
    managed::Ref<Component> GetComponent(managed::Ref<managed::String> type);
    template <class T>
    managed::Ref<T> GetComponent()
    {
        return As<T>(GetComponent(TypeOf<T>()));
    }
    managed::Ref<ObjectArray> GetComponents(managed::Ref<managed::Type> type);
    // Array of T (throws InvalidCastException when the engine's array is not one).
    template <class T>
    managed::Ref<ObjectArray> GetComponents()
    {
        return CastArray(GetComponentsWithCorrectReturnType(TypeOf<T>()), managed::ClassOf<T>());
    }
    template <class T>
    managed::Ref<ObjectArray> GetComponentsInChildren(bool includeInactive = false);

    // Calls methodName on every script component of the game object.
    void SendMessage(managed::Ref<managed::String> methodName, managed::Ref<managed::Object> value,
                     SendMessageOptions options);
    void SendMessage(managed::Ref<managed::String> methodName, managed::Ref<managed::Object> value);
    void SendMessage(managed::Ref<managed::String> methodName);
    void SendMessage(managed::Ref<managed::String> methodName, SendMessageOptions options);

    // Shortcuts to the game object's first component of a fixed class; null when absent.
    managed::Ref<Component> get_rigidbody();
    managed::Ref<Component> get_camera();
    managed::Ref<Component> get_light();
    managed::Ref<Component> get_animation();
    managed::Ref<Component> get_renderer();
    managed::Ref<Component> get_audio();
    managed::Ref<Component> get_guiText();
    managed::Ref<Component> get_guiTexture();
    managed::Ref<Component> get_collider();
    managed::Ref<Component> get_particleSystem();

    // A number sent with a message goes boxed: SendMessage("TakeDamage"_s, 10).
    template <class T>
        requires(std::is_arithmetic_v<T> || (std::is_enum_v<T> && !std::is_same_v<T, SendMessageOptions>))
    void SendMessage(managed::Ref<managed::String> methodName, T value)
    {
        SendMessage(std::move(methodName), managed::Box(value));
    }

private:
    managed::Ref<ObjectArray> GetComponentsWithCorrectReturnType(managed::Ref<managed::Type> type);
};

// The hierarchy part of VelmoEngine.Transform that the component searches walk.
class Transform : public Component
{
public:
    Transform() = default;

    // Null for a root.
    managed::Ref<Transform> get_parent();
    int32_t get_childCount();
    // Throws VelmoException "Transform child out of bounds" for a bad index.
    managed::Ref<Transform> GetChild(int32_t index);
};

} // namespace VelmoEngine
