#pragma once
// How every script-callable engine method ("binding") is built. A binding is
// a plain C++ function registered by its full managed name with
// managed::RegisterInternalCall ("VelmoEngine.GameObject::get_tag"); managed
// code binds it by that name and the same C++ signature. Bindings run on the
// main thread (the log writer excepted), keep no state and take no locks.
//
// Signature types (the row of each call in its class's table, ScriptApi/
// <Class>Calls.h, declares the binding's type with them, and registration
// goes through the row, so a mismatch does not compile):
//   receiver (managed this), engine-object, System.Type and other managed
//   arguments (SendMessage values, enumerators, arrays)  managed::Object* (borrowed, null allowed)
//   string arguments                                     const managed::String* (null reads as "")
//   object, array and string results                     owning managed::Ref<...>
//   bool, int32_t, float; enumerations as int32_t        by value
//   value types (Vector3, Quaternion, ...)               const T* for ref arguments, T* for out results
//
// Receivers go through ScriptingObjectToObjectChecked<T> (null, unbound,
// destroyed or wrong class raises NullReferenceException with an empty
// message before any work); ordinary engine-object arguments through
// ScriptingObjectToObject<T> (null in, null on). Misuse raises a managed
// exception through the Raise* helpers of ScriptingRuntime.h (they do not
// return); recoverable problems are logged and the binding answers null, 0,
// false or nothing. Engine objects leave as twins through
// GetOrCreateScriptingObject, never by other means.
#include "Platform/Managed/InternalCall.h"
#include "Runtime/Core/BaseClasses/ClassRegistry.h"
#include "Runtime/Core/BaseClasses/Object.h"
#include "Runtime/Core/Containers/EngineString.h"
#include "Runtime/Mono/ScriptingObjects.h"
#include "Runtime/Mono/ScriptingRuntime.h"
#include "Runtime/Mono/ScriptingTypes.h"
#include "ScriptApi/EngineCallTable.h"
#include "ScriptApi/Core/Object.h"

// The native object of the twin as a T*: null for a null twin or instance ID
// 0; the cached pointer as it is (no class test); else the ID resolved through
// the registry (loaded from its file when needed) when its class derives from
// T. T = Object accepts every engine object. The VelmoEngine::Object form is
// the fast one; the other first tests that the object is an engine handle.
Object* ScriptingObjectToObjectOfClass(const VelmoEngine::Object* twin, int classID);
Object* ScriptingObjectToObjectOfClass(ScriptingObjectPtr twin, int classID);
template<class T>
inline T* ScriptingObjectToObject(const VelmoEngine::Object* twin)
{
    return static_cast<T*>(ScriptingObjectToObjectOfClass(twin, T::kClassID));
}
template<class T>
inline T* ScriptingObjectToObject(ScriptingObjectPtr twin)
{
    return static_cast<T*>(ScriptingObjectToObjectOfClass(twin, T::kClassID));
}

// As above; a null result raises NullReferenceException (empty message) in
// the managed caller and does not return. Inline with the cached pointer
// first: the receiver of every instance binding comes through here.
[[gnu::cold]] Object& ScriptingObjectToObjectOfClassChecked(const VelmoEngine::Object* twin, int classID);
template<class T>
inline T& ScriptingObjectToObjectChecked(const VelmoEngine::Object* twin)
{
    if (twin != nullptr && twin->m_InstanceID != 0 && twin->m_CachedPtr != nullptr) [[likely]]
        return *static_cast<T*>(twin->m_CachedPtr);
    return static_cast<T&>(ScriptingObjectToObjectOfClassChecked(twin, T::kClassID));
}
template<class T>
inline T& ScriptingObjectToObjectChecked(ScriptingObjectPtr twin)
{
    return ScriptingObjectToObjectChecked<T>(static_cast<const VelmoEngine::Object*>(AsEngineObjectHandle(twin)));
}

// Native-handle classes (Coroutine, AsyncOperation, Gradient, ...): the record
// pointer the managed object keeps in its first field. A null pointer raises
// NullReferenceException with message ("GetRef" for most classes).
template<class Record>
inline Record& GetNativeHandleChecked(Record* handle, const char* message = "GetRef")
{
    if (handle == nullptr)
        RaiseNullReferenceExceptionWithMessage("%s", message);
    return *handle;
}

// A result wrapping an engine operation: a new managed AsyncOperation (the
// scripting manager's class, no constructor body run) whose m_Ptr takes over
// the caller's reference of operation. Null for a null operation, and when no
// managed object can be made (the reference is then released).
class AsyncOperation;
managed::Ref<managed::Object> CreateScriptingAsyncOperation(AsyncOperation* operation);

// Wrappers that own their native record through m_Ptr (curves, gradients, GUI
// styles, rectangle offsets): Init puts a new record in, Cleanup takes it out.
// value becomes the handle's record; a previous one is freed with destroy.
// A self that is not a Handle raises a null-reference exception (value is
// freed first).
template<class Handle, class Destroy>
void SetNativeHandleRecord(managed::Object* self, void* value, Destroy destroy)
{
    Handle* handle = dynamic_cast<Handle*>(self);
    if (handle == nullptr)
    {
        destroy(value);
        RaiseNullReferenceExceptionWithMessage("GetRef");
    }
    void* previous = handle->m_Ptr;
    handle->m_Ptr = value;
    if (previous != nullptr)
        destroy(previous);
}

// Frees the handle's record with destroy; nothing for a null object or record.
template<class Handle, class Destroy>
void ReleaseNativeHandleRecord(managed::Object* self, Destroy destroy)
{
    Handle* handle = dynamic_cast<Handle*>(self);
    if (handle == nullptr || handle->m_Ptr == nullptr)
        return;
    void* value = handle->m_Ptr;
    handle->m_Ptr = nullptr; // a second cleanup through this handle does nothing
    destroy(value);
}

// Required non-engine arguments (an enumerator, a method name, an array to
// fill) go through CheckNotNull (ScriptingRuntime.h): null raises
// NullReferenceException "(null)".

// A string argument as engine text; null is "".
inline EngineString BindingStringArgument(const managed::String* text)
{
    return ScriptingStringToEngineString(text);
}

// An engine object as an owning result of managed class R (VelmoEngine::Object
// or a subclass): its twin, null for null, for no twin, or for a twin that is
// not an R.
template<class R = VelmoEngine::Object>
inline managed::Ref<R> TwinResult(Object* object)
{
    return managed::Ref<R>(dynamic_cast<R*>(GetOrCreateScriptingObject(object)));
}

// Registers the binding of a table row under the row's name with the row's
// signature: VELMO_BIND(Object, Destroy, &Object_Destroy) registers
// "VelmoEngine.Object::Destroy". A function of another type does not compile.
#define VELMO_BIND(Class, member, function) \
    ::VelmoEngine::EngineCall::RegisterEngineCall(::VelmoEngine::EngineCall::Class##_##member, function)
