/*
 * Lists two creation calls: one works on a handle that already exists and returns nothing, the
 * other takes a type and answers the new object.
 */
#pragma once

// Engine calls of VelmoEngine.ScriptableObject (rows: EngineCallTable.h).

#include "ScriptApi/EngineCallTable.h"

#define VELMO_SCRIPTABLEOBJECT_CALLS(CALL, LATER)                                                                   \
    CALL(ScriptableObject, Internal_CreateScriptableObject, void(Obj* self))                                        \
    CALL(ScriptableObject, CreateInstanceFromType, Ref<Obj>(Obj* type))

VELMO_DECLARE_ENGINE_CALLS(VELMO_SCRIPTABLEOBJECT_CALLS, kScriptableObjectCalls)
