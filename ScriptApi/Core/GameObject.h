#pragma once

// VelmoEngine.GameObject: the handle of a game object. Its constructors create the native game object and bind it
// to the new handle; the other members forward to "VelmoEngine.GameObject::..." internal calls, except the two
// searches up and down the hierarchy, which walk it here.

#include "ScriptApi/Core/Component.h"
#include "ScriptApi/Particles/ParticleEmitter.h"
#include "ScriptApi/Particles/ParticleSystem.h"
#include "Platform/Managed/MemberLists.h"

namespace VelmoEngine {

enum class PrimitiveType : int32_t
{
    Sphere = 0,
    Capsule = 1,
    Cylinder = 2,
    Cube = 3,
    Plane = 4,
};

class GameObject : public Object
{
    VELMO_MEMBERS(GameObject)
    VELMO_OVERLOAD_AS(Ctor, ".ctor", void())
    VELMO_OVERLOAD_AS(Ctor, ".ctor", void(managed::Ref<managed::String>))
    VELMO_OVERLOAD_AS(Ctor, ".ctor", void(managed::Ref<managed::String>, managed::Ref<ObjectArray>))
    VELMO_METHODS(CreatePrimitive)
    VELMO_OVERLOADS(GetComponent, managed::Ref<Component>(managed::Ref<managed::Type>), managed::Ref<Component>(managed::Ref<managed::String>))
    VELMO_OVERLOADS(GetComponentInChildren, managed::Ref<Component>(managed::Ref<managed::Type>))
    VELMO_OVERLOADS(GetComponentInParent, managed::Ref<Component>(managed::Ref<managed::Type>))
    VELMO_OVERLOADS(GetComponents, managed::Ref<ObjectArray>(managed::Ref<managed::Type>), void(managed::Ref<managed::Type>, const managed::Ref<ComponentList>&))
    VELMO_OVERLOADS(GetComponentsInChildren, managed::Ref<ObjectArray>(managed::Ref<managed::Type>), managed::Ref<ObjectArray>(managed::Ref<managed::Type>, bool))
    VELMO_OVERLOADS(GetComponentsInParent, managed::Ref<ObjectArray>(managed::Ref<managed::Type>), managed::Ref<ObjectArray>(managed::Ref<managed::Type>, bool))
    VELMO_OVERLOADS(AddComponent, managed::Ref<Component>(managed::Ref<managed::Type>), managed::Ref<Component>(managed::Ref<managed::String>))
    VELMO_GETTERS(transform)
    VELMO_PROPERTIES(isStatic)
    VELMO_GETTERS(isStaticBatchable)
    VELMO_PROPERTIES(layer, active)
    VELMO_METHODS(SetActive)
    VELMO_GETTERS(activeSelf, activeInHierarchy)
    VELMO_METHODS(SetActiveRecursively)
    VELMO_PROPERTIES(tag)
    VELMO_METHODS(CompareTag, FindWithTag, FindGameObjectWithTag, FindGameObjectsWithTag, Find)
    VELMO_OVERLOADS(SendMessageUpwards, void(managed::Ref<managed::String>, managed::Ref<managed::Object>, SendMessageOptions),
        void(managed::Ref<managed::String>, managed::Ref<managed::Object>), void(managed::Ref<managed::String>), void(managed::Ref<managed::String>, SendMessageOptions))
    VELMO_OVERLOADS(SendMessage, void(managed::Ref<managed::String>, managed::Ref<managed::Object>, SendMessageOptions),
        void(managed::Ref<managed::String>, managed::Ref<managed::Object>), void(managed::Ref<managed::String>), void(managed::Ref<managed::String>, SendMessageOptions))
    VELMO_OVERLOADS(BroadcastMessage, void(managed::Ref<managed::String>, managed::Ref<managed::Object>, SendMessageOptions),
        void(managed::Ref<managed::String>, managed::Ref<managed::Object>), void(managed::Ref<managed::String>), void(managed::Ref<managed::String>, SendMessageOptions))
    VELMO_METHODS(SampleAnimation, PlayAnimation, StopAnimation)
    VELMO_GETTERS(rigidbody, rigidbody2D, camera, light, animation, constantForce, renderer, audio, guiText,
        networkView, guiElement, guiTexture, collider, collider2D, hingeJoint, particleEmitter, particleSystem)
public:
    // Creation without constructor (what the runtime does for a twin the engine makes). Scripts use Create.
    GameObject() = default;

    // Managed new GameObject(...): a native game object named name ("New Game Object" for null), bound to the new
    // handle; the form with types then adds one component per type in order (NullReferenceException for a null
    // array, after the game object exists).
    static managed::Ref<GameObject> Create();
    static managed::Ref<GameObject> Create(managed::Ref<managed::String> name);
    static managed::Ref<GameObject> Create(managed::Ref<managed::String> name, managed::Ref<ObjectArray> components);
    // The constructor bodies (managed ".ctor").
    void Ctor();
    void Ctor(managed::Ref<managed::String> name);
    void Ctor(managed::Ref<managed::String> name, managed::Ref<ObjectArray> components);

    static managed::Ref<GameObject> CreatePrimitive(PrimitiveType type);

    managed::Ref<Component> GetComponent(managed::Ref<managed::Type> type);
    managed::Ref<Component> GetComponent(managed::Ref<managed::String> type);
    template <class T>
    managed::Ref<T> GetComponent()
    {
        return As<T>(GetComponent(TypeOf<T>()));
    }
    // Depth first, this object first; inactive objects give no component of their own but their children are
    // still searched.
    managed::Ref<Component> GetComponentInChildren(managed::Ref<managed::Type> type);
    template <class T>
    managed::Ref<T> GetComponentInChildren()
    {
        return As<T>(GetComponentInChildren(TypeOf<T>()));
    }
    // This object, then up the parent chain, skipping inactive objects.
    managed::Ref<Component> GetComponentInParent(managed::Ref<managed::Type> type);
    template <class T>
    managed::Ref<T> GetComponentInParent()
    {
        return As<T>(GetComponentInParent(TypeOf<T>()));
    }

    managed::Ref<ObjectArray> GetComponents(managed::Ref<managed::Type> type);
    managed::Ref<ObjectArray> GetComponentsInChildren(managed::Ref<managed::Type> type);
    managed::Ref<ObjectArray> GetComponentsInChildren(managed::Ref<managed::Type> type, bool includeInactive);
    managed::Ref<ObjectArray> GetComponentsInParent(managed::Ref<managed::Type> type);
    managed::Ref<ObjectArray> GetComponentsInParent(managed::Ref<managed::Type> type, bool includeInactive);
    // The components of the type on this object, inactive or not, as GetComponents gives them, into results
    // (cleared first). A list the caller keeps makes no array per query. Null results raise
    // ArgumentNullException.
    void GetComponents(managed::Ref<managed::Type> type, const managed::Ref<ComponentList>& results);
    template <class T>
    void GetComponents(const managed::Ref<ComponentList>& results)
    {
        GetComponents(TypeOf<T>(), results);
    }
    // How many script components (MonoBehaviour and derived) the list form of GetComponents<MonoBehaviour> would
    // find on this object, leaving out except (null leaves out none): a sender asks before it makes any list or
    // resolves a type. Not a managed member.
    int32_t CountScriptBehaviours(Component* except);
    // Generic forms: arrays whose element class is T.
    template <class T>
    managed::Ref<ObjectArray> GetComponents()
    {
        return CastArray(GetComponentsInternal(TypeOf<T>(), true, false, true, false), managed::ClassOf<T>());
    }
    template <class T>
    managed::Ref<ObjectArray> GetComponentsInChildren(bool includeInactive = false)
    {
        return CastArray(GetComponentsInternal(TypeOf<T>(), true, true, includeInactive, false), managed::ClassOf<T>());
    }
    template <class T>
    managed::Ref<ObjectArray> GetComponentsInParent(bool includeInactive = false)
    {
        return CastArray(GetComponentsInternal(TypeOf<T>(), true, true, includeInactive, true), managed::ClassOf<T>());
    }

    managed::Ref<Component> AddComponent(managed::Ref<managed::Type> componentType);
    managed::Ref<Component> AddComponent(managed::Ref<managed::String> className);
    // Null (not an exception) when the added component is not a T.
    template <class T>
    managed::Ref<T> AddComponent()
    {
        return As<T>(AddComponent(TypeOf<T>()));
    }

    managed::Ref<Transform> get_transform();
    bool get_isStatic();
    void set_isStatic(bool value);
    bool get_isStaticBatchable();
    int32_t get_layer();
    void set_layer(int32_t value);
    bool get_active();
    void set_active(bool value);
    void SetActive(bool value);
    bool get_activeSelf();
    bool get_activeInHierarchy();
    void SetActiveRecursively(bool state);
    managed::Ref<managed::String> get_tag();
    void set_tag(managed::Ref<managed::String> value);
    bool CompareTag(managed::Ref<managed::String> tag);

    static managed::Ref<GameObject> FindWithTag(managed::Ref<managed::String> tag);
    static managed::Ref<GameObject> FindGameObjectWithTag(managed::Ref<managed::String> tag);
    static managed::Ref<ObjectArray> FindGameObjectsWithTag(managed::Ref<managed::String> tag);
    // By path ("/" first: root objects only); active objects only.
    static managed::Ref<GameObject> Find(managed::Ref<managed::String> name);

    // Messages by method name (value null and options 0 where not given).
    void SendMessageUpwards(managed::Ref<managed::String> methodName, managed::Ref<managed::Object> value,
                            SendMessageOptions options);
    void SendMessageUpwards(managed::Ref<managed::String> methodName, managed::Ref<managed::Object> value);
    void SendMessageUpwards(managed::Ref<managed::String> methodName);
    void SendMessageUpwards(managed::Ref<managed::String> methodName, SendMessageOptions options);
    void SendMessage(managed::Ref<managed::String> methodName, managed::Ref<managed::Object> value,
                     SendMessageOptions options);
    void SendMessage(managed::Ref<managed::String> methodName, managed::Ref<managed::Object> value);
    void SendMessage(managed::Ref<managed::String> methodName);
    void SendMessage(managed::Ref<managed::String> methodName, SendMessageOptions options);
    void BroadcastMessage(managed::Ref<managed::String> methodName, managed::Ref<managed::Object> value,
                          SendMessageOptions options);
    void BroadcastMessage(managed::Ref<managed::String> methodName, managed::Ref<managed::Object> value);
    void BroadcastMessage(managed::Ref<managed::String> methodName);
    void BroadcastMessage(managed::Ref<managed::String> methodName, SendMessageOptions options);

    // Legacy members: the engine only logs that they are unsupported.
    void SampleAnimation(managed::Ref<Object> animation, float time);
    void PlayAnimation(managed::Ref<Object> animation);
    void StopAnimation();

    // Shortcuts to the first component of a fixed class; null when absent.
    managed::Ref<Component> get_rigidbody();
    managed::Ref<Component> get_rigidbody2D();
    managed::Ref<Component> get_camera();
    managed::Ref<Component> get_light();
    managed::Ref<Component> get_animation();
    managed::Ref<Component> get_constantForce();
    managed::Ref<Component> get_renderer();
    managed::Ref<Component> get_audio();
    managed::Ref<Component> get_guiText();
    managed::Ref<Component> get_networkView();
    managed::Ref<Component> get_guiElement();
    managed::Ref<Component> get_guiTexture();
    managed::Ref<Component> get_collider();
    managed::Ref<Component> get_collider2D();
    managed::Ref<Component> get_hingeJoint();
    managed::Ref<ParticleEmitter> get_particleEmitter();
    managed::Ref<ParticleSystem> get_particleSystem();

    // A number sent with a message goes boxed: SendMessage("TakeDamage"_s, 10).
    template <class T>
        requires(std::is_arithmetic_v<T> || (std::is_enum_v<T> && !std::is_same_v<T, SendMessageOptions>))
    void SendMessage(managed::Ref<managed::String> methodName, T value)
    {
        SendMessage(std::move(methodName), managed::Box(value));
    }

private:
    managed::Ref<ObjectArray> GetComponentsInternal(managed::Ref<managed::Type> type, bool useSearchTypeAsArrayReturnType,
                                                    bool recursive, bool includeInactive, bool reverse);
};

template <class T>
managed::Ref<ObjectArray> Component::GetComponentsInChildren(bool includeInactive)
{
    managed::Ref<GameObject> go = get_gameObject();
    if (!go.Get())
        ThrowNullReference();
    return go->GetComponentsInChildren<T>(includeInactive);
}

} // namespace VelmoEngine
