/*
 * Lists the engine calls behind Component and Transform as macro rows, each giving a class, a call
 * name and a C++ signature. A list takes the macros to apply to its rows as parameters, and the
 * last lines hand both lists to the declaring macro. Script methods then reach a row as
 * EngineCall::Class_Name, so (Transform, GetChild) is called as Transform_GetChild.
 */
#pragma once

// Engine calls of VelmoEngine.Component and of the hierarchy part of VelmoEngine.Transform (rows:
// EngineCallTable.h).

#include "ScriptApi/EngineCallTable.h"

// The shortcut rows are pulled in through a macro defined further down. That works because a macro
// body is expanded where the list is used, not where it is written; the definition only has to
// come before the declaring lines at the end. Object results are typed as plain Obj, and
// Component.cpp converts them. No row here uses LATER.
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

// The signatures must agree with the calls in Component.cpp: an int32_t result is returned as it
// is, while Ref<Obj> results are converted to Transform there.
#define VELMO_TRANSFORM_CALLS(CALL, LATER)                                                                          \
    CALL(Transform, get_parent, Ref<Obj>(Obj* self))                                                                \
    CALL(Transform, get_childCount, int32_t(Obj* self))                                                             \
    CALL(Transform, GetChild, Ref<Obj>(Obj* self, int32_t index))

// Both lists are expanded here, so the macros they use must be defined above. Renaming or removing
// a row breaks the method that calls it by its pasted name.
VELMO_DECLARE_ENGINE_CALLS(VELMO_COMPONENT_CALLS, kComponentCalls)
VELMO_DECLARE_ENGINE_CALLS(VELMO_TRANSFORM_CALLS, kTransformCalls)
