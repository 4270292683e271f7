/*
 * Destroys components, game objects with their hierarchies and other objects, either at once or
 * through the delayed-call manager. DestroyObjectChecked picks the path by class, and the
 * component and game object paths make their refusals before they change anything. A hierarchy
 * goes in phases: deactivate, WillDestroy down the tree, unlink the root, collect children before
 * parents, then free the batch in DeleteObjectList. Callbacks therefore run before the batch is
 * freed, and collecting still finds the child links that DeleteObjectList cuts. CanRemoveComponent
 * guards a single component against removal while others depend on it.
 */
#include "Runtime/Scene/DestroyObject.h"
#include <cstring>
#include "Runtime/Core/BaseClasses/ClassIDs.h"
#include "Runtime/Core/BaseClasses/ClassRegistry.h"
#include "Runtime/Core/BaseClasses/Component.h"
#include "Runtime/Core/BaseClasses/GameObject.h"
#include "Runtime/Core/BaseClasses/Object.h"
#include "Runtime/Core/BaseClasses/PersistentManagerInterface.h"
#include "Runtime/Core/Log/Log.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Core/Utilities/StringUtilities.h"
#include "Runtime/Scene/ComponentRules.h"
#include "Runtime/Scene/DelayedCallManager.h"
#include "Runtime/Scene/ScriptingBridgeHooks.h"
#include "Runtime/Scene/Transform.h"

namespace
{

// Deactivation modes passed to Deactivate.
constexpr int kDeactivateDestroyComponent = 2;
constexpr int kDeactivateDestroyHierarchy = 3;

// Delayed destruction runs after a fixed step or after the frame's updates.
constexpr int kDestroyDelayedMode = DelayedCallManager::kRunFixedFrameRate | DelayedCallManager::kRunDynamicFrameRate;

const char* const kMultipleTimesMessage =
    "Destroying object multiple times. Don't use DestroyImmediate on the same object in OnDisable or OnDestroy.";
const char* const kGameObjectActivatingMessage = "Cannot destroy GameObject while it is being activated or deactivated.";

// Null when the game object has no transform, which the callers here test for.
Transform* GetTransformOf(const GameObject& gameObject)
{
    return gameObject.QueryComponent<Transform>();
}

bool IsInstanceOf(const Object& object, int classID)
{
    return IsDerivedFromClassID(object.GetClassID(), classID);
}

bool IsScriptComponent(const Component& component)
{
    return IsDerivedFromClassID(component.GetClassID(), kMonoBehaviourClassID);
}

// A script component that its own WillDestroy already marked.
bool IsScriptComponentBeingDestroyed(Component& component)
{
    // The class test comes first, so the hook is asked about script components only.
    return IsScriptComponent(component) && GetScriptingBridgeHooks().IsComponentBeingDestroyed(component);
}

// The script class of a script component, else null.
ScriptingClassPtr GetScriptClassOf(Component& component)
{
    // Native components all give null here, so in CanRemoveComponent two of them compare equal and
    // their class ID alone decides whether they are the same kind.
    return IsScriptComponent(component) ? GetScriptingBridgeHooks().GetComponentClass(component) : nullptr;
}

void AppendName(EngineString& list, const EngineString& name)
{
    if (!list.empty())
        list += ", ";
    list += name;
}

// Is there a component of the game object, other than the two given, that
// is of the script-facing class T?
bool HasThirdComponentOfClass(GameObject& gameObject, Component& removed, Component& dependant, ScriptingClassPtr type)
{
    for (int i = 0; i < gameObject.GetComponentCount(); ++i)
    {
        Component* other = gameObject.GetComponentPtrAtIndex(i);
        // The dependant is left out as well: a component cannot meet its own requirement, so only
        // a third one frees the removed component from it.
        if (other == nullptr || other == &removed || other == &dependant)
            continue;
        if (ComponentIsOfScriptingClass(*other, type))
            return true;
    }
    return false;
}

// --- Hierarchy destruction -------------------------------------------------

void PrepareHierarchyForDestruction(GameObject& gameObject, UInt32& count)
{
    // Returning here skips the whole subtree: no WillDestroy and nothing added to count.
    // CollectHierarchyForDestruction makes the same test and leaves such an object out of the
    // list.
    if (gameObject.IsActivating())
    {
        ErrorStringObject(kGameObjectActivatingMessage, &gameObject);
        return;
    }
    // Sets the being-destroyed flag, then WillDestroy on every component.
    gameObject.WillDestroyGameObject();
    // One entry per component plus one for the game object. Three components and a child with two
    // give 4 + 3 = 7. The sum only sizes the deletion list, which grows by itself if the number
    // has changed by the time of collecting.
    count += static_cast<UInt32>(gameObject.GetComponentCount()) + 1;

    // A WillDestroy may have destroyed a child already: the count is re-read.
    if (Transform* transform = GetTransformOf(gameObject))
        for (int i = 0; i < transform->GetChildrenCount(); ++i)
            if (Transform* child = transform->GetChild(i))
                if (GameObject* childObject = child->GetGameObject())
                    PrepareHierarchyForDestruction(*childObject, count);
}

// DeleteObjectList has no persistent-manager step, so a persistent object must be taken out of its
// file here, before it enters the list.
void AddForDeletion(ObjectDeletionList& list, Object& object)
{
    if (object.IsPersistent())
    {
        if (PersistentManagerInterface* manager = GetPersistentManagerInterface())
            manager->MakeObjectUnpersistent(object.GetInstanceID(), kDestroyFromFile);
        // Cleared even when there is no manager to tell.
        object.SetIsPersistent(false);
    }
    list.Add(&object);
}

// Adds the subtree in post-order. For a root A with a child B the list becomes B's components, B,
// A's components, A.
void CollectHierarchyForDestruction(GameObject& gameObject, ObjectDeletionList& list)
{
    Transform* transform = GetTransformOf(gameObject);
    if (gameObject.IsActivating())
    {
        // It stays alive while its parent goes: it becomes a root, with no
        // link left to the parent that is about to be freed.
        if (transform != nullptr)
        {
            transform->RemoveFromParentList();
            transform->SetParentInternal(nullptr);
        }
        ErrorStringObject(kGameObjectActivatingMessage, &gameObject);
        return;
    }
    if (transform != nullptr)
        for (int i = 0; i < transform->GetChildrenCount(); ++i)
            if (Transform* child = transform->GetChild(i))
                if (GameObject* childObject = child->GetGameObject())
                {
                    // With children X, Y, Z and Y activating, Y leaves the list at i = 1 and the
                    // count drops from 3 to 2. Stepping i back to 0 lets the loop's increment
                    // return to 1, where Z now is; without it Z would be passed over and not
                    // collected.
                    const int before = transform->GetChildrenCount();
                    CollectHierarchyForDestruction(*childObject, list);
                    // An activating child leaves the list: stay on its index.
                    if (transform->GetChildrenCount() < before)
                        --i;
                }
    for (int i = 0; i < gameObject.GetComponentCount(); ++i)
        if (Component* component = gameObject.GetComponentPtrAtIndex(i))
            AddForDeletion(list, *component);
    AddForDeletion(list, gameObject);
}

// Runs the refusals first, then Deactivate, WillDestroy, the removal from the game object and the
// delete. Both callbacks can run code that destroys this very component, so its survival is tested
// after each of them.
void DestroyComponent(Component& component, bool skipDependencyCheck)
{
    if (IsScriptComponentBeingDestroyed(component))
    {
        ErrorStringObject(kMultipleTimesMessage, nullptr);
        return;
    }

    GameObject* gameObject = component.GetGameObject();
    // Without a game object there is nothing to deactivate, no list to leave and nobody to depend
    // on the component, so the checks below do not apply.
    if (gameObject == nullptr)
    {
        component.WillDestroy();
        DeleteObject(&component);
        return;
    }

    if (GetDisableImmediateDestruction())
    {
        ErrorStringObject("Destroying components immediately is not permitted during physics trigger/contact, animation "
                           "event callbacks or OnValidate. You must use Destroy instead.",
                           &component);
        return;
    }
    // The game object's own destruction is under way and collects its components itself; deleting
    // one here would interfere with that walk.
    if (gameObject->IsDestroying())
    {
        ErrorStringObject(kMultipleTimesMessage, nullptr);
        return;
    }
    if (gameObject->IsActivating())
    {
        ErrorStringObject("Cannot destroy Component while GameObject is being activated or deactivated.", gameObject);
        return;
    }
    if (!skipDependencyCheck)
    {
        EngineString error;
        if (!CanRemoveComponent(component, &error))
        {
            ErrorStringObject(error.c_str(), &component);
            return;
        }
    }

    // Callbacks may destroy the component themselves; that ends it quietly.
    const SInt32 instanceID = component.GetInstanceID();
    if (gameObject->IsActive())
        component.Deactivate(kDeactivateDestroyComponent);
    // Compares addresses only and uses the ID read before the callback, because the component's
    // memory may already be freed and must not be read.
    if (Object::IDToPointer(instanceID) != &component)
        return;
    component.WillDestroy();
    if (Object::IDToPointer(instanceID) != &component)
        return;

    // The callbacks may also have moved the component or removed its game object.
    gameObject = component.GetGameObject();
    // Looked up only now, since an index taken before the callbacks could point at another
    // component. It is -1 when the game object is gone or no longer lists the component; that is
    // logged, and the component is still deleted below.
    const int index = gameObject != nullptr ? gameObject->GetComponentIndex(&component) : -1;
    if (index < 0)
        ErrorStringObject("Component Removing internal failure", nullptr);
    else
        gameObject->RemoveComponentAtIndex(index);
    DeleteObject(&component);
}

void DestroyGameObject(GameObject& gameObject)
{
    if (GetDisableImmediateDestruction())
    {
        ErrorStringObject("Destroying GameObjects immediately is not permitted during physics trigger/contact, "
                           "animation event callbacks or OnValidate. You must use Destroy instead.",
                           &gameObject);
        return;
    }
    if (gameObject.IsDestroying())
    {
        ErrorStringObject(kMultipleTimesMessage, nullptr);
        return;
    }
    if (gameObject.IsActivating())
    {
        ErrorStringObject(kGameObjectActivatingMessage, &gameObject);
        return;
    }
    // DestroyGameObjectHierarchy takes this object out of its parent's child list, which must not
    // change while the parent is in its activation walk.
    if (Transform* transform = GetTransformOf(gameObject))
        if (Transform* parent = transform->GetParent())
            if (GameObject* parentObject = parent->GetGameObject(); parentObject != nullptr && parentObject->IsActivating())
            {
                ErrorStringObject(kGameObjectActivatingMessage, &gameObject);
                return;
            }
    DestroyGameObjectHierarchy(gameObject);
}

// The dependency check happens here, when the call is due, and not at scheduling time, so a
// refusal is logged only then. The user data is unused; DestroyObjectDelayed passes null.
void DestroyDelayedCall(Object* object, void*)
{
    DestroyObjectChecked(object, false);
}
} // namespace

// --- ObjectDeletionList ----------------------------------------------------

// A batch (an unload) may free a child before its parent: the batch's transforms leave their neighbours while
// every member still lives, so no destructor reaches one the batch has freed.
static void UnlinkBatchTransforms(ObjectDeletionList& list)
{
    for (UInt32 i = 0; i < list.GetSize(); ++i)
    {
        Object* object = list[i];
        if (object == nullptr || !IsInstanceOf(*object, kTransformClassID))
            continue;
        Transform& transform = static_cast<Transform&>(*object);
        // Only a resolved, non-null parent is told; an unresolved reference is not followed.
        if (const LazyReference<Transform>& father = transform.GetParentReference(); father.IsResolved() && !father.IsNull())
            transform.RemoveFromParentList();
        for (const LazyReference<Transform>& entry : transform.GetChildrenInternal())
        {
            if (!entry.IsResolved() || entry.IsNull())
                continue;
            Transform* child = entry.Get();
            // A child that already names another parent keeps it. A child cleared here that comes
            // later in the batch finds its parent null and skips the removal above; one that came
            // earlier has already left this list.
            if (child->GetParentReference().RefersTo(&transform))
                child->SetParentInternal(nullptr);
        }
        // Emptied after the loop, which still iterates over it.
        transform.GetChildrenInternal().clear();
        transform.SetParentInternal(nullptr);
    }
}

// Takes ownership of the listed objects: their pointers are invalid afterwards, while the list
// itself is empty and can be filled again.
void DeleteObjectList(ObjectDeletionList& list)
{
    // Has to finish before the first object is freed, because it reads and writes the transforms
    // of the batch.
    UnlinkBatchTransforms(list);
    {
        ObjectRegistryLock lock;
        for (UInt32 i = 0; i < list.GetSize(); ++i)
        {
            Object* object = list[i];
            if (object == nullptr)
                continue;
            // Unregistered before it is freed, so that the registry holds no ID that leads to
            // freed memory.
            Object::UnregisterObject(object);
            Object::DestroyAndFree(object);
        }
    }
    list.Release();
}

void DeleteObjectsByInstanceID(const SInt32* instanceIDs, int count)
{
    if (instanceIDs == nullptr || count <= 0)
        return;
    ObjectDeletionList list(static_cast<UInt32>(count));
    // Zero and unloaded IDs become null entries, which both passes of DeleteObjectList skip. The
    // IDs must be distinct: they are resolved before anything is freed, so a repeated ID would
    // list its object twice.
    for (int i = 0; i < count; ++i)
        list.Add(instanceIDs[i] != 0 ? Object::IDToPointer(instanceIDs[i]) : nullptr);
    DeleteObjectList(list);
}

// --- Destruction -------------------------------------------------------------

void DestroyObjectChecked(Object* object, bool skipDependencyCheck)
{
    if (object == nullptr)
        return;
    // Derived classes match too, so a script behaviour takes the component path.
    // skipDependencyCheck matters on this path only; classes that match no branch go straight to
    // DeleteObject.
    if (IsInstanceOf(*object, kComponentClassID))
        DestroyComponent(*static_cast<Component*>(object), skipDependencyCheck);
    else if (IsInstanceOf(*object, kGameObjectClassID))
        DestroyGameObject(*static_cast<GameObject*>(object));
    else if (IsInstanceOf(*object, kAssetBundleClassID))
        ErrorStringObject("Destroying AssetBundle directly is not permitted.\nUse AssetBundle.UnloadBundle to destroy an asset bundle.",
                           object);
    else
        DeleteObject(object);
}

void DestroyObjectDelayed(Object* object, float delay)
{
    DelayedCallManager* manager = GetDelayedCallManagerPtr();
    if (manager == nullptr)
    {
        ErrorStringObject("DestroyObjectDelayed: there is no delayed-call manager; the object is not destroyed.", object);
        return;
    }
    // Repeat rate 0 makes this a one-shot call, and with null user data there is nothing to clean
    // up. A delay of 0 still waits for the next pass after a fixed step or the updates, so the
    // object outlives this function.
    manager->CallDelayed(&DestroyDelayedCall, object, delay, nullptr, 0.0f, nullptr, kDestroyDelayedMode);
}

void DestroyGameObjectHierarchy(GameObject& gameObject)
{
    // Only descendants can be skipped one by one; a root in its activation
    // walk stays whole, still linked to its parent.
    if (gameObject.IsActivating())
    {
        ErrorStringObject(kGameObjectActivatingMessage, &gameObject);
        return;
    }

    // Clears the own active flag; walks (mode 3) only when it was active.
    gameObject.Deactivate(kDeactivateDestroyHierarchy);

    UInt32 count = 0;
    PrepareHierarchyForDestruction(gameObject, count);

    // Only the root is unlinked here. The links between its descendants must stay, because
    // collecting walks them. The transform is fetched after the WillDestroy calls, which may have
    // changed the components.
    if (Transform* transform = GetTransformOf(gameObject))
        transform->RemoveFromParentList();

    // Up to eight entries stay inline: a count of 7 allocates nothing, a count of 9 reserves heap
    // space at once.
    ObjectDeletionList list(count);
    CollectHierarchyForDestruction(gameObject, list);
    DeleteObjectList(list);
}

// --- Component removal ---------------------------------------------------------

bool CanRemoveComponent(Component& component, EngineString* error)
{
    EngineString localError;
    // Lets the code below write the reason without testing for a null error each time.
    EngineString& text = error != nullptr ? *error : localError;

    GameObject* gameObject = component.GetGameObject();
    if (gameObject == nullptr || gameObject->GetComponentIndex(&component) < 0)
        return false;

    const int classID = component.GetClassID();
    if (IsDerivedFromClassID(classID, kTransformClassID))
    {
        text = FormatString("Can't destroy Transform component of '%s'. If you want to destroy the game object, please call "
                            "'Destroy' on the game object instead. Destroying the transform component is not allowed.",
                            gameObject->GetName());
        return false;
    }

    const ScriptingClassPtr scriptClass = GetScriptClassOf(component);
    EngineString dependants;
    // Counts the component itself too, so 1 means it is the last of its kind.
    int sameKind = 0;
    for (int i = 0; i < gameObject->GetComponentCount(); ++i)
    {
        Component* other = gameObject->GetComponentPtrAtIndex(i);
        if (other == nullptr)
            continue;
        const int otherClassID = other->GetClassID();

        // Exact class IDs: a requirement on a base class does not hold a derived one.
        for (SInt32 required : GetComponentRequirements(otherClassID))
            if (required == classID)
            {
                // One matching requirement is enough; the break keeps a dependant from being named
                // twice for its native requirements.
                AppendName(dependants, ClassIDToString(otherClassID));
                break;
            }

        if (ScriptingClassPtr otherScriptClass = GetScriptClassOf(*other))
        {
            dynamic_array<ScriptingClassPtr> required(kMemTempAlloc);
            GetScriptingBridgeHooks().GetRequiredComponents(otherScriptClass, required);
            // A required type blocks the removal only if this component satisfies it and no third
            // component does. If the script needs a collider and two are present, either one may
            // go.
            for (ScriptingClassPtr type : required)
                if (type != nullptr && ComponentIsOfScriptingClass(component, type) &&
                    !HasThirdComponentOfClass(*gameObject, component, *other, type))
                    AppendName(dependants, GetScriptingBridgeHooks().GetComponentScriptClassName(*other) + " (Script)");
        }

        // Script components can share one class ID, so the script class has to match as well.
        if (otherClassID == classID && GetScriptClassOf(*other) == scriptClass)
            ++sameKind;
    }

    // With two of the same kind sameKind is 2 and one may go even though dependants is not empty,
    // since the other still meets the requirement. With sameKind 1 any dependant refuses it.
    if (sameKind < 2 && !dependants.empty())
    {
        const EngineString name = GetComponentDisplayName(component);
        text = FormatString("Can't remove %s because %s depends on it", name.c_str(), dependants.c_str());
        return false;
    }
    // Drops text the caller may have left in the string, so an empty error goes with success.
    text.clear();
    return true;
}

EngineString GetComponentDisplayName(Component& component)
{
    if (IsScriptComponent(component))
        return GetScriptingBridgeHooks().GetComponentScriptClassName(component) + " (Script)";
    return ClassIDToString(component.GetClassID());
}
