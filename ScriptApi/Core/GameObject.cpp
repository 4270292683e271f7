/*
 * Implements the script-side GameObject as a thin layer over engine calls: a method unwraps its
 * references to raw pointers, makes the call and narrows an object result to the type it promises.
 * Creation takes two steps, the managed object first and then Ctor, which has the engine create
 * its counterpart. Real logic sits in the two single-component searches, which walk the hierarchy
 * here through Transform, while the array searches are left to the engine and differ only in their
 * flags. Families of near-identical members are stamped out by macros that are undefined right
 * after use.
 */
#include "ScriptApi/Core/GameObject.h"

#include "ScriptApi/Internal/ApiSupport.h"
#include "ScriptApi/Core/GameObjectCalls.h"
#include "ScriptApi/Particles/ParticleEmitter.h"
#include "ScriptApi/Particles/ParticleSystem.h"

#include "Platform/Managed/ClassBuilder.h"
#include "Platform/Managed/Collections.h"

namespace VelmoEngine {

using managed::ClassBuilder;
using managed::Type;
using managed::Ref;
using managed::String;
namespace ec = EngineCall;

namespace {

// The constructors share this step. A null name is passed on as it is, so the engine sees no
// difference between an object made without a name and one given a null name.
void CreateGameObject(GameObject* self, const String* name)
{
    ec::GameObject_Internal_CreateGameObject(self, name);
}

} // namespace

void GameObject::Ctor()
{
    CreateGameObject(this, nullptr);
}

void GameObject::Ctor(Ref<String> name)
{
    CreateGameObject(this, name.Get());
}

// The engine object has to exist before AddComponent can hand this to the engine, so creation
// comes first. A null array therefore throws after the object has been created, while an empty one
// simply adds nothing.
void GameObject::Ctor(Ref<String> name, Ref<ObjectArray> components)
{
    CreateGameObject(this, name.Get());
    if (!components.Get())
        ThrowNullReference();
    // Components are added in array order, and the references AddComponent returns are dropped.
    for (int32_t i = 0; i < components->GetLength(); ++i)
        AddComponent(As<managed::Type>(components->GetObjectAt(i)));
}

Ref<GameObject> GameObject::Create()
{
    // New alone makes no engine call in this code; Ctor does. Code that builds a GameObject must
    // keep the two together, in this order, as the three Create forms do.
    Ref<GameObject> go = managed::New<GameObject>();
    go->Ctor();
    return go;
}

Ref<GameObject> GameObject::Create(Ref<String> name)
{
    Ref<GameObject> go = managed::New<GameObject>();
    go->Ctor(std::move(name));
    return go;
}

Ref<GameObject> GameObject::Create(Ref<String> name, Ref<ObjectArray> components)
{
    Ref<GameObject> go = managed::New<GameObject>();
    go->Ctor(std::move(name), std::move(components));
    return go;
}

// Neither New nor Ctor is used here: the engine returns the finished object, and the enum crosses
// as its int32_t value.
Ref<GameObject> GameObject::CreatePrimitive(PrimitiveType type)
{
    return As<GameObject>(ec::GameObject_CreatePrimitive(static_cast<int32_t>(type)));
}

Ref<Component> GameObject::GetComponent(Ref<managed::Type> type)
{
    return As<Component>(ec::GameObject_GetComponent(this, type.Get()));
}

Ref<Component> GameObject::GetComponent(Ref<String> type)
{
    return As<Component>(ec::GameObject_GetComponentByName(this, type.Get()));
}

// Searches depth first, the object itself before its children. For a root R with children A and B,
// where A has a child A1, the order is R, A, A1, B, and the first hit ends the whole search. A hit
// is judged by op_Implicit rather than by a plain pointer test. Null means that nothing matched.
Ref<Component> GameObject::GetComponentInChildren(Ref<managed::Type> type)
{
    // Being inactive rules out only this object's own components. The walk still goes down to the
    // children, and each of them makes this test for itself.
    if (get_activeInHierarchy())
    {
        Ref<Component> own = GetComponent(type);
        if (Object::op_Implicit(own.Get()))
            return own;
    }
    Ref<Transform> transform = get_transform();
    if (Object::op_Implicit(transform.Get()))
    {
        // The child enumerator reads the count before every step and the child at every access.
        for (int32_t i = 0; i < transform->get_childCount(); ++i)
        {
            Ref<Transform> child = Cast<Transform>(transform->GetChild(i));
            if (!child.Get())
                ThrowNullReference();
            Ref<GameObject> childObject = child->get_gameObject();
            if (!childObject.Get())
                ThrowNullReference();
            // The type is passed as a copy, not moved, because later siblings need it again. The
            // recursion goes as deep as the hierarchy below this object.
            Ref<Component> found = childObject->GetComponentInChildren(type);
            if (Object::op_Implicit(found.Get()))
                return found;
        }
    }
    return nullptr;
}

// Checks the object itself, then climbs one parent at a time, so the nearest match wins. A loop is
// enough here because each step has a single parent. Unlike the search through children, which
// returns null when there is no usable transform, this one throws when the transform is null.
Ref<Component> GameObject::GetComponentInParent(Ref<managed::Type> type)
{
    if (get_activeInHierarchy())
    {
        Ref<Component> own = GetComponent(type);
        if (Object::op_Implicit(own.Get()))
            return own;
    }
    Ref<Transform> transform = get_transform();
    if (!transform.Get())
        ThrowNullReference();
    Ref<Transform> parent = transform->get_parent();
    // The climb ends at the first parent that op_Implicit rejects, which includes the null parent
    // of a root.
    while (Object::op_Implicit(parent.Get()))
    {
        Ref<GameObject> parentObject = parent->get_gameObject();
        if (!parentObject.Get())
            ThrowNullReference();
        // An inactive ancestor is passed over without stopping the climb, so a match above it can
        // still be found.
        if (parentObject->get_activeInHierarchy())
        {
            Ref<Component> found = parentObject->GetComponent(type);
            if (Object::op_Implicit(found.Get()))
                return found;
        }
        parent = parent->get_parent();
    }
    return nullptr;
}

// The array searches meet here. The four flags are adjacent bools, so swapping two of them still
// compiles; check the order at every call. GetComponentsInParent(type), for example, passes false,
// true, false, true: recursive and reverse are on, inactive objects are left out.
Ref<ObjectArray> GameObject::GetComponentsInternal(Ref<managed::Type> type, bool useSearchTypeAsArrayReturnType,
                                                   bool recursive, bool includeInactive, bool reverse)
{
    return As<ObjectArray>(ec::GameObject_GetComponentsInternal(this, type.Get(), useSearchTypeAsArrayReturnType,
                                                                recursive, includeInactive, reverse));
}

Ref<ObjectArray> GameObject::GetComponents(Ref<managed::Type> type)
{
    // includeInactive is true for this non-recursive search, whereas the one-argument forms for
    // children and parents pass false.
    return GetComponentsInternal(std::move(type), false, false, true, false);
}

void GameObject::GetComponents(Ref<managed::Type> type, const Ref<ComponentList>& results)
{
    // The list is tested before the engine call, so a null list raises ArgumentNullException and
    // the engine is not reached. The call returns nothing; the caller's own list is the only
    // channel for results.
    if (!results.Get())
        detail::ThrowNew<managed::ArgumentNullException>("results");
    ec::GameObject_GetComponentsForListInternal(this, type.Get(), results.Get());
}

int32_t GameObject::CountScriptBehaviours(Component* except)
{
    return ec::GameObject_INTERNAL_CountScriptBehaviours(this, except);
}

Ref<ObjectArray> GameObject::GetComponentsInChildren(Ref<managed::Type> type)
{
    return GetComponentsInternal(std::move(type), false, true, false, false);
}

Ref<ObjectArray> GameObject::GetComponentsInChildren(Ref<managed::Type> type, bool includeInactive)
{
    return GetComponentsInternal(std::move(type), false, true, includeInactive, false);
}

Ref<ObjectArray> GameObject::GetComponentsInParent(Ref<managed::Type> type)
{
    return GetComponentsInternal(std::move(type), false, true, false, true);
}

Ref<ObjectArray> GameObject::GetComponentsInParent(Ref<managed::Type> type, bool includeInactive)
{
    return GetComponentsInternal(std::move(type), false, true, includeInactive, true);
}

Ref<Component> GameObject::AddComponent(Ref<managed::Type> componentType)
{
    return As<Component>(ec::GameObject_Internal_AddComponentWithType(this, componentType.Get()));
}

Ref<Component> GameObject::AddComponent(Ref<String> className)
{
    return As<Component>(ec::GameObject_AddComponent(this, className.Get()));
}

Ref<Transform> GameObject::get_transform()
{
    return As<Transform>(ec::GameObject_get_transform(this));
}

// The member name is pasted into both the method name and the engine call name, so it must match a
// GameObject row in the call list letter for letter. A name without such a row fails to compile.
#define VELMO_GAMEOBJECT_GET_BOOL(member)                                                                         \
    bool GameObject::member()                                                                                     \
    {                                                                                                             \
        return ec::GameObject_##member(this);                                                                     \
    }
#define VELMO_GAMEOBJECT_SET_BOOL(member)                                                                         \
    void GameObject::member(bool value)                                                                           \
    {                                                                                                             \
        ec::GameObject_##member(this, value);                                                                     \
    }

VELMO_GAMEOBJECT_GET_BOOL(get_isStatic)
VELMO_GAMEOBJECT_SET_BOOL(set_isStatic)
VELMO_GAMEOBJECT_GET_BOOL(get_isStaticBatchable)
VELMO_GAMEOBJECT_GET_BOOL(get_active)
VELMO_GAMEOBJECT_SET_BOOL(set_active)
VELMO_GAMEOBJECT_SET_BOOL(SetActive)
VELMO_GAMEOBJECT_GET_BOOL(get_activeSelf)
VELMO_GAMEOBJECT_GET_BOOL(get_activeInHierarchy)
VELMO_GAMEOBJECT_SET_BOOL(SetActiveRecursively)

#undef VELMO_GAMEOBJECT_GET_BOOL
#undef VELMO_GAMEOBJECT_SET_BOOL

int32_t GameObject::get_layer()
{
    return ec::GameObject_get_layer(this);
}

void GameObject::set_layer(int32_t value)
{
    ec::GameObject_set_layer(this, value);
}

Ref<String> GameObject::get_tag()
{
    return ec::GameObject_get_tag(this);
}

void GameObject::set_tag(Ref<String> value)
{
    ec::GameObject_set_tag(this, value.Get());
}

bool GameObject::CompareTag(Ref<String> tag)
{
    return ec::GameObject_CompareTag(this, tag.Get());
}

Ref<GameObject> GameObject::FindWithTag(Ref<String> tag)
{
    return FindGameObjectWithTag(std::move(tag));
}

Ref<GameObject> GameObject::FindGameObjectWithTag(Ref<String> tag)
{
    return As<GameObject>(ec::GameObject_FindGameObjectWithTag(tag.Get()));
}

Ref<ObjectArray> GameObject::FindGameObjectsWithTag(Ref<String> tag)
{
    return As<ObjectArray>(ec::GameObject_FindGameObjectsWithTag(tag.Get()));
}

Ref<GameObject> GameObject::Find(Ref<String> name)
{
    return As<GameObject>(ec::GameObject_Find(name.Get()));
}

// Stamps out four overloads per message kind, of which only the three-argument one calls the
// engine. The others fill in what is missing: SendMessage(name) becomes SendMessage(name, null,
// RequireReceiver), and SendMessage(name, options) keeps the options and sends a null value. A
// change to the defaults here affects all three message kinds.
#define VELMO_GAMEOBJECT_MESSAGE(member)                                                                          \
    void GameObject::member(Ref<String> methodName, Ref<managed::Object> value, SendMessageOptions options)      \
    {                                                                                                             \
        ec::GameObject_##member(this, methodName.Get(), value.Get(), static_cast<int32_t>(options));              \
    }                                                                                                             \
    void GameObject::member(Ref<String> methodName, Ref<managed::Object> value)                                   \
    {                                                                                                             \
        member(std::move(methodName), std::move(value), SendMessageOptions::RequireReceiver);                     \
    }                                                                                                             \
    void GameObject::member(Ref<String> methodName)                                                               \
    {                                                                                                             \
        member(std::move(methodName), nullptr, SendMessageOptions::RequireReceiver);                              \
    }                                                                                                             \
    void GameObject::member(Ref<String> methodName, SendMessageOptions options)                                   \
    {                                                                                                             \
        member(std::move(methodName), nullptr, options);                                                          \
    }

VELMO_GAMEOBJECT_MESSAGE(SendMessageUpwards)
VELMO_GAMEOBJECT_MESSAGE(SendMessage)
VELMO_GAMEOBJECT_MESSAGE(BroadcastMessage)

#undef VELMO_GAMEOBJECT_MESSAGE

void GameObject::SampleAnimation(Ref<Object> animation, float time)
{
    // Object without a qualifier means VelmoEngine::Object in this namespace, not the
    // managed::Object that carries message values.
    ec::GameObject_SampleAnimation(this, animation.Get(), time);
}

void GameObject::PlayAnimation(Ref<Object> animation)
{
    ec::GameObject_PlayAnimation(this, animation.Get());
}

void GameObject::StopAnimation()
{
    ec::GameObject_StopAnimation(this);
}

// The results are typed only as Component, so a caller that needs the concrete class must narrow
// further. The two particle getters below are written out by hand because they return their own
// types.
#define VELMO_GAMEOBJECT_SHORTCUT(property)                                                                       \
    Ref<Component> GameObject::get_##property()                                                                  \
    {                                                                                                             \
        return As<Component>(ec::GameObject_get_##property(this));                                                \
    }

VELMO_GAMEOBJECT_SHORTCUT(rigidbody)
VELMO_GAMEOBJECT_SHORTCUT(rigidbody2D)
VELMO_GAMEOBJECT_SHORTCUT(camera)
VELMO_GAMEOBJECT_SHORTCUT(light)
VELMO_GAMEOBJECT_SHORTCUT(animation)
VELMO_GAMEOBJECT_SHORTCUT(constantForce)
VELMO_GAMEOBJECT_SHORTCUT(renderer)
VELMO_GAMEOBJECT_SHORTCUT(audio)
VELMO_GAMEOBJECT_SHORTCUT(guiText)
VELMO_GAMEOBJECT_SHORTCUT(networkView)
VELMO_GAMEOBJECT_SHORTCUT(guiElement)
VELMO_GAMEOBJECT_SHORTCUT(guiTexture)
VELMO_GAMEOBJECT_SHORTCUT(collider)
VELMO_GAMEOBJECT_SHORTCUT(collider2D)
VELMO_GAMEOBJECT_SHORTCUT(hingeJoint)

#undef VELMO_GAMEOBJECT_SHORTCUT

Ref<ParticleEmitter> GameObject::get_particleEmitter()
{
    return As<ParticleEmitter>(ec::GameObject_get_particleEmitter(this));
}

Ref<ParticleSystem> GameObject::get_particleSystem()
{
    return As<ParticleSystem>(ec::GameObject_get_particleSystem(this));
}

void DeclarePrimitiveType(managed::Image& image)
{
    // Names and values are paired by hand, so an enumerator added to PrimitiveType stays out of
    // this declaration until it gets a line here.
    ClassBuilder<PrimitiveType>(image, kNs, "PrimitiveType")
        .EnumValue("Sphere", PrimitiveType::Sphere)
        .EnumValue("Capsule", PrimitiveType::Capsule)
        .EnumValue("Cylinder", PrimitiveType::Cylinder)
        .EnumValue("Cube", PrimitiveType::Cube)
        .EnumValue("Plane", PrimitiveType::Plane);
}

void DeclareGameObject(managed::Image& image)
{
    using O = VelmoEngine::Object;
    using G = GameObject;
    // The alias O names VelmoEngine::Object as the parent.
    ClassBuilder<G>(image, kNs, "GameObject")
        .Parent<O>().Members();
}

} // namespace VelmoEngine
