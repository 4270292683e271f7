/*
 * Lists the engine calls behind the object API as rows of class, member and signature, and
 * declares them under kObjectCalls. A row is reached from C++ by joining its two names, so the
 * get_name row is called as EngineCall::Object_get_name. Renaming a row therefore changes its
 * callers too.
 */
#pragma once

// Engine calls of VelmoEngine.Object (rows: EngineCallTable.h).

#include "ScriptApi/EngineCallTable.h"

// Vectors and rotations pass by address and the hide flags as int32_t, so callers convert
// HideFlags themselves. Rows that create or find objects answer an untyped Ref<Obj>, even when the
// result is an array, and the caller has to test its type.
#define VELMO_OBJECT_CALLS(CALL, LATER)                                                                             \
    CALL(Object, CompareBaseObjectsInternal, bool(Obj* lhs, Obj* rhs))                                              \
    CALL(Object, Internal_CloneSingle, Ref<Obj>(Obj* data))                                                         \
    CALL(Object, INTERNAL_CALL_Internal_InstantiateSingle,                                                          \
         Ref<Obj>(Obj* data, const Vector3* pos, const Quaternion* rot))                                            \
    CALL(Object, Destroy, void(Obj* obj, float t))                                                                  \
    CALL(Object, DestroyImmediate, void(Obj* obj, bool allowDestroyingAssets))                                      \
    CALL(Object, FindObjectsOfType, Ref<Obj>(Obj* type))                                                            \
    CALL(Object, get_name, Ref<String>(Obj* self))                                                                  \
    CALL(Object, set_name, void(Obj* self, const String* value))                                                    \
    CALL(Object, DontDestroyOnLoad, void(Obj* target))                                                              \
    CALL(Object, get_hideFlags, int32_t(Obj* self))                                                                 \
    CALL(Object, set_hideFlags, void(Obj* self, int32_t value))                                                     \
    CALL(Object, ToString, Ref<String>(Obj* self))

VELMO_DECLARE_ENGINE_CALLS(VELMO_OBJECT_CALLS, kObjectCalls)
