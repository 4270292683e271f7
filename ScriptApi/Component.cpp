#include "ScriptApi/Component.h"

#include "ScriptApi/ApiSupport.h"
#include "ScriptApi/EngineCalls.h"
#include "ScriptApi/GameObject.h"

namespace VelmoEngine {

using managed::InternalCall;
using managed::Ref;
using managed::String;
namespace ec = EngineCall;

Ref<Transform> Component::get_transform()
{
    static InternalCall<ec::Component_InternalGetTransform> s_Call("VelmoEngine.Component::InternalGetTransform");
    return As<Transform>(s_Call(this));
}

Ref<GameObject> Component::get_gameObject()
{
    static InternalCall<ec::Component_InternalGetGameObject> s_Call("VelmoEngine.Component::InternalGetGameObject");
    return As<GameObject>(s_Call(this));
}

Ref<Component> Component::GetComponent(Ref<managed::Type> type)
{
    static InternalCall<ec::Component_GetComponent> s_Call("VelmoEngine.Component::GetComponent");
    return As<Component>(s_Call(this, type.Get()));
}

Ref<Component> Component::GetComponent(Ref<String> type)
{
    Ref<GameObject> go = get_gameObject();
    if (!go.Get())
        ThrowNullReference();
    return go->GetComponent(std::move(type));
}

Ref<ObjectArray> Component::GetComponents(Ref<managed::Type> type)
{
    static InternalCall<ec::Component_GetComponents> s_Call("VelmoEngine.Component::GetComponents");
    return As<ObjectArray>(s_Call(this, type.Get()));
}

Ref<ObjectArray> Component::GetComponentsWithCorrectReturnType(Ref<managed::Type> type)
{
    static InternalCall<ec::Component_GetComponentsWithCorrectReturnType> s_Call(
        "VelmoEngine.Component::GetComponentsWithCorrectReturnType");
    return As<ObjectArray>(s_Call(this, type.Get()));
}

void Component::SendMessage(Ref<String> methodName, Ref<managed::Object> value, SendMessageOptions options)
{
    static InternalCall<ec::Component_SendMessage> s_Call("VelmoEngine.Component::SendMessage");
    s_Call(this, methodName.Get(), value.Get(), static_cast<int32_t>(options));
}

void Component::SendMessage(Ref<String> methodName, Ref<managed::Object> value)
{
    SendMessage(std::move(methodName), std::move(value), SendMessageOptions::RequireReceiver);
}

void Component::SendMessage(Ref<String> methodName)
{
    SendMessage(std::move(methodName), nullptr, SendMessageOptions::RequireReceiver);
}

void Component::SendMessage(Ref<String> methodName, SendMessageOptions options)
{
    SendMessage(std::move(methodName), nullptr, options);
}

#define VELMO_COMPONENT_SHORTCUT(property)                                                                        \
    Ref<Component> Component::get_##property()                                                                   \
    {                                                                                                             \
        static InternalCall<ec::Component_Shortcut> s_Call("VelmoEngine.Component::get_" #property);             \
        return As<Component>(s_Call(this));                                                                       \
    }

VELMO_COMPONENT_SHORTCUT(rigidbody)
VELMO_COMPONENT_SHORTCUT(camera)
VELMO_COMPONENT_SHORTCUT(light)
VELMO_COMPONENT_SHORTCUT(animation)
VELMO_COMPONENT_SHORTCUT(renderer)
VELMO_COMPONENT_SHORTCUT(audio)
VELMO_COMPONENT_SHORTCUT(guiText)
VELMO_COMPONENT_SHORTCUT(guiTexture)
VELMO_COMPONENT_SHORTCUT(collider)
VELMO_COMPONENT_SHORTCUT(particleSystem)

#undef VELMO_COMPONENT_SHORTCUT

Ref<Transform> Transform::get_parent()
{
    static InternalCall<ec::Transform_get_parent> s_Call("VelmoEngine.Transform::get_parent");
    return As<Transform>(s_Call(this));
}

int32_t Transform::get_childCount()
{
    static InternalCall<ec::Transform_get_childCount> s_Call("VelmoEngine.Transform::get_childCount");
    return s_Call(this);
}

Ref<Transform> Transform::GetChild(int32_t index)
{
    static InternalCall<ec::Transform_GetChild> s_Call("VelmoEngine.Transform::GetChild");
    return As<Transform>(s_Call(this, index));
}

} // namespace VelmoEngine
