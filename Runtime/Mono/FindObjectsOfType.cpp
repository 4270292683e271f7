/*
 * Finds engine objects and components for scripts and hands them back as their managed twins. A
 * search starts by turning the script's type object into a class. The search over all objects then
 * maps that class to the nearest native class ID, gathers the instance IDs, and filters them by
 * mode and, for some kinds, by managed class. The component searches put the class into one
 * ComponentQuery and apply it to a game object, its children or its parents. Results go into a new
 * array with a chosen element class, into a list supplied by the script and cleared first, or come
 * back as a single reference.
 */
#include "Runtime/Mono/FindObjectsOfType.h"

#include <cstring>
#include <utility>
#include <string>
#include "Platform/Managed/Array.h"
#include "Platform/Managed/Cast.h"
#include "Platform/Managed/Collections.h"
#include "Platform/Managed/CycleCollector.h"
#include "Platform/Managed/Type.h"
#include "Runtime/Core/BaseClasses/ClassIDs.h"
#include "Runtime/Core/BaseClasses/ClassRegistry.h"
#include "Runtime/Core/BaseClasses/GameObject.h"
#include "Runtime/Core/BaseClasses/PPtr.h"
#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Log/Log.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Mono/ScriptingManager.h"
#include "Runtime/Mono/ScriptingObjects.h"
#include "Runtime/Mono/ScriptingRuntime.h"
#include "Runtime/Scene/Transform.h"
#include "ScriptApi/Core/Component.h"
#include "ScriptApi/Core/MonoBehaviour.h"

namespace
{
constexpr int kHideFlagDontSave = 4;
constexpr int kScriptTypeScriptableObject = 1;

// Null stands for a missing manager as well as for a missing type; the callers treat both as a
// type that cannot be searched.
ScriptingClassPtr ClassFromSystemType(ScriptingObjectPtr type)
{
    ScriptingManager* manager = GetScriptingManagerPtr();
    if (manager == nullptr || type == nullptr)
        return nullptr;
    return manager->GetScriptingTypeRegistry().GetTypeFromSystemType(type);
}

// Accepts null on either side, and asks about base classes only, not about interfaces.
bool IsSubclass(const managed::Class* klass, const managed::Class* base)
{
    return klass != nullptr && base != nullptr && klass->IsSubclassOf(base, false);
}

// Reference slots whose element class is chosen at run time (search results
// are arrays of the searched class).
class ScriptingObjectArray final : public managed::ArrayBase
{
public:
    static managed::Ref<managed::ArrayBase> Create(managed::Class* elementClass, int32_t length)
    {
        // The trailing parentheses start each slot as a null reference. The length must not be
        // negative, which CreateScriptingObjectArray sees to.
        auto* items = new managed::Ref<managed::Object>[static_cast<size_t>(length)]();
        auto* array = new ScriptingObjectArray(items, length, elementClass);
        // The array's own class is derived from the element class, so a script sees an array of
        // the type it searched for.
        array->SetClass(managed::GetArrayClass(elementClass));
        return managed::Ref<managed::ArrayBase>(array);
    }

    managed::Ref<managed::Object> GetObjectAt(int32_t index) const override
    {
        if (!CheckObjectSlot(index, nullptr))
            return nullptr;
        return m_Items[index];
    }

    bool SetObjectAt(int32_t index, managed::Ref<managed::Object> value) override
    {
        if (!CheckObjectSlot(index, value.Get()))
            return false;
        const managed::Class* klass = value.Get() != nullptr ? value->GetClass() : nullptr;
        // The element class may be an interface, hence the wider test here. Null may be stored,
        // while an object without a class is refused like one of the wrong class.
        if (value.Get() != nullptr && (klass == nullptr || !klass->IsSubclassOf(GetElementClass(), true)))
            return managed::detail::ReportArrayTypeMismatch(value.Get(), GetElementClass());
        m_Items[index] = std::move(value);
        return true;
    }

    // The cycle collector learns of the held objects only through this, so each slot has to be
    // passed to it.
    void TraceReferences(managed::Tracer& tracer) override
    {
        for (int32_t i = 0; i < GetLength(); ++i)
            tracer(m_Items[i]);
    }

    ~ScriptingObjectArray() override { delete[] m_Items; }

private:
    ScriptingObjectArray(managed::Ref<managed::Object>* items, int32_t length, managed::Class* elementClass)
        : ArrayBase(items, length, sizeof(managed::Ref<managed::Object>), true, elementClass), m_Items(items)
    {
    }

    // The same block the base class was given, kept here with its type for indexing and for the
    // delete[] in the destructor.
    managed::Ref<managed::Object>* m_Items;
};

managed::Ref<VelmoEngine::ObjectArray> MakeTwinArray(ScriptingClassPtr elementClass, const ScriptingObjectPtr* twins,
                                                     int count)
{
    managed::Ref<VelmoEngine::ObjectArray> array = CreateScriptingObjectArray(elementClass, count);
    for (int i = 0; i < count; ++i)
        array->SetObjectAt(i, managed::Ref<managed::Object>(twins[i]));
    return array;
}

// The object-filter steps of FindAllObjectsOfType; true when object stays.
bool PassesSceneFilter(Object& object, int mode)
{
    // This is a bit test, so other flags do not matter: flags of 6 contain the 4 and the object is
    // dropped, flags of 3 do not. Only the mode that asks for hidden objects keeps it.
    if ((object.GetHideFlags() & kHideFlagDontSave) != 0 && mode != kFindAssetsAndHidden)
        return false;
    // The other modes stop here and therefore keep persistent and inactive objects. The tests
    // below serve the active scene search alone.
    if (mode != kFindActiveSceneObjects)
        return true;
    if (object.IsPersistent())
        return false;
    const int classID = object.GetCachedClassID();
    if (IsDerivedFromClassID(classID, GameObject::kClassID))
        return static_cast<GameObject&>(object).IsActive();
    if (IsDerivedFromClassID(classID, kComponentClassID))
    {
        // This kind shares the MonoBehaviour class ID but is kept without asking for a game
        // object. The test has to come first, as the one below drops anything that has none.
        if (IsDerivedFromClassID(classID, kMonoBehaviourClassID) &&
            static_cast<MonoBehaviour&>(object).GetScriptType() == kScriptTypeScriptableObject)
            return true;
        GameObject* gameObject = static_cast<Component&>(object).GetGameObject();
        return gameObject != nullptr && gameObject->IsActive();
    }
    // Neither a game object nor a component, so there is no active state to ask for.
    return true;
}

// Component search of one game object (step 4 of the component search).
struct ComponentQuery
{
    int classID = -1;                    // by class ID when not -1
    const managed::Class* scriptClass = nullptr;  // else by script class
    ScriptingClassPtr searchedClass = nullptr;    // the searched type's class (null when there is none)

    bool Matches(int entryClassID) const
    {
        // Scripts share one native class ID, so at this stage a script search can only pick out
        // script entries; the other overload compares their classes.
        if (classID == -1)
            return entryClassID == kMonoBehaviourClassID;
        if (entryClassID == classID)
            return true;
        // These three are looked up by exact class.
        if (classID == kTransformClassID || classID == kAnimationClassID || classID == kCameraClassID)
            return false;
        return IsDerivedFromClassID(entryClassID, classID);
    }

    bool Matches(Component& component) const
    {
        // For a search by class ID the entry test has already decided. For a script search that
        // test let only MonoBehaviour entries through, and the cast below relies on it.
        if (classID != -1)
            return true;
        // A script is found by an interface it implements too.
        const managed::Class* klass = ToManagedClass(static_cast<MonoBehaviour&>(component).GetClass());
        return klass != nullptr && scriptClass != nullptr && klass->IsSubclassOf(scriptClass, true);
    }

    // Calls found(component) for each match in component order; stops when it answers false.
    template <class Found>
    void ForEachMatch(GameObject& gameObject, Found&& found) const
    {
        for (int i = 0; i < gameObject.GetComponentCount(); ++i)
        {
            if (!Matches(gameObject.GetComponentClassIDAtIndex(i)))
                continue;
            Component* component = gameObject.GetComponentPtrAtIndex(i);
            if (component == nullptr || !Matches(*component))
                continue;
            if (!found(component))
                return;
        }
    }

    // The first match in component order, or null.
    Component* First(GameObject& gameObject) const
    {
        Component* first = nullptr;
        ForEachMatch(gameObject, [&](Component* component) {
            first = component;
            // Answering false ends the walk, so later components are not looked at.
            return false;
        });
        return first;
    }

    // Appends to the array without clearing it, so that a walk over several game objects can
    // gather into one.
    void Collect(GameObject& gameObject, dynamic_array<Component*>& out, bool firstOnly) const
    {
        ForEachMatch(gameObject, [&](Component* component) {
            out.push_back(component);
            return !firstOnly;
        });
    }
};

bool MakeComponentQuery(ScriptingObjectPtr type, ComponentQuery& query)
{
    ScriptingClassPtr klass = ClassFromSystemType(type);
    query.searchedClass = klass;
    if (klass == nullptr)
        return false;
    // An ID of -1 turns the query into a search by script class. The manager is known to exist
    // here, since a class could not have been found without one.
    query.classID = GetScriptingManager().ClassIDForScriptingClass(klass);
    query.scriptClass = ToManagedClass(klass);
    return true;
}

void CollectInChildren(GameObject& gameObject, const ComponentQuery& query, bool includeInactive,
                       dynamic_array<Component*>& out)
{
    // Being inactive leaves out this object's own components only. The walk goes on below it, and
    // each child is tested for itself. A parent's matches come before those of its children.
    if (includeInactive || gameObject.IsActive())
        query.Collect(gameObject, out, false);
    Transform* transform = static_cast<Transform*>(gameObject.GetTransformComponent());
    if (transform == nullptr)
        return;
    for (int i = 0; i < transform->GetChildrenCount(); ++i)
    {
        Transform* child = transform->GetChild(i);
        if (GameObject* childObject = child != nullptr ? child->GetGameObject() : nullptr)
            CollectInChildren(*childObject, query, includeInactive, out);
    }
}
} // namespace

managed::Ref<VelmoEngine::ObjectArray> CreateScriptingObjectArray(ScriptingClassPtr elementClass, int count)
{
    managed::Class* klass = ToManagedClass(elementClass);
    // An unknown element class falls back to the engine's base object class, so the caller still
    // gets a usable array, for example an empty one for an invalid type.
    if (klass == nullptr)
        klass = managed::ClassOf<VelmoEngine::Object>();
    // A negative count gives an empty array, since the allocation below needs a length of zero or
    // more.
    return ScriptingObjectArray::Create(klass, count < 0 ? 0 : count);
}

ScriptingClassPtr GetScriptingClassForClassID(int classID)
{
    ScriptingManager* manager = GetScriptingManagerPtr();
    return manager != nullptr ? manager->ClassIDToScriptingClass(classID) : nullptr;
}

// Climbs from the class towards its base until a name is known as a native class. For a script
// class Enemy derived from MonoBehaviour, "Enemy" gives -1 and the next turn finds MonoBehaviour's
// ID. The result can thus be wider than the class asked for, and callers have to narrow it by
// managed class.
int FindNativeClassIDForScriptingClass(ScriptingClassPtr scriptingClass)
{
    const managed::Class* objectClass = managed::ClassOf<VelmoEngine::Object>();
    const managed::Class* monoBehaviourClass = managed::ClassOf<VelmoEngine::MonoBehaviour>();
    int classID = -1;
    for (const managed::Class* klass = ToManagedClass(scriptingClass); klass != nullptr; klass = klass->GetParent())
    {
        // Ends the search for classes that are not engine objects, and also once the climb has
        // passed the engine's base class.
        if (!IsSubclass(klass, objectClass))
            return -1;
        // Looked up under MonoBehaviour's name, so these objects are searched with that class ID.
        // The namespace is compared as well, so that a script's own class of that name is not
        // taken for the engine's.
        const bool isScriptableObject = klass->GetName() == "ScriptableObject" && klass->GetNamespace() == "VelmoEngine";
        // The lookup takes the bare name without the namespace, which is how a script can hit an
        // engine class by accident; the next test catches that.
        classID = StringToClassID(isScriptableObject ? "MonoBehaviour" : klass->GetName().c_str());
        // A script that shares an engine class's name is still a script.
        if (classID != -1 && IsSubclass(klass, monoBehaviourClass) &&
            !IsDerivedFromClassID(classID, kMonoBehaviourClassID))
            classID = -1;
        if (classID != -1)
            return classID;
    }
    return classID;
}

managed::Ref<VelmoEngine::ObjectArray> FindAllObjectsOfType(ScriptingObjectPtr type, int mode)
{
    ScriptingClassPtr scriptingClass = ClassFromSystemType(type);
    if (scriptingClass == nullptr)
    {
        ErrorString("FindAllObjectsOfType: Invalid Type");
        return nullptr;
    }
    const managed::Class* searched = ToManagedClass(scriptingClass);
    const int classID = FindNativeClassIDForScriptingClass(scriptingClass);
    if (classID == -1)
    {
        const std::string message = "FindAllObjectsOfType: The type has to be derived from VelmoEngine.Object. Type is " +
                                    searched->GetName() + ".";
        ErrorString(message.c_str());
        return nullptr;
    }

    dynamic_array<SInt32> instanceIDs(kMemTempAlloc);
    // For a script type this gathers objects of the MonoBehaviour class ID, whatever their script;
    // the loop below sorts out the rest.
    FindAllDerivedObjects(classID, &instanceIDs, true);

    // The kept twins: on the stack for small searches, sized by the pointer size.
    const size_t count = instanceIDs.size();
    alignas(16) unsigned char stackBuffer[kFindObjectsStackBlocks * 16];
    ScriptingObjectPtr* kept = reinterpret_cast<ScriptingObjectPtr*>(stackBuffer);
    void* heapBuffer = nullptr;
    // Rounds the size up to whole 16-byte blocks. With 8-byte pointers, 5 results need 40 bytes,
    // (40 + 15) / 16 = 3 blocks. The room is for all IDs found, so the loop cannot write past the
    // end however few it drops.
    if ((count * sizeof(ScriptingObjectPtr) + 15) / 16 > static_cast<size_t>(kFindObjectsStackBlocks))
    {
        heapBuffer = VELMO_MALLOC(kMemTempAlloc, count * sizeof(ScriptingObjectPtr));
        kept = static_cast<ScriptingObjectPtr*>(heapBuffer);
    }

    int keptCount = 0;
    for (size_t i = 0; i < count; ++i)
    {
        Object* object = PPtr<Object>::Dereference(instanceIDs[i]);
        // An ID that leads to no object is skipped, as is one the mode excludes. This comes before
        // the twin is asked for, so none is created for an object that is dropped here.
        if (object == nullptr || !PassesSceneFilter(*object, mode))
            continue;
        ScriptingObjectPtr twin = GetOrCreateScriptingObject(object);
        // Objects without a twin are left out, so the result is counted by twins kept and not by
        // IDs found.
        if (twin == nullptr)
            continue;
        const int objectClassID = object->GetCachedClassID();
        // For these two kinds the native ID does not settle the managed class, so the twin's class
        // has to be compared as well. Other kinds are taken as the native search returned them.
        if ((IsDerivedFromClassID(objectClassID, kMonoBehaviourClassID) ||
             IsDerivedFromClassID(objectClassID, kCubemapClassID)) &&
            !IsSubclass(twin->GetClass(), searched))
            continue;
        kept[keptCount++] = twin;
    }

    // The array takes its references before the temporary buffer of raw pointers is freed.
    managed::Ref<VelmoEngine::ObjectArray> result = MakeTwinArray(scriptingClass, kept, keptCount);
    VELMO_FREE(kMemTempAlloc, heapBuffer);
    return result;
}

managed::Ref<VelmoEngine::ObjectArray> ScriptingGetComponentsOfType(GameObject& gameObject, ScriptingObjectPtr type,
                                                                    bool elementIsSearchedType, bool recursive,
                                                                    bool includeInactive, bool towardsParents)
{
    dynamic_array<Component*> found(kMemTempAlloc);
    ComponentQuery query;
    // For a type that cannot be resolved the search is skipped and the caller gets an empty array,
    // not null.
    if (MakeComponentQuery(type, query))
    {
        if (!recursive)
        {
            if (includeInactive || gameObject.IsActive())
                query.Collect(gameObject, found, false);
        }
        else if (!towardsParents)
        {
            CollectInChildren(gameObject, query, includeInactive, found);
        }
        else
        {
            // Starts at the object itself and climbs to the root, so the nearest matches come
            // first. An inactive object adds nothing unless asked for, but the climb goes on past
            // it.
            for (GameObject* current = &gameObject; current != nullptr;)
            {
                if (includeInactive || current->IsActive())
                    query.Collect(*current, found, false);
                Transform* transform = static_cast<Transform*>(current->GetTransformComponent());
                Transform* parent = transform != nullptr ? transform->GetParent() : nullptr;
                current = parent != nullptr ? parent->GetGameObject() : nullptr;
            }
        }
    }
    // The searched class can be null here after a failed query; CreateScriptingObjectArray then
    // picks its fallback. Otherwise the caller chooses between an array of the searched type and
    // one of plain components.
    ScriptingClassPtr elementClass =
        elementIsSearchedType ? query.searchedClass : GetScriptingClassForClassID(kComponentClassID);
    managed::Ref<VelmoEngine::ObjectArray> array =
        CreateScriptingObjectArray(elementClass, static_cast<int>(found.size()));
    for (size_t i = 0; i < found.size(); ++i)
        array->SetObjectAt(static_cast<int32_t>(i), managed::Ref<managed::Object>(GetOrCreateScriptingObject(found[i])));
    return array;
}

namespace
{
// The component's twin as a managed component reference (made when it has none yet).
managed::Ref<VelmoEngine::Component> ComponentTwin(Component* component)
{
    return managed::Ref<VelmoEngine::Component>(
        managed::AsPointer<VelmoEngine::Component>(GetOrCreateScriptingObject(component)));
}

VelmoEngine::ComponentList& CheckedResultList(ScriptingObjectPtr list)
{
    using ComponentList = VelmoEngine::ComponentList;
    if (list == nullptr)
        RaiseSystemException("ArgumentNullException", "results");
    // The class must be exactly this list type, not one derived from it, because the cast below is
    // unchecked.
    if (list->GetClass() != managed::ClassOf<ComponentList>())
        RaiseArgumentException("GetComponents: the results list is not a List<Component>.");
    return *static_cast<ComponentList*>(list);
}
} // namespace

void ScriptingGetComponentsOfTypeIntoList(GameObject& gameObject, ScriptingObjectPtr type, ScriptingObjectPtr list)
{
    VelmoEngine::ComponentList& results = CheckedResultList(list);
    // Emptied before the type is resolved, so an unknown type leaves an empty list and no results
    // of an earlier search.
    results.Clear();
    ComponentQuery query;
    if (!MakeComponentQuery(type, query))
        return;
    // Straight into the list: making a twin runs no script, so the components cannot change meanwhile.
    query.ForEachMatch(gameObject, [&](Component* component) {
        results.Add(ComponentTwin(component));
        return true;
    });
}

void ScriptingGetActiveChildrenComponentsIntoList(Transform& parent, ScriptingObjectPtr type, ScriptingObjectPtr list)
{
    VelmoEngine::ComponentList& results = CheckedResultList(list);
    results.Clear();
    // The list has already been emptied when this raises.
    if (type == nullptr)
        RaiseArgumentException("Type cannot be null.");
    ComponentQuery query;
    if (!MakeComponentQuery(type, query))
        return;
    // One query for every child; making a twin runs no script, so the children cannot change meanwhile.
    const int count = parent.GetChildrenCount();
    for (int i = 0; i < count; ++i)
    {
        Transform* child = parent.GetChild(i);
        if (child == nullptr)
            RaiseNullReferenceException();
        GameObject* gameObject = child->GetGameObject();
        // Asks for the child's own active state, so an inactive parent does not by itself rule out
        // its children.
        if (gameObject == nullptr || !gameObject->IsSelfActive())
            continue;
        // Adds at most one component for a child, the first match in component order.
        // Grandchildren are not visited, so three children give at most three results.
        if (Component* first = query.First(*gameObject))
            results.Add(ComponentTwin(first));
    }
}

managed::Ref<VelmoEngine::Component> ScriptingGetComponentOfType(GameObject& gameObject, ScriptingObjectPtr type)
{
    if (type == nullptr)
        RaiseArgumentException("Type cannot be null.");
    ComponentQuery query;
    // A null type raises above, while a type that resolves to no class just finds nothing.
    if (!MakeComponentQuery(type, query))
        return nullptr;
    Component* first = query.First(gameObject);
    return first != nullptr ? ComponentTwin(first) : nullptr;
}

managed::Ref<VelmoEngine::Component> ScriptingGetComponentByName(GameObject& gameObject, const char* name)
{
    if (name == nullptr)
        name = "";
    const int classID = StringToClassID(name);
    // Engine component names are tried first, and this branch returns whatever it finds, so a
    // script of the same name is not tried after it. A name of an engine class that is not a
    // component goes on to the script lookup.
    if (classID != -1 && IsDerivedFromClassID(classID, kComponentClassID))
        return managed::Ref<VelmoEngine::Component>(
            dynamic_cast<VelmoEngine::Component*>(GetOrCreateScriptingObject(gameObject.QueryComponent(classID))));

    const managed::Class* klass = nullptr;
    ScriptingManager* manager = GetScriptingManagerPtr();
    // The project's scripts are asked by class name first. If that gives nothing, the loop below
    // compares the full class names of the scripts on this object.
    if (MonoScript* script = manager != nullptr ? manager->FindScriptByClassName(name) : nullptr)
        klass = ToManagedClass(script->GetClass());
    else if (name[0] == '\0')
        return nullptr;
    else
    {
        for (int i = 0; i < gameObject.GetComponentCount(); ++i)
        {
            if (gameObject.GetComponentClassIDAtIndex(i) != kMonoBehaviourClassID)
                continue;
            // The cast is valid because the class ID test above let only MonoBehaviour entries
            // through.
            MonoBehaviour* behaviour = static_cast<MonoBehaviour*>(gameObject.GetComponentPtrAtIndex(i));
            if (behaviour != nullptr && behaviour->GetScriptFullClassName() == name)
                klass = ToManagedClass(behaviour->GetClass());
        }
    }
    if (klass == nullptr)
        return nullptr;
    // Searches by class and no longer by name, so a script derived from the named class is found
    // too. The first one in component order wins.
    for (int i = 0; i < gameObject.GetComponentCount(); ++i)
    {
        if (gameObject.GetComponentClassIDAtIndex(i) != kMonoBehaviourClassID)
            continue;
        MonoBehaviour* behaviour = static_cast<MonoBehaviour*>(gameObject.GetComponentPtrAtIndex(i));
        // Takes the instance the behaviour already has and creates none; a script without an
        // instance is passed over.
        ScriptingObjectPtr twin = behaviour != nullptr ? behaviour->GetInstance() : nullptr;
        if (twin != nullptr && IsSubclass(twin->GetClass(), klass))
            return managed::Ref<VelmoEngine::Component>(dynamic_cast<VelmoEngine::Component*>(twin));
    }
    return nullptr;
}
