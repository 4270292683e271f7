/*
 * Ties native engine objects to their managed twins and answers questions about that tie. The twin
 * stores a native pointer and an instance ID, while the native object holds its twin through a
 * handle obtained from the hooks defined here. Lookups run from an instance ID to the native
 * object and on to its existing or new twin, and binding under the registry lock decides which
 * twin wins. Tracked references do the same for plain records, which keep the handle in their own
 * first word.
 */
#include "Runtime/Mono/ScriptingObjects.h"

#include <atomic>
#include <cstring>
#include "Platform/Managed/GCHandle.h"
#include "Platform/Managed/String.h"
#include "Runtime/Core/BaseClasses/ClassIDs.h"
#include "Runtime/Core/BaseClasses/ClassRegistry.h"
#include "Runtime/Core/BaseClasses/Object.h"
#include "Runtime/Core/BaseClasses/PPtr.h"
#include "Runtime/Core/Log/Log.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/ScriptingInvocation.h"
#include "ScriptApi/Core/Object.h"

namespace
{

// Stored with release and read with acquire, so a thread that sees true also sees the hook table
// that was set before it.
std::atomic<bool> s_HooksInstalled{false};

VelmoEngine::Object* AsTwin(ScriptingObjectPtr object)
{
    return AsEngineObjectHandle(object);
}

class TwinHandles final : public ScriptingObjectHooks
{
public:
    UInt32 AcquireStrongHandle(managed::Object* twin) override
    {
        return managed::NewGCHandle(twin, true);
    }

    // The twin must be fetched and kept before the handle is freed. Afterwards the handle no
    // longer leads to it, and the twin could go away while one of its methods is still on the
    // stack.
    void ReleaseHandle(UInt32 handle) override
    {
        // A script running on this thread may be a method of the twin.
        if (ScriptCallScope::IsActive())
            ScriptCallScope::KeepUntilCallsReturn(managed::GetGCHandleTarget(handle));
        managed::FreeGCHandle(handle);
    }

    // Only the pointer is cleared; IsScriptingObjectAlive still needs the instance ID to try to
    // find the object again.
    void ClearNativePointer(managed::Object* twin) override
    {
        if (VelmoEngine::Object* t = AsTwin(twin))
            t->m_CachedPtr = nullptr;
    }
};
TwinHandles s_TwinHandles;

// Without the hooks a twin would get no handle and die with its last Ref, so
// the first bind installs them when the runtime start has not.
void EnsureHooksInstalled()
{
    // Two threads may both see false and install; they hand over the same table, so the repetition
    // does no harm.
    if (!s_HooksInstalled.load(std::memory_order_acquire))
        InstallScriptingObjectHooks();
}

// Instance map, else the object's serialized file; run-time IDs that are gone stay gone.
Object* ResolveInstanceID(SInt32 instanceID)
{
    if (instanceID == 0)
        return nullptr;
    return FindOrLoadObjectThreadSafe(instanceID);
}
} // namespace

VelmoEngine::Object* AsEngineObjectHandleByCast(ScriptingObjectPtr object)
{
    return dynamic_cast<VelmoEngine::Object*>(object);
}

void InstallScriptingObjectHooks()
{
    // Table first, flag second: in the other order a binding thread could see true and go on
    // without hooks.
    SetScriptingObjectHooks(&s_TwinHandles);
    s_HooksInstalled.store(true, std::memory_order_release);
}

void UninstallScriptingObjectHooks()
{
    SetScriptingObjectHooks(nullptr);
    s_HooksInstalled.store(false, std::memory_order_release);
}

ScriptingObjectPtr GetOrCreateScriptingObject(Object* object)
{
    if (object == nullptr)
        return nullptr;
    // A first look without the lock that saves making a twin in the common case;
    // BindScriptingObject looks again under the lock.
    if (ScriptingObjectPtr twin = object->GetCachedScriptingObject())
        return twin;
    const int classID = object->GetCachedClassID();
    if (classID == kMonoBehaviourClassID)
        return nullptr;
    // Made outside the lock; the Ref drops it again when another thread won the bind.
    managed::Ref<managed::Object> created = NewScriptingObjectForClassID(classID);
    // Get(), not the Ref's bool: an unbound twin already reads as null.
    if (created.Get() == nullptr)
        return nullptr;
    // When the new twin wins, the strong handle taken during the bind keeps it alive after the Ref
    // is gone, so the raw pointer can be returned.
    return BindScriptingObject(created.Get(), object);
}

ScriptingObjectPtr BindScriptingObject(ScriptingObjectPtr twin, Object* object)
{
    if (twin == nullptr || object == nullptr)
        return nullptr;
    VelmoEngine::Object* engineTwin = AsTwin(twin);
    if (engineTwin == nullptr)
    {
        ErrorString("A managed object that is not an engine object handle cannot be bound to an engine object");
        return nullptr;
    }
    EnsureHooksInstalled();
    // The check for an existing twin and the writes after it share this lock, so two threads
    // cannot both find the object without one.
    ObjectRegistryLock lock;
    if (ScriptingObjectPtr existing = object->GetCachedScriptingObject())
        return existing;
    engineTwin->m_CachedPtr = object;
    engineTwin->m_InstanceID = object->GetInstanceID();
    object->SetCachedScriptingObject(twin);
    return twin;
}

bool IsScriptingObjectAlive(ScriptingObjectPtr twin)
{
    const VelmoEngine::Object* engineTwin = AsTwin(twin);
    if (engineTwin == nullptr)
        return false;
    // Destroying the native object clears this pointer, so a set pointer answers without a lookup.
    if (engineTwin->m_CachedPtr != nullptr)
        return true;
    Object* found = ResolveInstanceID(engineTwin->m_InstanceID);
    if (found == nullptr)
        return false;
    // A script component whose twin lost its pointer stays dead.
    return found->GetCachedClassID() != kMonoBehaviourClassID;
}

bool CompareBaseObjects(ScriptingObjectPtr lhs, ScriptingObjectPtr rhs)
{
    const bool lhsNull = !IsScriptingObjectAlive(lhs);
    if (rhs == nullptr)
        return lhsNull;
    const bool rhsNull = !IsScriptingObjectAlive(rhs);
    // With at least one side dead the answer is true only when both are: dead against live gives
    // false, dead against dead gives true even when their IDs differ.
    if (lhsNull || rhsNull)
        return lhsNull == rhsNull;
    return GetInstanceIDFromScriptingObject(lhs) == GetInstanceIDFromScriptingObject(rhs);
}

ScriptingObjectPtr InstanceIDToScriptingObject(SInt32 instanceID)
{
    if (instanceID == 0)
        return nullptr;
    return GetOrCreateScriptingObject(ResolveInstanceID(instanceID));
}

ScriptingObjectPtr TrackedReferenceToScriptingObject(void* record, ScriptingClassPtr klass)
{
    if (record == nullptr)
        return nullptr;
    uintptr_t word = 0;
    // memcpy reads the word without assuming anything about the record's type.
    std::memcpy(&word, record, sizeof(word));
    if (word != 0)
    {
        const managed::GCHandle handle = static_cast<managed::GCHandle>(word);
        if (managed::Object* target = managed::GetGCHandleTarget(handle))
            return target;
        // The old handle is given back and the word set to 0 before the steps that can fail, so an
        // early return below leaves no freed handle in the record.
        managed::FreeGCHandle(handle);
        word = 0;
        std::memcpy(record, &word, sizeof(word));
    }
    const managed::Class* managedClass = ToManagedClass(klass);
    if (managedClass == nullptr)
        return nullptr;
    managed::Ref<managed::Object> created = managedClass->CreateInstance();
    VelmoEngine::TrackedReference* reference = dynamic_cast<VelmoEngine::TrackedReference*>(created.Get());
    if (reference == nullptr)
    {
        ErrorString("A tracked reference needs a class derived from VelmoEngine.TrackedReference");
        return nullptr;
    }
    reference->m_Ptr = record;
    // Taken while created still holds the object; from here on this handle keeps the twin alive,
    // and the record finds it again on the next call.
    word = managed::NewGCHandle(reference, true);
    std::memcpy(record, &word, sizeof(word));
    return reference;
}

void ReleaseTrackedReference(void* record)
{
    if (record == nullptr)
        return;
    uintptr_t word = 0;
    std::memcpy(&word, record, sizeof(word));
    // 0 means that no twin was made or that it was already released, so a second call does
    // nothing.
    if (word == 0)
        return;
    const managed::GCHandle handle = static_cast<managed::GCHandle>(word);
    // The twin outlives the record when scripts still hold it: it must not point at freed memory.
    if (auto* reference = dynamic_cast<VelmoEngine::TrackedReference*>(managed::GetGCHandleTarget(handle)))
        reference->m_Ptr = nullptr;
    managed::FreeGCHandle(handle);
    word = 0;
    std::memcpy(record, &word, sizeof(word));
}

SInt32 GetInstanceIDFromScriptingObject(ScriptingObjectPtr twin)
{
    const VelmoEngine::Object* engineTwin = AsTwin(twin);
    return engineTwin != nullptr ? engineTwin->m_InstanceID : 0;
}

Object* GetCachedPtrFromScriptingObject(ScriptingObjectPtr twin)
{
    const VelmoEngine::Object* engineTwin = AsTwin(twin);
    return engineTwin != nullptr ? static_cast<Object*>(engineTwin->m_CachedPtr) : nullptr;
}

EngineString ScriptingStringToEngineString(const managed::String* text)
{
    if (text == nullptr)
        return EngineString();
    return text->ToUtf8();
}

int GetScriptingStringLength(const managed::String* text)
{
    return text != nullptr ? static_cast<int>(text->GetLength()) : 0;
}
