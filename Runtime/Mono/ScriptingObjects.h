#pragma once
// Managed twins: the managed objects of the engine API (VelmoEngine.Object and
// its subclasses) that stand for one native engine object each. Twins are
// made on demand when a native object is handed to managed code; the native
// object then owns its twin through a strong pinned runtime handle (set by
// Object::SetCachedScriptingObject). Destroying the native object unbinds the
// twin: its cached pointer becomes null, its instance ID stays.
//
// Main thread, except BindScriptingObject / GetOrCreateScriptingObject, which
// may run on the loading thread (they take the object-registry lock).
#include "Platform/Managed/Class.h"
#include "Runtime/Core/Containers/EngineString.h"
#include "Runtime/Core/Misc/BaseTypes.h"
#include "Runtime/Mono/ScriptingTypes.h"
#include "ScriptApi/Core/Object.h"

class Object;
namespace managed
{
class String;
}

// The object's twin: the existing one, else a new one of the managed class the
// class table maps its class to (its nearest base with a managed class).
// Null for null, for a script component (114) without a twin (its twin is the
// script instance, made by the component itself) and for a class without any
// managed class. The result is borrowed: the native object keeps it alive.
ScriptingObjectPtr GetOrCreateScriptingObject(Object* object);

// Binds twin (not yet bound, instance ID 0) to object under the registry lock:
// writes the instance ID and cached pointer into the twin and gives the object
// its strong handle. When the object already has a twin, that one is returned
// and the given one is left alone (its owner drops it). Null in: null out.
ScriptingObjectPtr BindScriptingObject(ScriptingObjectPtr twin, Object* object);

// A twin with a cached pointer is alive; without one, when its instance ID
// still resolves (instance map, else its serialized file) to an object that is
// not a script component. Null is not alive. Takes no lock.
bool IsScriptingObjectAlive(ScriptingObjectPtr twin);

// "VelmoEngine.Object::CompareBaseObjectsInternal": null and every dead twin
// equal each other; two live twins are equal when they name the same ID.
bool CompareBaseObjects(ScriptingObjectPtr lhs, ScriptingObjectPtr rhs);

// 0 gives null; otherwise the object (instance map, else loaded from its file)
// through GetOrCreateScriptingObject.
ScriptingObjectPtr InstanceIDToScriptingObject(SInt32 instanceID);

// Twins of native records that are not engine objects (animation states...).
// The record's first word (uintptr_t) holds the twin's runtime handle, 0 for
// none; the twin's first field holds the record's address. A handle whose
// target is gone is freed and a new twin of klass made (no constructor run).
// Null record or class gives null. The record's owner frees the handle with
// ReleaseTrackedReference before the record goes.
ScriptingObjectPtr TrackedReferenceToScriptingObject(void* record, ScriptingClassPtr klass);
void ReleaseTrackedReference(void* record);

// The managed object as an engine-object handle (VelmoEngine.Object or a
// subclass), or null for null and for any other managed object. Inline: every
// receiver conversion and null test of managed code comes through here.
[[gnu::cold]] VelmoEngine::Object* AsEngineObjectHandleByCast(ScriptingObjectPtr object);
inline VelmoEngine::Object* AsEngineObjectHandle(ScriptingObjectPtr object)
{
    if (object == nullptr)
        return nullptr;
    // A managed class mirrors its C++ type (single inheritance, parents checked
    // by the class builder), so the engine-handle mark its classes inherit is
    // the type test. Objects without a class take the C++ test.
    const managed::Class* klass = object->GetClass();
    if (klass == nullptr) [[unlikely]]
        return AsEngineObjectHandleByCast(object);
    return (klass->GetMarks() & VelmoEngine::kEngineHandleMark) != 0 ? static_cast<VelmoEngine::Object*>(object)
                                                                       : nullptr;
}

// The instance ID a twin holds (0 for null) and its cached native pointer
// (null for null or unbound). Neither resolves anything.
SInt32 GetInstanceIDFromScriptingObject(ScriptingObjectPtr twin);
Object* GetCachedPtrFromScriptingObject(ScriptingObjectPtr twin);

// UTF-8 copy of a managed string; null gives "".
EngineString ScriptingStringToEngineString(const managed::String* text);
// Length in UTF-16 code units; 0 for null.
int GetScriptingStringLength(const managed::String* text);

// Fills Object's twin hooks (strong handle, release, clear the twin's native
// pointer). Runs at the scripting runtime start (RegisterScriptBindings calls
// it), before any twin exists; Uninstall clears them at shutdown.
void InstallScriptingObjectHooks();
void UninstallScriptingObjectHooks();
