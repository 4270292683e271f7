#pragma once

// Engine calls of the physics component handles (rows: EngineCallTable.h); the physics module binds them.

#include "ScriptApi/EngineCallTable.h"

#define VELMO_COLLIDER_CALLS(CALL, LATER)                                                                           \
    LATER(Collider, get_attachedRigidbody, Ref<Obj>(Obj* self))

#define VELMO_COLLIDER2D_CALLS(CALL, LATER)                                                                         \
    LATER(Collider2D, get_attachedRigidbody, Ref<Obj>(Obj* self))

VELMO_DECLARE_ENGINE_CALLS(VELMO_COLLIDER_CALLS, kColliderCalls)
VELMO_DECLARE_ENGINE_CALLS(VELMO_COLLIDER2D_CALLS, kCollider2DCalls)
