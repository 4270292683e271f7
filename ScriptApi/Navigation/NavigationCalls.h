#pragma once

// Engine calls of VelmoEngine.NavMeshAgent (rows: EngineCallTable.h); the navigation module's bindings bind them.
// The destination goes in as a pointer to the API's own Vector3 record. NavMeshObstacle, OffMeshLink and NavMesh
// have no engine calls yet: they are classes so that their engine objects get twins of their own class.

#include "ScriptApi/EngineCallTable.h"

#include <cstdint>

#define VELMO_NAVIGATION_CALLS(CALL, LATER)                                                                         \
    LATER(NavMeshAgent, INTERNAL_CALL_SetDestination, bool(Obj* self, const Vector3* target))                       \
    LATER(NavMeshAgent, get_remainingDistance, float(Obj* self))                                                    \
    LATER(NavMeshAgent, get_stoppingDistance, float(Obj* self))                                                     \
    LATER(NavMeshAgent, set_stoppingDistance, void(Obj* self, float value))                                         \
    LATER(NavMeshAgent, get_isOnOffMeshLink, bool(Obj* self))                                                       \
    LATER(NavMeshAgent, get_isPathValid, bool(Obj* self))                                                           \
    LATER(NavMeshAgent, get_isPathPartial, bool(Obj* self))                                                         \
    LATER(NavMeshAgent, get_isPathStale, bool(Obj* self))                                                           \
    LATER(NavMeshAgent, get_isMovingOnPath, bool(Obj* self))

VELMO_DECLARE_ENGINE_CALLS(VELMO_NAVIGATION_CALLS, kNavigationCalls)
