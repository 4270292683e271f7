/*
 * Gives scripts their access to a component, its game object, its sibling components and the
 * transform hierarchy, then registers these classes with the managed image. Calls go to the
 * engine, which answers with untyped objects that are converted here to the declared reference
 * type. The message overloads meet in one three-argument form, and the lookup by name takes a
 * detour through the game object. The two declare functions bind the methods above to the names
 * under which managed code finds them.
 */
#include "ScriptApi/Component.h"

#include "ScriptApi/Internal/ApiSupport.h"
#include "ScriptApi/ComponentCalls.h"
#include "ScriptApi/GameObject.h"

#include "Platform/Managed/ClassBuilder.h"

namespace VelmoEngine {

using managed::ClassBuilder;
using managed::Type;
using managed::Ref;
using managed::String;
namespace ec = EngineCall;

// Asked from the engine on each call; no reference is cached here.
Ref<Transform> Component::get_transform()
{
    return As<Transform>(ec::Component_InternalGetTransform(this));
}

Ref<GameObject> Component::get_gameObject()
{
    return As<GameObject>(ec::Component_InternalGetGameObject(this));
}

Ref<Component> Component::GetComponent(Ref<managed::Type> type)
{
    return As<Component>(ec::Component_GetComponent(this, type.Get()));
}

Ref<Component> Component::GetComponent(Ref<String> type)
{
    // The name form has no engine call on Component, so it goes through the game object. An
    // unattached component has none, and the check turns that into a null reference exception
    // instead of a call through a null pointer.
    Ref<GameObject> go = get_gameObject();
    if (!go.Get())
        ThrowNullReference();
    return go->GetComponent(std::move(type));
}

Ref<ObjectArray> Component::GetComponents(Ref<managed::Type> type)
{
    return As<ObjectArray>(ec::Component_GetComponents(this, type.Get()));
}

// Serves the generic GetComponents<T>, which casts the result to an array of T. It is private and
// is not registered in DeclareComponent.
Ref<ObjectArray> Component::GetComponentsWithCorrectReturnType(Ref<managed::Type> type)
{
    return As<ObjectArray>(ec::Component_GetComponentsWithCorrectReturnType(this, type.Get()));
}

// Every other SendMessage form ends here. The options cross to the engine as a plain integer, so
// RequireReceiver arrives as 0 and DontRequireReceiver as 1.
void Component::SendMessage(Ref<String> methodName, Ref<managed::Object> value, SendMessageOptions options)
{
    ec::Component_SendMessage(this, methodName.Get(), value.Get(), static_cast<int32_t>(options));
}

void Component::SendMessage(Ref<String> methodName, Ref<managed::Object> value)
{
    SendMessage(std::move(methodName), std::move(value), SendMessageOptions::RequireReceiver);
}

void Component::SendMessage(Ref<String> methodName)
{
    // A message without a value is sent with a null one, the same as passing null explicitly.
    SendMessage(std::move(methodName), nullptr, SendMessageOptions::RequireReceiver);
}

void Component::SendMessage(Ref<String> methodName, SendMessageOptions options)
{
    SendMessage(std::move(methodName), nullptr, options);
}

// The property name is pasted into both the method and the engine call: camera defines
// Component::get_camera, which calls Component_get_camera. A new shortcut therefore needs a
// declaration in Component.h, a row in ComponentCalls.h, a line below and, to be visible to
// managed code, a Property entry in DeclareComponent.
#define VELMO_COMPONENT_SHORTCUT(property)                                                                        \
    Ref<Component> Component::get_##property()                                                                   \
    {                                                                                                             \
        return As<Component>(ec::Component_get_##property(this));                                                 \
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
    return As<Transform>(ec::Transform_get_parent(this));
}

int32_t Transform::get_childCount()
{
    return ec::Transform_get_childCount(this);
}

Ref<Transform> Transform::GetChild(int32_t index)
{
    // The index is passed on unchecked; the range check is the engine's.
    return As<Transform>(ec::Transform_GetChild(this, index));
}

void DeclareSendMessageOptions(managed::Image& image)
{
    // The values come from the C++ enumerators, so the managed enum cannot drift from the integers
    // that SendMessage passes on.
    ClassBuilder<SendMessageOptions>(image, kNs, "SendMessageOptions")
        .EnumValue("RequireReceiver", SendMessageOptions::RequireReceiver)
        .EnumValue("DontRequireReceiver", SendMessageOptions::DontRequireReceiver);
}

void DeclareComponent(managed::Image& image)
{
    using O = VelmoEngine::Object;
    using C = Component;
    using S = Ref<String>;
    using V = Ref<managed::Object>;
    // Overloaded methods are listed with their signature, because &C::SendMessage alone does not
    // say which overload is meant. A method with a single form, such as GetChild below, needs only
    // its address. The template forms are not listed, since they exist only for C++ callers.
    ClassBuilder<C>(image, kNs, "Component")
        .Parent<O>()
        .Property<&C::get_transform>("transform")
        .Property<&C::get_gameObject>("gameObject")
        .Method<Ref<C>(Ref<Type>), &C::GetComponent>("GetComponent")
        .Method<Ref<C>(S), &C::GetComponent>("GetComponent")
        .Method<Ref<ObjectArray>(Ref<Type>), &C::GetComponents>("GetComponents")
        .Method<void(S, V, SendMessageOptions), &C::SendMessage>("SendMessage")
        .Method<void(S, V), &C::SendMessage>("SendMessage")
        .Method<void(S), &C::SendMessage>("SendMessage")
        .Method<void(S, SendMessageOptions), &C::SendMessage>("SendMessage")
        .Property<&C::get_rigidbody>("rigidbody")
        .Property<&C::get_camera>("camera")
        .Property<&C::get_light>("light")
        .Property<&C::get_animation>("animation")
        .Property<&C::get_renderer>("renderer")
        .Property<&C::get_audio>("audio")
        .Property<&C::get_guiText>("guiText")
        .Property<&C::get_guiTexture>("guiTexture")
        .Property<&C::get_collider>("collider")
        .Property<&C::get_particleSystem>("particleSystem");
    ClassBuilder<Transform>(image, kNs, "Transform")
        .Parent<C>()
        .Property<&Transform::get_parent>("parent")
        .Property<&Transform::get_childCount>("childCount")
        .Method<&Transform::GetChild>("GetChild");
}

} // namespace VelmoEngine
