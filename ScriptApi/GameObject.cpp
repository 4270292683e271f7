/*
 * Carries script calls on game objects over to the engine. A typical method keeps a function-local
 * InternalCall, set up from the engine-side name on first use, passes it raw pointers taken from
 * the references, and converts the result to the script type. The work done here is small:
 * building an object in two steps, filling in default arguments, and walking the transform
 * hierarchy for a single component. The array searches leave that walk to the engine. Construction
 * has a fixed order: the engine object is created first, and components are added to it
 * afterwards.
 */
#include "ScriptApi/GameObject.h"

#include "ScriptApi/ApiSupport.h"
#include "ScriptApi/EngineCalls.h"

namespace VelmoEngine {

using managed::InternalCall;
using managed::Ref;
using managed::String;
namespace ec = EngineCall;

namespace {

// The one engine call behind the three constructors. A null name stands for no name given.
void CreateGameObject(GameObject* self, const String* name)
{
    static InternalCall<ec::GameObject_Internal_CreateGameObject> s_Call(
        "VelmoEngine.GameObject::Internal_CreateGameObject");
    s_Call(self, name);
}

} // namespace

void GameObject::Ctor()
{
    CreateGameObject(this, nullptr);
}

// A null name reaches the engine as the same null that the constructor without arguments sends, so
// the two then behave alike.
void GameObject::Ctor(Ref<String> name)
{
    CreateGameObject(this, name.Get());
}

// Creates the object, then adds the components in array order and drops the references
// AddComponent returns.
void GameObject::Ctor(Ref<String> name, Ref<ObjectArray> components)
{
    // Comes before the array is looked at, because AddComponent needs the object to exist in the
    // engine. A null array therefore throws only after the object has been created.
    CreateGameObject(this, name.Get());
    if (!components.Get())
        ThrowNullReference();
    for (int32_t i = 0; i < components->GetLength(); ++i)
        AddComponent(As<managed::Type>(components->GetObjectAt(i)));
}

// New supplies the managed object and the explicit Ctor call creates its engine side, so one
// without the other is not enough. The overloads below follow the same two steps.
Ref<GameObject> GameObject::Create()
{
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

// If components is null, Ctor throws and the caller receives no reference, although the creation
// call has already been made.
Ref<GameObject> GameObject::Create(Ref<String> name, Ref<ObjectArray> components)
{
    Ref<GameObject> go = managed::New<GameObject>();
    go->Ctor(std::move(name), std::move(components));
    return go;
}

// Static, so no object is passed. The enum crosses to the engine as a plain int32_t, and the
// engine makes the object, so neither New nor Ctor is called here.
Ref<GameObject> GameObject::CreatePrimitive(PrimitiveType type)
{
    static InternalCall<ec::GameObject_CreatePrimitive> s_Call("VelmoEngine.GameObject::CreatePrimitive");
    return As<GameObject>(s_Call(static_cast<int32_t>(type)));
}

Ref<Component> GameObject::GetComponent(Ref<managed::Type> type)
{
    static InternalCall<ec::GameObject_GetComponent> s_Call("VelmoEngine.GameObject::GetComponent");
    return As<Component>(s_Call(this, type.Get()));
}

// The lookup by name has an engine entry of its own, GetComponentByName, rather than sharing the
// name of the lookup by type.
Ref<Component> GameObject::GetComponent(Ref<String> type)
{
    static InternalCall<ec::GameObject_GetComponentByName> s_Call("VelmoEngine.GameObject::GetComponentByName");
    return As<Component>(s_Call(this, type.Get()));
}

// Searches depth first and returns the first hit: the object itself, then each child with its
// whole subtree. If A has the children B and C, and B has the child D, the order is A, B, D, C.
Ref<Component> GameObject::GetComponentInChildren(Ref<managed::Type> type)
{
    // An inactive object only has its own components passed over. Its children are still visited,
    // and each of them makes this check for itself.
    if (get_activeInHierarchy())
    {
        Ref<Component> own = GetComponent(type);
        // The test goes through Object's own conversion instead of comparing the pointer with
        // null, so Object decides what counts as found.
        if (Object::op_Implicit(own.Get()))
            return own;
    }
    Ref<Transform> transform = get_transform();
    // Without a usable transform the search ends with null, whereas GetComponentInParent throws
    // when the transform is null.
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
            // The recursion makes the child check itself before its own children, and a hit ends
            // the search at all levels.
            Ref<Component> found = childObject->GetComponentInChildren(type);
            if (Object::op_Implicit(found.Get()))
                return found;
        }
    }
    return nullptr;
}

// Checks the object itself and then climbs from parent to parent, returning the nearest match.
// Siblings and children are not looked at.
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
    // The climb ends at the first parent that Object's conversion rejects, which for a root is the
    // missing parent.
    while (Object::op_Implicit(parent.Get()))
    {
        Ref<GameObject> parentObject = parent->get_gameObject();
        if (!parentObject.Get())
            ThrowNullReference();
        // An inactive ancestor is skipped, but the climb goes on above it.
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

// The array getters below all end here and differ only in the flags. They leave
// useSearchTypeAsArrayReturnType false, and the engine does the whole walk in one call.
Ref<ObjectArray> GameObject::GetComponentsInternal(Ref<managed::Type> type, bool useSearchTypeAsArrayReturnType,
                                                   bool recursive, bool includeInactive, bool reverse)
{
    static InternalCall<ec::GameObject_GetComponentsInternal> s_Call("VelmoEngine.GameObject::GetComponentsInternal");
    return As<ObjectArray>(s_Call(this, type.Get(), useSearchTypeAsArrayReturnType, recursive, includeInactive, reverse));
}

// Not recursive, and inactive ones are included, unlike the one-argument searches through children
// and parents.
Ref<ObjectArray> GameObject::GetComponents(Ref<managed::Type> type)
{
    return GetComponentsInternal(std::move(type), false, false, true, false);
}

// Leaves inactive ones out; the overload with includeInactive lets the caller choose.
Ref<ObjectArray> GameObject::GetComponentsInChildren(Ref<managed::Type> type)
{
    return GetComponentsInternal(std::move(type), false, true, false, false);
}

Ref<ObjectArray> GameObject::GetComponentsInChildren(Ref<managed::Type> type, bool includeInactive)
{
    return GetComponentsInternal(std::move(type), false, true, includeInactive, false);
}

// Differs from GetComponentsInChildren only in the last flag: reverse turns the recursive search
// towards the parents.
Ref<ObjectArray> GameObject::GetComponentsInParent(Ref<managed::Type> type)
{
    return GetComponentsInternal(std::move(type), false, true, false, true);
}

Ref<ObjectArray> GameObject::GetComponentsInParent(Ref<managed::Type> type, bool includeInactive)
{
    return GetComponentsInternal(std::move(type), false, true, includeInactive, true);
}

// Also used by the constructor that takes an array, which calls it once per element.
Ref<Component> GameObject::AddComponent(Ref<managed::Type> componentType)
{
    static InternalCall<ec::GameObject_Internal_AddComponentWithType> s_Call(
        "VelmoEngine.GameObject::Internal_AddComponentWithType");
    return As<Component>(s_Call(this, componentType.Get()));
}

Ref<Component> GameObject::AddComponent(Ref<String> className)
{
    static InternalCall<ec::GameObject_AddComponent> s_Call("VelmoEngine.GameObject::AddComponent");
    return As<Component>(s_Call(this, className.Get()));
}

Ref<Transform> GameObject::get_transform()
{
    static InternalCall<ec::GameObject_get_transform> s_Call("VelmoEngine.GameObject::get_transform");
    return As<Transform>(s_Call(this));
}

// Defines a getter whose engine name is built from the method name: get_active calls
// "VelmoEngine.GameObject::get_active". Renaming the method would therefore change which engine
// entry is asked for. Each expansion is a separate function with its own static call.
#define VELMO_GAMEOBJECT_GET_BOOL(member)                                                                         \
    bool GameObject::member()                                                                                     \
    {                                                                                                             \
        static InternalCall<ec::GameObject_GetBool> s_Call("VelmoEngine.GameObject::" #member);                  \
        return s_Call(this);                                                                                      \
    }
// The setter counterpart, with the engine name formed in the same way.
#define VELMO_GAMEOBJECT_SET_BOOL(member)                                                                         \
    void GameObject::member(bool value)                                                                           \
    {                                                                                                             \
        static InternalCall<ec::GameObject_SetBool> s_Call("VelmoEngine.GameObject::" #member);                  \
        s_Call(this, value);                                                                                      \
    }

// set_active and SetActive are two separate engine entries here; neither forwards to the other.
// The list needs a setter line only where a property can be written, so isStaticBatchable,
// activeSelf and activeInHierarchy have getters alone.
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
    static InternalCall<ec::GameObject_get_layer> s_Call("VelmoEngine.GameObject::get_layer");
    return s_Call(this);
}

void GameObject::set_layer(int32_t value)
{
    static InternalCall<ec::GameObject_set_layer> s_Call("VelmoEngine.GameObject::set_layer");
    s_Call(this, value);
}

Ref<String> GameObject::get_tag()
{
    static InternalCall<ec::GameObject_get_tag> s_Call("VelmoEngine.GameObject::get_tag");
    return s_Call(this);
}

void GameObject::set_tag(Ref<String> value)
{
    static InternalCall<ec::GameObject_set_tag> s_Call("VelmoEngine.GameObject::set_tag");
    s_Call(this, value.Get());
}

// The comparison happens in the engine; get_tag is not called for it.
bool GameObject::CompareTag(Ref<String> tag)
{
    static InternalCall<ec::GameObject_CompareTag> s_Call("VelmoEngine.GameObject::CompareTag");
    return s_Call(this, tag.Get());
}

// Another name for FindGameObjectWithTag, with no engine entry of its own.
Ref<GameObject> GameObject::FindWithTag(Ref<String> tag)
{
    return FindGameObjectWithTag(std::move(tag));
}

Ref<GameObject> GameObject::FindGameObjectWithTag(Ref<String> tag)
{
    static InternalCall<ec::GameObject_FindGameObjectWithTag> s_Call("VelmoEngine.GameObject::FindGameObjectWithTag");
    return As<GameObject>(s_Call(tag.Get()));
}

Ref<ObjectArray> GameObject::FindGameObjectsWithTag(Ref<String> tag)
{
    static InternalCall<ec::GameObject_FindGameObjectsWithTag> s_Call(
        "VelmoEngine.GameObject::FindGameObjectsWithTag");
    return As<ObjectArray>(s_Call(tag.Get()));
}

Ref<GameObject> GameObject::Find(Ref<String> name)
{
    static InternalCall<ec::GameObject_Find> s_Call("VelmoEngine.GameObject::Find");
    return As<GameObject>(s_Call(name.Get()));
}

// Defines four overloads of one message method. The full one calls the engine entry of the same
// name, and the three shorter ones fill in what is missing and call it. SendMessage(name) thus
// arrives as name, a null value and RequireReceiver; giving options alone keeps the value null.
// Since the default is RequireReceiver, a caller who wants another behaviour has to pass options.
#define VELMO_GAMEOBJECT_MESSAGE(member)                                                                          \
    void GameObject::member(Ref<String> methodName, Ref<managed::Object> value, SendMessageOptions options)      \
    {                                                                                                             \
        static InternalCall<ec::GameObject_SendMessage> s_Call("VelmoEngine.GameObject::" #member);              \
        s_Call(this, methodName.Get(), value.Get(), static_cast<int32_t>(options));                               \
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

// The three methods share one call signature, so only the engine name tells them apart.
VELMO_GAMEOBJECT_MESSAGE(SendMessageUpwards)
VELMO_GAMEOBJECT_MESSAGE(SendMessage)
VELMO_GAMEOBJECT_MESSAGE(BroadcastMessage)

#undef VELMO_GAMEOBJECT_MESSAGE

void GameObject::SampleAnimation(Ref<Object> animation, float time)
{
    static InternalCall<ec::GameObject_SampleAnimation> s_Call("VelmoEngine.GameObject::SampleAnimation");
    s_Call(this, animation.Get(), time);
}

void GameObject::PlayAnimation(Ref<Object> animation)
{
    static InternalCall<ec::GameObject_PlayAnimation> s_Call("VelmoEngine.GameObject::PlayAnimation");
    s_Call(this, animation.Get());
}

void GameObject::StopAnimation()
{
    static InternalCall<ec::GameObject_StopAnimation> s_Call("VelmoEngine.GameObject::StopAnimation");
    s_Call(this);
}

// Defines a property getter for one kind of component. The argument is pasted into both the method
// name and the engine name, so camera gives get_camera and "VelmoEngine.GameObject::get_camera".
// The result is typed as the base Component, so callers that need the specific class must convert
// it.
#define VELMO_GAMEOBJECT_SHORTCUT(property)                                                                       \
    Ref<Component> GameObject::get_##property()                                                                  \
    {                                                                                                             \
        static InternalCall<ec::GameObject_Shortcut> s_Call("VelmoEngine.GameObject::get_" #property);           \
        return As<Component>(s_Call(this));                                                                       \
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
VELMO_GAMEOBJECT_SHORTCUT(particleEmitter)
VELMO_GAMEOBJECT_SHORTCUT(particleSystem)

#undef VELMO_GAMEOBJECT_SHORTCUT

} // namespace VelmoEngine
