// "VelmoEngine.Resources::...", "VelmoEngine.ScriptableObject::...",
// "VelmoEngine.Coroutine::..." and "VelmoEngine.AsyncOperation::..." bindings.
#include "Runtime/Mono/Bindings/Internal/ResourceBindings.h"

#include "Platform/Managed/Array.h"
#include "Platform/Managed/Type.h"
#include "Runtime/Core/BaseClasses/GameObject.h"
#include "Runtime/Core/BaseClasses/PPtr.h"
#include "Runtime/Core/Misc/AsyncOperation.h"
#include "Runtime/Mono/Bindings/BindingConventions.h"
#include "Runtime/Mono/Bindings/ScriptBindingHooks.h"
#include "Runtime/Mono/Bindings/ScriptBindings.h"
#include "Runtime/Mono/Coroutine.h"
#include "Runtime/Mono/FindObjectsOfType.h"
#include "Runtime/Mono/ScriptingManager.h"
#include "Runtime/Mono/ScriptingObjectOperations.h"
#include "Runtime/Mono/ScriptingRuntime.h"
#include "ScriptApi/Core/Application.h"
#include "ScriptApi/Core/ApplicationCalls.h"
#include "ScriptApi/Core/ResourcesCalls.h"
#include "ScriptApi/Core/ScriptableObjectCalls.h"
#include "ScriptApi/Core/MonoBehaviourCalls.h"
#include "ScriptApi/Core/MonoBehaviour.h"

using managed::Ref;

// Walks the entries in the order the hook lists them and returns at the first match. The type is
// used in two forms: resolved to a managed class for testing the twin, and raw for the component
// search.
Ref<VelmoEngine::Object> LoadResource(const char* path, ScriptingObjectPtr type)
{
    // Comes before the path test, so a null type raises even when the path is null as well.
    if (type == nullptr)
        RaiseNullReferenceExceptionWithMessage("(null)");
    ScriptingManager* manager = GetScriptingManagerPtr();
    // Stays null without a scripting manager; the twin test below then matches nothing.
    const managed::Class* requested =
        manager != nullptr ? ToManagedClass(manager->GetScriptingTypeRegistry().GetTypeFromSystemType(type)) : nullptr;
    ScriptBindingHooks& hooks = GetScriptBindingHooks();
    if (path == nullptr)
        return nullptr;
    EngineString lowerPath(path);
    // Lowers only ASCII letters, independent of locale: "UI/Icon" becomes "ui/icon", while the
    // bytes of multi-byte characters stay untouched.
    for (char& c : lowerPath)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    dynamic_array<SInt32> instanceIDs(kMemTempAlloc);
    hooks.FindResourcesAtPath(lowerPath.c_str(), instanceIDs);
    for (size_t i = 0; i < instanceIDs.size(); ++i)
    {
        Object* object = PPtr<Object>::Dereference(instanceIDs[i]);
        // An entry that yields no object is skipped, not treated as the end, so a later entry
        // under the same path can still answer.
        if (object == nullptr)
            continue;
        // Runs before the type is known to match, so an entry that is then passed over has had its
        // dependencies preloaded too.
        hooks.PreloadResourceDependencies(*object);
        ScriptingObjectPtr twin = GetOrCreateScriptingObject(object);
        if (twin == nullptr)
            continue;
        // The twin's managed class decides here, not the native class ID.
        if (requested != nullptr && twin->GetClass() != nullptr && twin->GetClass()->IsSubclassOf(requested, false))
            return Ref<VelmoEngine::Object>(dynamic_cast<VelmoEngine::Object*>(twin));
        // Reached only when the game object itself was not the answer: a request for Transform at
        // a prefab's path gives that prefab's Transform. The class ID test is also what makes the
        // static_cast below valid.
        if (IsDerivedFromClassID(object->GetCachedClassID(), GameObject::kClassID))
        {
            Ref<VelmoEngine::Component> component = ScriptingGetComponentOfType(static_cast<GameObject&>(*object), type);
            if (component.Get() != nullptr)
                return component;
        }
        // An entry of another type is no answer: asking for a texture must not give a mesh.
    }
    return nullptr;
}

// Takes over the caller's reference to the operation. On success the managed handle holds it until
// InternalDestroy; on failure it is released here. Either way the caller must not release it
// again.
Ref<managed::Object> CreateScriptingAsyncOperation(::AsyncOperation* operation)
{
    if (operation == nullptr)
        return nullptr;
    ScriptingManager* manager = GetScriptingManagerPtr();
    ScriptingClassPtr klass = manager != nullptr ? manager->GetCommonClasses().asyncOperation : nullptr;
    Ref<managed::Object> handle = klass != nullptr ? ScriptingInstantiateObject(klass) : nullptr;
    auto* managedOperation = dynamic_cast<VelmoEngine::AsyncOperation*>(handle.Get());
    // One test covers each failure: no manager, no class, no instance, or an instance of another
    // type, since dynamic_cast of null gives null.
    if (managedOperation == nullptr)
    {
        operation->Release();
        return nullptr;
    }
    // No extra reference is taken; the handle now carries the one passed in.
    managedOperation->m_Ptr = operation;
    return handle;
}

namespace
{
Ref<managed::Object> Resources_Load(const managed::String* path, ScriptingObjectPtr systemTypeInstance)
{
    if (systemTypeInstance == nullptr)
        RaiseNullReferenceExceptionWithMessage("(null)");
    // A null path is converted to an empty one, so LoadResource's early return for null serves its
    // direct callers. The temporary string lives until the call returns.
    return LoadResource(BindingStringArgument(path).c_str(), systemTypeInstance);
}

Ref<managed::Object> Resources_FindObjectsOfTypeAll(ScriptingObjectPtr type)
{
    return FindAllObjectsOfType(type, kFindAssetsAndHidden);
}

void Resources_UnloadAsset(managed::Object* assetToUnload)
{
    // Only what is loaded: an object that is gone must not be loaded just to be unloaded again.
    Object* object = GetCachedPtrFromScriptingObject(assetToUnload);
    const SInt32 instanceID = GetInstanceIDFromScriptingObject(assetToUnload);
    // An ID of 0 means there is no object to look for. Otherwise the ID look-up covers a handle
    // that has no cached pointer yet; if that finds nothing too, null is passed on.
    if (object == nullptr && instanceID != 0)
        object = Object::IDToPointer(instanceID);
    ScriptingUnloadAsset(object);
}

Ref<managed::Object> Resources_UnloadUnusedAssets()
{
    // The new operation's reference goes straight to the wrapper, which releases it if no handle
    // can be made.
    return CreateScriptingAsyncOperation(GetScriptBindingHooks().CreateUnloadUnusedAssetsOperation());
}

::AsyncOperation& NativeAsyncOperation(managed::Object* self)
{
    // A null self, a handle of another type and an empty m_Ptr all reach the check as null, so the
    // functions below need no tests of their own.
    auto* handle = dynamic_cast<VelmoEngine::AsyncOperation*>(self);
    return GetNativeHandleChecked(handle != nullptr ? static_cast<::AsyncOperation*>(handle->m_Ptr) : nullptr);
}

// Gives back the reference stored by CreateScriptingAsyncOperation. It must run once per handle,
// since m_Ptr keeps its value.
void AsyncOperation_InternalDestroy(managed::Object* self)
{
    // The field is left: the managed object is not used after its finalizer.
    NativeAsyncOperation(self).Release();
}

bool AsyncOperation_get_isDone(managed::Object* self)
{
    return NativeAsyncOperation(self).IsDone();
}

float AsyncOperation_get_progress(managed::Object* self)
{
    return NativeAsyncOperation(self).GetProgress();
}

// Here the managed instance already exists and gets its engine object; CreateInstanceFromType
// starts from the type and returns the instance.
void ScriptableObject_Internal_CreateScriptableObject(managed::Object* self)
{
    CreateScriptableObjectForInstance(self);
}

Ref<managed::Object> ScriptableObject_CreateInstanceFromType(ScriptingObjectPtr type)
{
    // The cast turns a result that is not an engine object type into null.
    return Ref<VelmoEngine::Object>(dynamic_cast<VelmoEngine::Object*>(CreateScriptableObjectFromType(type)));
}

void Coroutine_ReleaseCoroutine(managed::Object* self)
{
    VelmoEngine::Coroutine* handle = dynamic_cast<VelmoEngine::Coroutine*>(self);
    // Makes a repeated call harmless: the first one clears m_Ptr, so the second returns here.
    if (handle == nullptr || handle->m_Ptr == nullptr)
        return;
    ::Coroutine* coroutine = static_cast<::Coroutine*>(handle->m_Ptr);
    // Cleared first: the record must not be released twice through this handle.
    handle->m_Ptr = nullptr;
    CleanupCoroutineFromManaged(coroutine);
}
} // namespace

// Covers four script classes, so a new binding for any of them belongs in this list.
void RegisterResourceBindings()
{
    VELMO_BIND(Resources, Load, &Resources_Load);
    VELMO_BIND(Resources, FindObjectsOfTypeAll, &Resources_FindObjectsOfTypeAll);
    VELMO_BIND(Resources, UnloadAsset, &Resources_UnloadAsset);
    VELMO_BIND(Resources, UnloadUnusedAssets, &Resources_UnloadUnusedAssets);
    VELMO_BIND(AsyncOperation, InternalDestroy, &AsyncOperation_InternalDestroy);
    VELMO_BIND(AsyncOperation, get_isDone, &AsyncOperation_get_isDone);
    VELMO_BIND(AsyncOperation, get_progress, &AsyncOperation_get_progress);
    VELMO_BIND(ScriptableObject, Internal_CreateScriptableObject, &ScriptableObject_Internal_CreateScriptableObject);
    VELMO_BIND(ScriptableObject, CreateInstanceFromType, &ScriptableObject_CreateInstanceFromType);
    VELMO_BIND(Coroutine, ReleaseCoroutine, &Coroutine_ReleaseCoroutine);
}
