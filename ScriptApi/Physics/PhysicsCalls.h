/*
 * Lists the engine calls behind the 3D physics classes and Collider2D, one macro per class, and
 * turns each list into declarations. A row gives the class, the call's name and its exact
 * signature, and callers and bindings must both agree with that signature. Calls on an object take
 * it first as an Obj*, while the Physics rows are static and take none. Vectors, rotations, rays
 * and bounds travel by pointer: const for input, plain for a result the engine writes.
 */
#pragma once

// Engine calls of the physics classes (rows: EngineCallTable.h); the physics modules bind them.

#include "ScriptApi/EngineCallTable.h"

namespace VelmoEngine {
// The rows mention RaycastHit only through a pointer, so its name is enough here. A row passing or
// returning the record by value would need the full definition.
struct RaycastHit;
}

// Directions come unnormalised: the engine normalises them (a tiny one hits nothing).
#define VELMO_PHYSICS_CALLS(CALL, LATER)                                                                            \
    LATER(Physics, INTERNAL_get_gravity, void(Vector3* value))                                                      \
    LATER(Physics, INTERNAL_CALL_Internal_Raycast,                                                                  \
          bool(const Vector3* origin, const Vector3* direction, RaycastHit* hitInfo, float distance,                \
               int32_t layerMask))                                                                                  \
    LATER(Physics, INTERNAL_CALL_RaycastAll,                                                                        \
          Ref<Obj>(const Vector3* origin, const Vector3* direction, float distance, int32_t layerMask))

// All four rows return void, so a caller learns nothing from the call itself about its effect.
// Flags go by value, the position and the rotation by const pointer.
#define VELMO_RIGIDBODY_CALLS(CALL, LATER)                                                                          \
    LATER(Rigidbody, set_isKinematic, void(Obj* self, bool value))                                                  \
    LATER(Rigidbody, set_detectCollisions, void(Obj* self, bool value))                                             \
    LATER(Rigidbody, INTERNAL_CALL_MovePosition, void(Obj* self, const Vector3* position))                          \
    LATER(Rigidbody, INTERNAL_CALL_MoveRotation, void(Obj* self, const Quaternion* rotation))

// Internal_Raycast is static: its first argument is the collider cast against.
#define VELMO_COLLIDER_CALLS(CALL, LATER)                                                                           \
    LATER(Collider, get_attachedRigidbody, Ref<Obj>(Obj* self))                                                     \
    LATER(Collider, get_enabled, bool(Obj* self))                                                                   \
    LATER(Collider, set_enabled, void(Obj* self, bool value))                                                       \
    LATER(Collider, get_isTrigger, bool(Obj* self))                                                                 \
    LATER(Collider, set_isTrigger, void(Obj* self, bool value))                                                     \
    LATER(Collider, INTERNAL_get_bounds, void(Obj* self, Bounds* value))                                            \
    LATER(Collider, INTERNAL_CALL_Internal_Raycast,                                                                 \
          bool(Obj* collider, const Ray* ray, RaycastHit* hitInfo, float distance))

// INTERNAL_GetFlagsAndShape brings back four values in one call instead of four separate reads.
// Its out pointers come in pairs of the same type, with isTrigger before enabled and size before
// center, so arguments swapped within a pair still compile and give wrong values.
#define VELMO_BOXCOLLIDER_CALLS(CALL, LATER)                                                                        \
    LATER(BoxCollider, INTERNAL_get_center, void(Obj* self, Vector3* value))                                        \
    LATER(BoxCollider, INTERNAL_set_center, void(Obj* self, const Vector3* value))                                  \
    LATER(BoxCollider, INTERNAL_get_size, void(Obj* self, Vector3* value))                                          \
    LATER(BoxCollider, INTERNAL_set_size, void(Obj* self, const Vector3* value))                                    \
    LATER(BoxCollider, INTERNAL_GetFlagsAndShape,                                                                   \
          void(Obj* self, bool* isTrigger, bool* enabled, Vector3* size, Vector3* center))

// The body comes back as a plain Ref<Obj>, so the caller has to give it the Rigidbody2D type.
#define VELMO_COLLIDER2D_CALLS(CALL, LATER)                                                                         \
    LATER(Collider2D, get_attachedRigidbody, Ref<Obj>(Obj* self))

// Each list is paired with a table name of its own. A new list needs a line here as well, or its
// rows declare nothing.
VELMO_DECLARE_ENGINE_CALLS(VELMO_PHYSICS_CALLS, kPhysicsCalls)
VELMO_DECLARE_ENGINE_CALLS(VELMO_RIGIDBODY_CALLS, kRigidbodyCalls)
VELMO_DECLARE_ENGINE_CALLS(VELMO_COLLIDER_CALLS, kColliderCalls)
VELMO_DECLARE_ENGINE_CALLS(VELMO_BOXCOLLIDER_CALLS, kBoxColliderCalls)
VELMO_DECLARE_ENGINE_CALLS(VELMO_COLLIDER2D_CALLS, kCollider2DCalls)
