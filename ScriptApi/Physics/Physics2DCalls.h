#pragma once

// Engine calls of VelmoEngine.Physics2D (rows: EngineCallTable.h); the 2D physics bindings bind them.

#include "ScriptApi/EngineCallTable.h"

// results: a RaycastHit2D[] the engine fills from its first element; answers the number written.
#define VELMO_PHYSICS2D_CALLS(CALL, LATER)                                                                          \
    LATER(Physics2D, INTERNAL_CALL_GetRayIntersectionNonAlloc,                                                      \
          int32_t(const Ray* ray, Obj* results, float distance, int32_t layerMask))

VELMO_DECLARE_ENGINE_CALLS(VELMO_PHYSICS2D_CALLS, kPhysics2DCalls)
