// "VelmoEngine.Object::..." bindings.
#include "Platform/Managed/Array.h"
#include "Runtime/Core/Math/Quaternionf.h"
#include "Runtime/Core/Math/Vector3f.h"
#include "Runtime/Mono/Bindings/BindingConventions.h"
#include "Runtime/Mono/Bindings/ScriptBindingHooks.h"
#include "Runtime/Mono/Bindings/ScriptBindings.h"
#include "Runtime/Mono/FindObjectsOfType.h"
#include "Runtime/Mono/ScriptingObjectOperations.h"
#include "Runtime/Scene/CloneObject.h"
#include "Runtime/Scene/GameObjectUtility.h"
#include "ScriptApi/Core/ObjectCalls.h"

using managed::Ref;

namespace
{
// Both handles are passed on unresolved, null included, so CompareBaseObjects alone decides what
// counts as equal.
bool Object_CompareBaseObjectsInternal(managed::Object* lhs, managed::Object* rhs)
{
    return CompareBaseObjects(lhs, rhs);
}

// CloneObject takes a reference, so a source that does not resolve to an engine object skips the
// clone and hands null to TwinResult instead.
Ref<managed::Object> Object_Internal_CloneSingle(managed::Object* data)
{
    Object* source = ScriptingObjectToObject<Object>(data);
    return TwinResult(source != nullptr ? CloneObject(*source) : nullptr);
}

// The source is tested before the pointers: with no source the answer is null even if pos or rot
// is null too.
Ref<managed::Object> Object_INTERNAL_CALL_Internal_InstantiateSingle(managed::Object* data,
                                                                          const VelmoEngine::Vector3* pos,
                                                                          const VelmoEngine::Quaternion* rot)
{
    // Comparing sizes is enough here, because the values are copied field by field below and not
    // reinterpreted in place.
    static_assert(sizeof(VelmoEngine::Vector3) == sizeof(Vector3f) && sizeof(VelmoEngine::Quaternion) == sizeof(Quaternionf));
    Object* source = ScriptingObjectToObject<Object>(data);
    if (source == nullptr)
        return nullptr;
    // Both checks must come before the copies below, which dereference the pointers.
    CheckNotNull(pos);
    CheckNotNull(rot);
    // The managed records have the engine's layout: x, y, z (and w).
    const Vector3f position(pos->x, pos->y, pos->z);
    const Quaternionf rotation(rot->x, rot->y, rot->z, rot->w);
    return TwinResult(InstantiateObject(*source, position, rotation));
}

// Works from the instance ID, so the object is not resolved to a pointer here; t is handed on
// unchanged.
void Object_Destroy(managed::Object* obj, float t)
{
    ScriptingDestroyObject(GetInstanceIDFromScriptingObject(obj), t);
}

// Unlike Destroy, this resolves the handle to a pointer at once; a handle that does not resolve is
// passed on as null.
void Object_DestroyImmediate(managed::Object* obj, bool allowDestroyingAssets)
{
    ScriptingDestroyObjectImmediate(ScriptingObjectToObject<Object>(obj), allowDestroyingAssets);
}

// Shares its search with Resources.FindObjectsOfTypeAll; only the scope constant differs.
Ref<managed::Object> Object_FindObjectsOfType(ScriptingObjectPtr type)
{
    return FindAllObjectsOfType(type, kFindActiveSceneObjects);
}

// The checked conversion yields a reference, so a handle without an engine object never reaches
// GetName.
Ref<managed::String> Object_get_name(managed::Object* self)
{
    return ScriptingStringNew(ScriptingObjectToObjectChecked<Object>(self).GetName());
}

void Object_set_name(managed::Object* self, const managed::String* value)
{
    // Resolved before the value is converted, so a bad self fails first. A null value sets the
    // empty name.
    Object& object = ScriptingObjectToObjectChecked<Object>(self);
    object.SetName(BindingStringArgument(value).c_str());
}

// A target that does not resolve is ignored silently, because the hook takes a reference.
void Object_DontDestroyOnLoad(managed::Object* target)
{
    Object* object = ScriptingObjectToObject<Object>(target);
    if (object == nullptr)
        return;
    GetScriptBindingHooks().DontDestroyOnLoad(*object);
}

int32_t Object_get_hideFlags(managed::Object* self)
{
    return ScriptingObjectToObjectChecked<Object>(self).GetHideFlags();
}

// The value is stored as given, without masking, and replaces the flags as a whole; a script that
// wants to add one must read the old value first.
void Object_set_hideFlags(managed::Object* self, int32_t value)
{
    ScriptingObjectToObjectChecked<Object>(self).SetHideFlags(value);
}

// Uses the unchecked conversion, unlike get_name, so a handle whose engine object is gone still
// gets a text. GetObjectDescription must therefore accept null.
Ref<managed::String> Object_ToString(managed::Object* self)
{
    return ScriptingStringNew(GetObjectDescription(ScriptingObjectToObject<Object>(self)));
}
} // namespace

// The second argument is the name on the script side and the third the function here; a new
// binding needs both its function and a line in this list.
void RegisterObjectBindings()
{
    VELMO_BIND(Object, CompareBaseObjectsInternal, &Object_CompareBaseObjectsInternal);
    VELMO_BIND(Object, Internal_CloneSingle, &Object_Internal_CloneSingle);
    VELMO_BIND(Object, INTERNAL_CALL_Internal_InstantiateSingle, &Object_INTERNAL_CALL_Internal_InstantiateSingle);
    VELMO_BIND(Object, Destroy, &Object_Destroy);
    VELMO_BIND(Object, DestroyImmediate, &Object_DestroyImmediate);
    VELMO_BIND(Object, FindObjectsOfType, &Object_FindObjectsOfType);
    VELMO_BIND(Object, get_name, &Object_get_name);
    VELMO_BIND(Object, set_name, &Object_set_name);
    VELMO_BIND(Object, DontDestroyOnLoad, &Object_DontDestroyOnLoad);
    VELMO_BIND(Object, get_hideFlags, &Object_get_hideFlags);
    VELMO_BIND(Object, set_hideFlags, &Object_set_hideFlags);
    VELMO_BIND(Object, ToString, &Object_ToString);
}
