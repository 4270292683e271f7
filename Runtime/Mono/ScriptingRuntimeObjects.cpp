/*
 * Creates managed objects, keeps them alive through handles, runs their default constructors and
 * finds the object for an instance ID. Creation and construction are separate steps:
 * ScriptingInstantiateObject runs no managed constructor, so a caller that wants one calls
 * InvokeDefaultConstructor or its logging variant afterwards. Most of the rest forwards to the
 * managed runtime or the MonoManager with a guard for null or zero.
 */
#include "Runtime/Mono/ScriptingRuntime.h"
#include <cstdio>
#include "Platform/Managed/Box.h"
#include "Platform/Managed/GCHandle.h"
#include "Platform/Managed/Runtime.h"
#include "Runtime/Core/BaseClasses/Object.h"
#include "Runtime/Core/BaseClasses/PersistentManagerInterface.h"
#include "Runtime/Core/Log/Log.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/ScriptingInvocation.h"
#include "Runtime/Mono/ScriptingObjectOperations.h"
#include "Runtime/Mono/ScriptingObjects.h"

// --- Objects --------------------------------------------------------------------------------

managed::Ref<managed::Object> ScriptingInstantiateObject(ScriptingClassPtr klass)
{
    if (klass == nullptr)
        return nullptr;
    return managed::CreateObject(ToManagedClass(klass));
}

managed::Ref<managed::Object> CreateScriptingObjectForClassID(int classID)
{
    return NewScriptingObjectForClassID(classID);
}

ScriptingClassPtr GetScriptingEngineClass(const char* name, bool optional)
{
    MonoManager* manager = GetMonoManagerPtr();
    return manager != nullptr ? manager->GetEngineClass(name, optional) : nullptr;
}

bool IsScriptingBoxedTrue(ScriptingObjectPtr object)
{
    // The unboxing yields an optional, so null and objects of another type end up as false rather
    // than as an error.
    return managed::Unbox<bool>(object).value_or(false);
}

UInt32 ScriptingGCHandleNew(ScriptingObjectPtr object)
{
    return managed::NewGCHandle(object, true);
}

void ScriptingGCHandleFree(UInt32 handle)
{
    managed::FreeGCHandle(handle);
}

ScriptingObjectPtr ScriptingGCHandleGetTarget(UInt32 handle)
{
    return handle != 0 ? managed::GetGCHandleTarget(handle) : nullptr;
}

void InvokeDefaultConstructor(ScriptingObjectPtr object, ScriptingExceptionRef* exceptionOut)
{
    // Cleared before any early return, so an exception left over from an earlier call is not taken
    // for one from this constructor.
    if (exceptionOut != nullptr)
        exceptionOut->Reset();
    if (object == nullptr || object->GetClass() == nullptr)
        return;
    const managed::Class* klass = object->GetClass();
    const managed::Method* constructor = nullptr;
    for (const managed::Method& method : klass->GetMethods())
    {
        // A method whose signature cannot be read is logged and passed over, because its
        // parameters cannot be relied on. The loop ends at the constructor, so methods declared
        // after it are not checked or reported.
        if (!IsScriptingMethodSignatureReadable(method))
        {
            char message[1024];
            snprintf(message, sizeof(message), "Error looking up signature for method %s.%s", klass->GetName().c_str(),
                     method.GetName().c_str());
            ErrorString(message);
            continue;
        }
        if (method.GetName() == ".ctor" && method.GetParameterCount() == 0)
        {
            constructor = &method;
            break;
        }
    }
    if (constructor == nullptr)
        return;
    // Tested only once a constructor is found: a class without one returns quietly on any thread.
    if (!IsScriptingThreadAttached())
    {
        ReportMessage(kThreadNotAttachedMessage, 0, __FILE__, __LINE__, kThreadNotAttachedMode, nullptr, 0);
        return;
    }
    ScriptCallScope scope;
    ScriptingExceptionRef local;
    // The invocation gets a place for the exception in either case. Without exceptionOut it lands
    // in the local and is dropped on return, so callers that care must pass their own.
    constructor->Invoke(object, {}, nullptr, exceptionOut != nullptr ? exceptionOut : &local);
}

void ScriptingObjectInvokeDefaultConstructor(ScriptingObjectPtr object)
{
    if (object == nullptr)
        return;
    ScriptingExceptionRef exception;
    InvokeDefaultConstructor(object, &exception);
    if (exception)
        LogScriptingException(exception, nullptr, nullptr);
}

// --- Instance IDs from any thread ------------------------------------------------------------------------------

ScriptingObjectPtr InstanceIDToScriptingObjectThreaded(SInt32 instanceID, bool threaded)
{
    if (!threaded)
        return InstanceIDToScriptingObject(instanceID);
    // ID 0 stands for no object, so neither the instance map nor the persistent manager is asked.
    if (instanceID == 0)
        return nullptr;
    Object* object = Object::IDToPointerThreadSafe(instanceID);
    // Loading is the fallback for objects not yet in memory, and is skipped when no persistent
    // manager exists.
    if (object == nullptr)
        if (PersistentManagerInterface* persistent = GetPersistentManagerInterface())
            object = persistent->ReadObjectThreaded(instanceID);
    return GetOrCreateScriptingObject(object);
}
