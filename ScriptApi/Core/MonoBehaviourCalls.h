/*
 * Lists engine entry points as macro rows of class, member and C++ signature, then hands each list
 * to VELMO_DECLARE_ENGINE_CALLS together with the name of its table. Instance members receive the
 * managed object as an explicit first parameter, self. Every row here goes through CALL and none
 * through LATER.
 */
#pragma once

// Engine calls of VelmoEngine.Behaviour, VelmoEngine.MonoBehaviour and VelmoEngine.Coroutine (rows:
// EngineCallTable.h).

#include "ScriptApi/EngineCallTable.h"
#include "ScriptApi/Math/Matrix4x4.h"

#define VELMO_BEHAVIOUR_CALLS(CALL, LATER)                                                                          \
    CALL(Behaviour, get_enabled, bool(Obj* self))                                                                   \
    CALL(Behaviour, set_enabled, void(Obj* self, bool value))                                                       \
    CALL(Behaviour, INTERNAL_GetDrawnAndLocalToWorld, bool(Obj* self, Matrix4x4* localToWorld))

// StartCoroutine_Auto takes the routine object itself, while StartCoroutine takes a method name
// and one argument object. StopCoroutine accepts only a name, so its row has no way to pass a
// routine object.
#define VELMO_MONOBEHAVIOUR_CALLS(CALL, LATER)                                                                      \
    CALL(MonoBehaviour, ctor, void(Obj* self))                                                                      \
    CALL(MonoBehaviour, StartCoroutine_Auto, Ref<Obj>(Obj* self, Obj* routine))                                     \
    CALL(MonoBehaviour, StartCoroutine, Ref<Obj>(Obj* self, const String* methodName, Obj* value))                  \
    CALL(MonoBehaviour, StopCoroutine, void(Obj* self, const String* methodName))                                   \
    CALL(MonoBehaviour, StopAllCoroutines, void(Obj* self))

#define VELMO_COROUTINE_CALLS(CALL, LATER) CALL(Coroutine, ReleaseCoroutine, void(Obj* self))

VELMO_DECLARE_ENGINE_CALLS(VELMO_BEHAVIOUR_CALLS, kBehaviourCalls)
VELMO_DECLARE_ENGINE_CALLS(VELMO_MONOBEHAVIOUR_CALLS, kMonoBehaviourCalls)
VELMO_DECLARE_ENGINE_CALLS(VELMO_COROUTINE_CALLS, kCoroutineCalls)
