/*
 * Lists the calls that Component and Transform make into the engine, one row per call, as macros
 * rather than as code. A row holds the class, the member and the C++ signature, and nothing is
 * generated until a list macro is handed to VELMO_DECLARE_ENGINE_CALLS at the end. Callers then
 * reach a row by its joined name: in the same scheme the row (Debug, Break) is called as
 * EngineCall::Debug_Break. Object arguments cross as plain Obj pointers and object results come
 * back as Ref<Obj>, so a caller that wants a precise type has to narrow the result itself.
 */
#pragma once

// Engine calls of VelmoEngine.Component and VelmoEngine.Transform (rows:
// EngineCallTable.h).

#include "ScriptApi/EngineCallTable.h"
#include "ScriptApi/Math/MathTypes.h"

// The list ends by expanding VELMO_COMPONENT_SHORTCUT_CALLS, which is defined further down. That
// works because a macro body is expanded only where the macro is used, and by then both exist.
// CALL is passed on, so the shortcut rows get the same treatment as the rows above them. Whoever
// expands the list must supply both parameters, although the rows here use CALL alone. Each line
// except the last needs its trailing backslash with nothing after it, or the list ends early.
// SendMessage takes its options as int32_t, so an enum has to be cast before the call.
#define VELMO_COMPONENT_CALLS(CALL, LATER)                                                                          \
    CALL(Component, InternalGetTransform, Ref<Obj>(Obj* self))                                                      \
    CALL(Component, InternalGetGameObject, Ref<Obj>(Obj* self))                                                     \
    CALL(Component, GetComponent, Ref<Obj>(Obj* self, Obj* type))                                                   \
    CALL(Component, GetComponents, Ref<Obj>(Obj* self, Obj* type))                                                  \
    CALL(Component, GetComponentsWithCorrectReturnType, Ref<Obj>(Obj* self, Obj* type))                             \
    CALL(Component, SendMessage, void(Obj* self, const String* methodName, Obj* value, int32_t options))            \
    VELMO_COMPONENT_SHORTCUT_CALLS(CALL)

// The component shortcuts, in the engine's shortcut-table order.
#define VELMO_COMPONENT_SHORTCUT_CALLS(CALL)                                                                        \
    CALL(Component, get_rigidbody, Ref<Obj>(Obj* self))                                                             \
    CALL(Component, get_camera, Ref<Obj>(Obj* self))                                                                \
    CALL(Component, get_light, Ref<Obj>(Obj* self))                                                                 \
    CALL(Component, get_animation, Ref<Obj>(Obj* self))                                                             \
    CALL(Component, get_renderer, Ref<Obj>(Obj* self))                                                              \
    CALL(Component, get_audio, Ref<Obj>(Obj* self))                                                                \
    CALL(Component, get_guiText, Ref<Obj>(Obj* self))                                                               \
    CALL(Component, get_guiTexture, Ref<Obj>(Obj* self))                                                            \
    CALL(Component, get_collider, Ref<Obj>(Obj* self))                                                              \
    CALL(Component, get_particleSystem, Ref<Obj>(Obj* self))

// Vectors, quaternions and matrices cross by pointer in the property rows: a getter writes through
// a plain pointer, a setter reads through a const one, and the caller owns the storage in both
// cases. The four Transform and InverseTransform rows differ, since they read their input by
// pointer but return a Vector3 by value. lossyScale and the two matrices have a getter row and no
// setter. The commas inside a signature are harmless because its parentheses shield them, but a
// comma between angle brackets, as in a template with two arguments, would split the row into too
// many macro arguments.
#define VELMO_TRANSFORM_CALLS(CALL, LATER)                                                                           \
    CALL(Transform, INTERNAL_get_position, void(Obj* self, Vector3* value))                                          \
    CALL(Transform, INTERNAL_set_position, void(Obj* self, const Vector3* value))                                    \
    CALL(Transform, INTERNAL_get_localPosition, void(Obj* self, Vector3* value))                                     \
    CALL(Transform, INTERNAL_set_localPosition, void(Obj* self, const Vector3* value))                               \
    CALL(Transform, INTERNAL_get_localEulerAngles, void(Obj* self, Vector3* value))                                  \
    CALL(Transform, INTERNAL_set_localEulerAngles, void(Obj* self, const Vector3* value))                            \
    CALL(Transform, INTERNAL_get_rotation, void(Obj* self, Quaternion* value))                                       \
    CALL(Transform, INTERNAL_set_rotation, void(Obj* self, const Quaternion* value))                                 \
    CALL(Transform, INTERNAL_get_localRotation, void(Obj* self, Quaternion* value))                                  \
    CALL(Transform, INTERNAL_set_localRotation, void(Obj* self, const Quaternion* value))                            \
    CALL(Transform, INTERNAL_get_localScale, void(Obj* self, Vector3* value))                                        \
    CALL(Transform, INTERNAL_set_localScale, void(Obj* self, const Vector3* value))                                  \
    CALL(Transform, INTERNAL_get_lossyScale, void(Obj* self, Vector3* value))                                        \
    CALL(Transform, INTERNAL_get_worldToLocalMatrix, void(Obj* self, Matrix4x4* value))                              \
    CALL(Transform, INTERNAL_get_localToWorldMatrix, void(Obj* self, Matrix4x4* value))                              \
    CALL(Transform, get_parent, Ref<Obj>(Obj* self))                                                                 \
    CALL(Transform, set_parent, void(Obj* self, Obj* parent))                                                        \
    CALL(Transform, get_root, Ref<Obj>(Obj* self))                                                                   \
    CALL(Transform, get_childCount, int32_t(Obj* self))                                                              \
    CALL(Transform, GetChildCount, int32_t(Obj* self))                                                               \
    CALL(Transform, GetChild, Ref<Obj>(Obj* self, int32_t index))                                                    \
    CALL(Transform, INTERNAL_GetActiveChildrenComponents, void(Obj* self, Obj* type, Obj* resultList))               \
    CALL(Transform, DetachChildren, void(Obj* self))                                                                 \
    CALL(Transform, SetAsFirstSibling, void(Obj* self))                                                              \
    CALL(Transform, SetAsLastSibling, void(Obj* self))                                                               \
    CALL(Transform, SetSiblingIndex, void(Obj* self, int32_t index))                                                 \
    CALL(Transform, GetSiblingIndex, int32_t(Obj* self))                                                             \
    CALL(Transform, Find, Ref<Obj>(Obj* self, const String* name))                                                   \
    CALL(Transform, IsChildOf, bool(Obj* self, Obj* parent))                                                         \
    CALL(Transform, get_hasChanged, bool(Obj* self))                                                                 \
    CALL(Transform, set_hasChanged, void(Obj* self, bool value))                                                     \
    CALL(Transform, INTERNAL_CALL_RotateAroundInternal, void(Obj* self, const Vector3* axis, float angle))           \
    CALL(Transform, INTERNAL_CALL_RotateAround, void(Obj* self, const Vector3* axis, float angle))                   \
    CALL(Transform, INTERNAL_CALL_RotateAroundLocal, void(Obj* self, const Vector3* axis, float angle))              \
    CALL(Transform, INTERNAL_CALL_LookAt, void(Obj* self, const Vector3* worldPosition, const Vector3* worldUp))     \
    CALL(Transform, INTERNAL_CALL_TransformDirection, Vector3(Obj* self, const Vector3* value))                      \
    CALL(Transform, INTERNAL_CALL_InverseTransformDirection, Vector3(Obj* self, const Vector3* value))               \
    CALL(Transform, INTERNAL_CALL_TransformPoint, Vector3(Obj* self, const Vector3* value))                          \
    CALL(Transform, INTERNAL_CALL_InverseTransformPoint, Vector3(Obj* self, const Vector3* value))

// The lists are expanded here, so the macros they use, the shortcut list included, must be defined
// above this point, and types such as Vector3 and Matrix4x4 must already be known, which is why
// MathTypes.h is included. Each declaration pairs a list macro, passed by name, with an identifier
// for that list. A new row needs no change here, whereas a new list needs a declaration of its
// own.
VELMO_DECLARE_ENGINE_CALLS(VELMO_COMPONENT_CALLS, kComponentCalls)
VELMO_DECLARE_ENGINE_CALLS(VELMO_TRANSFORM_CALLS, kTransformCalls)
