// "VelmoEngine.GameObject::..." bindings, with the script entry points that
// create game objects and add components.
#include "Runtime/Mono/Bindings/Internal/GameObjectBindings.h"

#include "Platform/Managed/Array.h"
#include "Runtime/Core/BaseClasses/ClassIDs.h"
#include "Runtime/Core/BaseClasses/ClassRegistry.h"
#include "Runtime/Core/BaseClasses/GameObject.h"
#include "Runtime/Core/BaseClasses/TagManager.h"
#include "Runtime/Core/Log/Log.h"
#include "Runtime/Mono/Bindings/BindingConventions.h"
#include "Runtime/Mono/Bindings/Internal/ComponentShortcuts.h"
#include "Runtime/Mono/Bindings/ScriptBindings.h"
#include "Runtime/Mono/FindObjectsOfType.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Mono/ScriptingManager.h"
#include "Runtime/Mono/ScriptingObjectOperations.h"
#include "Runtime/Scene/ComponentRules.h"
#include "Runtime/Scene/GameObjectUtility.h"
#include "Runtime/Scene/Transform.h"
#include "ScriptApi/Core/GameObjectCalls.h"
#include "ScriptApi/Core/GameObject.h"
#include "ScriptApi/Core/MonoBehaviour.h"

using managed::Ref;

namespace
{

// Both ways of adding a component report a refusal here. It is logged with kLogModeLog and nothing
// is raised, so the script sees a null result beside the message.
void ReportAddComponentRefusal(const EngineString& error, const Object* context)
{
    ReportMessage(error.c_str(), 0, __FILE__, __LINE__, kLogModeLog, context, 0);
}
} // namespace

// Only a null name takes the default text. Any other string, even an empty one, is converted and
// used as given.
GameObject* CreateGameObjectForScript(const managed::String* name)
{
    const EngineString text = name != nullptr ? ScriptingStringToEngineString(name) : EngineString("New Game Object");
    return CreateGameObject(text, "Transform", nullptr);
}

// Adds by engine class name. On refusal the error text filled in by AddComponentByName is logged
// against the game object and null is returned.
Ref<VelmoEngine::Component> AddComponentForScript(GameObject& gameObject, const char* className)
{
    EngineString error;
    Component* component = AddComponentByName(gameObject, className, &error);
    if (component == nullptr)
    {
        ReportAddComponentRefusal(error, &gameObject);
        return nullptr;
    }
    return TwinResult<VelmoEngine::Component>(component);
}

// Adds by managed type. A null type, a missing scripting manager or a type without a scripting
// class returns null with nothing logged; a refusal by AddComponent itself is logged first.
Ref<VelmoEngine::Component> AddComponentWithTypeForScript(GameObject& gameObject, ScriptingObjectPtr type)
{
    ScriptingManager* manager = GetScriptingManagerPtr();
    ScriptingClassPtr klass =
        manager != nullptr && type != nullptr ? manager->GetScriptingTypeRegistry().GetTypeFromSystemType(type) : nullptr;
    if (klass == nullptr)
        return nullptr;
    int classID;
    ScriptingClassPtr scriptClass = nullptr;
    // Classes derived from MonoBehaviour share one class ID, so scriptClass goes along to tell
    // AddComponent which script is meant. For an engine class scriptClass stays null and the class
    // ID alone decides.
    if (ToManagedClass(klass)->IsSubclassOf(managed::ClassOf<VelmoEngine::MonoBehaviour>(), false))
    {
        classID = kMonoBehaviourClassID;
        scriptClass = klass;
        // The manager may have no MonoScript for this class yet. One is then created before
        // AddComponent runs; its return value is not needed here, only the effect of creating it.
        if (manager->FindScriptForClass(klass) == nullptr)
            CreateMonoScriptForClass(klass);
    }
    else
    {
        // The managed class's own name is used as the engine class name, so the two must be
        // spelled alike for the lookup to give an ID.
        classID = StringToClassID(ToManagedClass(klass)->GetName().c_str());
    }
    // The ID has to be read before the component is added, while the reference is still known to
    // be good. The failure path below goes through this ID and must not touch gameObject.
    const SInt32 gameObjectID = gameObject.GetInstanceID();
    EngineString error;
    Component* component = AddComponent(gameObject, classID, scriptClass, &error);
    if (component == nullptr)
    {
        // A script's Awake may have destroyed the game object meanwhile.
        ReportAddComponentRefusal(error, PPtr<Object>::Dereference(gameObjectID));
        return nullptr;
    }
    return TwinResult<VelmoEngine::Component>(component);
}

namespace
{
// The bindings that work on an existing game object turn self into a native reference here, so
// their bodies need no null test. Internal_CreateGameObject is the exception, as its self has no
// native object yet.
GameObject& Receiver(managed::Object* self)
{
    return ScriptingObjectToObjectChecked<GameObject>(self);
}

// The tag number of a defined tag name; raises for any other name.
UInt16 TagFromName(const managed::String* name)
{
    const EngineString text = BindingStringArgument(name);
    const int tag = StringToTag(text);
    // The test has to come before the narrowing cast: -1 as a UInt16 would become 65535 and pass
    // for a tag number.
    if (tag < 0)
        RaiseEngineException("Tag: %s is not defined!", text.c_str());
    return static_cast<UInt16>(tag);
}

// The managed object exists before its native one, so the new game object is bound to self instead
// of being given a twin of its own. If creation returns null, self stays unbound.
void GameObject_Internal_CreateGameObject(managed::Object* self, const managed::String* name)
{
    GameObject* gameObject = CreateGameObjectForScript(name);
    if (gameObject != nullptr)
        BindScriptingObject(self, gameObject);
}

Ref<managed::Object> GameObject_CreatePrimitive(int32_t type)
{
    return TwinResult<VelmoEngine::GameObject>(CreatePrimitive(type));
}

Ref<managed::Object> GameObject_GetComponent(managed::Object* self, ScriptingObjectPtr type)
{
    return ScriptingGetComponentOfType(Receiver(self), type);
}

Ref<managed::Object> GameObject_GetComponentByName(managed::Object* self, const managed::String* type)
{
    // The receiver is resolved in its own statement because C++ leaves the order of call arguments
    // open. This way a bad self is met before the name is converted. The other bindings that take
    // both a self and a string keep the same order.
    GameObject& gameObject = Receiver(self);
    // The converted text lasts until the end of the full expression, so the pointer is good during
    // the call but must not be kept beyond it.
    return ScriptingGetComponentByName(gameObject, BindingStringArgument(type).c_str());
}

Ref<managed::Object> GameObject_GetComponentsInternal(managed::Object* self, ScriptingObjectPtr type,
                                                               bool useSearchTypeAsArrayReturnType, bool recursive,
                                                               bool includeInactive, bool reverse)
{
    return ScriptingGetComponentsOfType(Receiver(self), type, useSearchTypeAsArrayReturnType, recursive,
                                        includeInactive, reverse);
}

// The results go into the list the script passed in, so nothing is returned and no array is made
// here.
void GameObject_GetComponentsForListInternal(managed::Object* self, ScriptingObjectPtr type, managed::Object* resultList)
{
    ScriptingGetComponentsOfTypeIntoList(Receiver(self), type, resultList);
}

// What GetComponentsForListInternal with the MonoBehaviour type would list, counted without the type's resolution
// or making twins: entries of a class derived from MonoBehaviour that resolve to a component, less the one whose
// twin is except (compared as the list's elements would be; except is not resolved, so nothing is loaded).
int GameObject_INTERNAL_CountScriptBehaviours(managed::Object* self, managed::Object* except)
{
    int count = 0;
    for (const GameObject::ComponentPair& entry : Receiver(self).GetComponentContainer())
    {
        // The entry's class ID is enough to rule out other components, so their pointers are never
        // resolved. The direct comparison comes first and settles the plain MonoBehaviour case
        // without the derivation check.
        if (entry.first != kMonoBehaviourClassID && !IsDerivedFromClassID(entry.first, kMonoBehaviourClassID))
            continue;
        const Component* component = entry.second.Get();
        // With three script components, a null except gives 3, and passing the twin of one of them
        // gives 2. A component whose cached twin is null cannot equal a non-null except, so it is
        // counted.
        if (component != nullptr && (except == nullptr || component->GetCachedScriptingObject() != except))
            ++count;
    }
    return count;
}

Ref<managed::Object> GameObject_Internal_AddComponentWithType(managed::Object* self,
                                                                     ScriptingObjectPtr componentType)
{
    return AddComponentWithTypeForScript(Receiver(self), componentType);
}

Ref<managed::Object> GameObject_AddComponent(managed::Object* self, const managed::String* className)
{
    // Resolved ahead of the class name, so that a bad receiver is met first.
    GameObject& gameObject = Receiver(self);
    return AddComponentForScript(gameObject, BindingStringArgument(className).c_str());
}

Ref<managed::Object> GameObject_get_transform(managed::Object* self)
{
    return TwinResult<VelmoEngine::Transform>(Receiver(self).GetTransformComponent());
}

bool GameObject_get_isStatic(managed::Object* self)
{
    return Receiver(self).GetIsStatic();
}

bool GameObject_get_isStaticBatchable(managed::Object* self)
{
    return Receiver(self).IsStaticBatchable();
}

void GameObject_set_isStatic(managed::Object* self, bool value)
{
    Receiver(self).SetIsStatic(value);
}

bool GameObject_get_activeInHierarchy(managed::Object* self)
{
    return Receiver(self).IsActive();
}

bool GameObject_get_activeSelf(managed::Object* self)
{
    return Receiver(self).IsSelfActive();
}

void GameObject_SetActive(managed::Object* self, bool value)
{
    Receiver(self).SetActive(value ? 1 : 0);
}

void GameObject_SetActiveRecursively(managed::Object* self, bool value)
{
    Receiver(self).SetActiveRecursively(value);
}

int32_t GameObject_get_layer(managed::Object* self)
{
    return static_cast<int32_t>(Receiver(self).GetLayer());
}

// There is no range check in the binding: -1, for instance, reaches SetLayer as 4294967295.
void GameObject_set_layer(managed::Object* self, int32_t value)
{
    // Negative layers become large unsigned values, which the game object refuses.
    Receiver(self).SetLayer(static_cast<UInt32>(value));
}

Ref<managed::String> GameObject_get_tag(managed::Object* self)
{
    const EngineString& name = TagToString(Receiver(self).GetTag());
    // An empty name means that the object's tag number has no defined tag, so the script gets an
    // exception and not an empty string.
    if (name.empty())
        RaiseEngineException("GameObject has undefined tag!");
    return ScriptingStringNew(name);
}

void GameObject_set_tag(managed::Object* self, const managed::String* value)
{
    GameObject& gameObject = Receiver(self);
    // TagFromName raises before SetTag is entered, so an undefined name leaves the object's
    // present tag in place.
    gameObject.SetTag(TagFromName(value));
}

bool GameObject_CompareTag(managed::Object* self, const managed::String* tag)
{
    GameObject& gameObject = Receiver(self);
    // Tags are compared by number, not by text. An undefined name raises instead of answering
    // false.
    return gameObject.GetTag() == TagFromName(tag);
}

Ref<managed::Object> GameObject_FindGameObjectWithTag(const managed::String* tag)
{
    return TwinResult<VelmoEngine::GameObject>(FindGameObjectWithTag(TagFromName(tag)));
}

Ref<managed::Object> GameObject_FindGameObjectsWithTag(const managed::String* tag)
{
    // Resolved first, so an undefined tag raises before the shared list is touched.
    const UInt16 number = TagFromName(tag);
    // Reused between calls (main thread only).
    static dynamic_array<GameObject*>* s_Found = new dynamic_array<GameObject*>(kMemBaseObject);
    // The list still holds the previous call's pointers, and those objects may have been destroyed
    // since. They must be gone before the new search fills it.
    s_Found->clear();
    FindGameObjectsWithTag(number, *s_Found);
    // The array is sized from the search result, so no match asks for an array of length 0 and
    // does not return null.
    Ref<VelmoEngine::ObjectArray> array =
        CreateScriptingObjectArray(GetScriptingClassForClassID(GameObject::kClassID), static_cast<int>(s_Found->size()));
    for (size_t i = 0; i < s_Found->size(); ++i)
        array->SetObjectAt(static_cast<int32_t>(i), Ref<managed::Object>(GetOrCreateScriptingObject((*s_Found)[i])));
    return array;
}

Ref<managed::Object> GameObject_Find(const managed::String* name)
{
    const EngineString path = BindingStringArgument(name);
    Transform* transform = FindActiveTransformWithPath(path.c_str());
    // The search yields a transform, so the result steps over to its game object. When nothing
    // matches, the null is passed through TwinResult like any other result.
    return TwinResult<VelmoEngine::GameObject>(transform != nullptr ? transform->GetGameObject() : nullptr);
}

void GameObject_SendMessage(managed::Object* self, const managed::String* methodName, managed::Object* value,
                            int32_t /*options*/)
{
    GameObject& gameObject = Receiver(self);
    SendMessageToGameObject(gameObject, BindingStringArgument(methodName).c_str(), value);
}

void GameObject_SendMessageUpwards(managed::Object* self, const managed::String* methodName, managed::Object* value,
                                   int32_t /*options*/)
{
    GameObject& gameObject = Receiver(self);
    SendMessageUpwards(gameObject, BindingStringArgument(methodName).c_str(), value);
}

void GameObject_BroadcastMessage(managed::Object* self, const managed::String* methodName, managed::Object* value,
                                 int32_t /*options*/)
{
    GameObject& gameObject = Receiver(self);
    BroadcastMessage(gameObject, BindingStringArgument(methodName).c_str(), value);
}

void GameObject_PlayAnimation(managed::Object* self, managed::Object* /*animation*/)
{
    // The returned reference is dropped; the call is kept for its check, so a bad self fails here
    // as it does in the other bindings, before the message is logged.
    Receiver(self);
    ErrorString("gameObject.PlayAnimation(); is not supported anymore. Use animation.Stop();");
}

void GameObject_StopAnimation(managed::Object* self)
{
    Receiver(self);
    ErrorString("gameObject.StopAnimation(); is not supported anymore. Use animation.Stop();");
}

// A bound getter receives only self, so the table row has to be part of the function: each
// shortcut gets its own instantiation with the row fixed at compile time.
template<int Index>
Ref<managed::Object> GameObject_Shortcut(managed::Object* self)
{
    // Stops two cases at build time: -1, a getter name missing from the table, and 0, the
    // Transform row, which GameObject serves through get_transform.
    static_assert(Index > 0, "not a shortcut getter");
    return GetShortcutComponent(Receiver(self), Index);
}
} // namespace

// Connects each managed member name to its handler. The handlers have internal linkage, so a new
// one can be reached by scripts only after it gets a line here.
void RegisterGameObjectBindings()
{
    VELMO_BIND(GameObject, Internal_CreateGameObject, &GameObject_Internal_CreateGameObject);
    VELMO_BIND(GameObject, CreatePrimitive, &GameObject_CreatePrimitive);
    VELMO_BIND(GameObject, GetComponent, &GameObject_GetComponent);
    VELMO_BIND(GameObject, GetComponentByName, &GameObject_GetComponentByName);
    VELMO_BIND(GameObject, GetComponentsInternal, &GameObject_GetComponentsInternal);
    VELMO_BIND(GameObject, GetComponentsForListInternal, &GameObject_GetComponentsForListInternal);
    VELMO_BIND(GameObject, INTERNAL_CountScriptBehaviours, &GameObject_INTERNAL_CountScriptBehaviours);
    VELMO_BIND(GameObject, Internal_AddComponentWithType, &GameObject_Internal_AddComponentWithType);
    VELMO_BIND(GameObject, AddComponent, &GameObject_AddComponent);
    VELMO_BIND(GameObject, get_transform, &GameObject_get_transform);
    VELMO_BIND(GameObject, get_isStatic, &GameObject_get_isStatic);
    VELMO_BIND(GameObject, get_isStaticBatchable, &GameObject_get_isStaticBatchable);
    VELMO_BIND(GameObject, set_isStatic, &GameObject_set_isStatic);
    // get_active shares the handler of get_activeInHierarchy, not that of get_activeSelf, and
    // set_active below shares SetActive's. Changing either handler therefore changes two script
    // calls.
    VELMO_BIND(GameObject, get_active, &GameObject_get_activeInHierarchy);
    VELMO_BIND(GameObject, get_activeInHierarchy, &GameObject_get_activeInHierarchy);
    VELMO_BIND(GameObject, get_activeSelf, &GameObject_get_activeSelf);
    VELMO_BIND(GameObject, set_active, &GameObject_SetActive);
    VELMO_BIND(GameObject, SetActive, &GameObject_SetActive);
    VELMO_BIND(GameObject, SetActiveRecursively, &GameObject_SetActiveRecursively);
    VELMO_BIND(GameObject, get_layer, &GameObject_get_layer);
    VELMO_BIND(GameObject, set_layer, &GameObject_set_layer);
    VELMO_BIND(GameObject, get_tag, &GameObject_get_tag);
    VELMO_BIND(GameObject, set_tag, &GameObject_set_tag);
    VELMO_BIND(GameObject, CompareTag, &GameObject_CompareTag);
    VELMO_BIND(GameObject, FindGameObjectWithTag, &GameObject_FindGameObjectWithTag);
    VELMO_BIND(GameObject, FindGameObjectsWithTag, &GameObject_FindGameObjectsWithTag);
    VELMO_BIND(GameObject, Find, &GameObject_Find);
    VELMO_BIND(GameObject, SendMessage, &GameObject_SendMessage);
    VELMO_BIND(GameObject, SendMessageUpwards, &GameObject_SendMessageUpwards);
    VELMO_BIND(GameObject, BroadcastMessage, &GameObject_BroadcastMessage);
    VELMO_BIND(GameObject, PlayAnimation, &GameObject_PlayAnimation);
    VELMO_BIND(GameObject, StopAnimation, &GameObject_StopAnimation);
    // SampleAnimation is the animation module's.
#define VELMO_BIND_SHORTCUT(Class, member, ...) VELMO_BIND(Class, member, &GameObject_Shortcut<ShortcutIndex(#member)>);
    // The macro turns each member name into a string and looks up its row while compiling:
    // get_camera is row 2, so it binds GameObject_Shortcut<2>. Reordering the table is harmless to
    // these bindings as long as Transform stays in row 0.
    VELMO_GAMEOBJECT_SHORTCUT_CALLS(VELMO_BIND_SHORTCUT)
#undef VELMO_BIND_SHORTCUT
}
