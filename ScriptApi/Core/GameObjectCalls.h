/*
 * Lists the native calls behind the GameObject handle as rows of class, call name and signature,
 * and hands that list to the engine call table's declaring macro. Instance calls take the handle
 * first as self, strings and objects cross as plain pointers, enums cross as int32_t, and objects
 * or strings come back as a Ref. The rows do not mirror the handle one to one: overloads share a
 * row or use differently named ones, and the searches for one component in children or parents
 * have no row because the handle walks the hierarchy itself. The component shortcuts form a
 * sublist that the main list pulls in last.
 */
#pragma once

// Engine calls of VelmoEngine.GameObject (rows: EngineCallTable.h).

#include "ScriptApi/EngineCallTable.h"

// CALL and LATER are macros supplied where the list is expanded; SampleAnimation is the one row
// given to LATER, and the shortcut sublist receives only CALL. Row names are unique, so the
// handle's two GetComponent forms map to GetComponent and GetComponentByName, while the four
// SendMessage forms fit one row, with value null and options 0 where not given.
// GetComponentsInternal ends in four bools, and swapping two would still compile:
// GetComponentsInParent<T>(false) sends true, true, false, true. A line comment placed between
// rows would swallow the rows after it, because the backslashes join the lines first.
#define VELMO_GAMEOBJECT_CALLS(CALL, LATER)                                                                         \
    CALL(GameObject, Internal_CreateGameObject, void(Obj* self, const String* name))                                \
    CALL(GameObject, CreatePrimitive, Ref<Obj>(int32_t type))                                                       \
    CALL(GameObject, GetComponent, Ref<Obj>(Obj* self, Obj* type))                                                  \
    CALL(GameObject, GetComponentByName, Ref<Obj>(Obj* self, const String* type))                                   \
    CALL(GameObject, GetComponentsInternal, Ref<Obj>(Obj* self, Obj* type, bool useSearchTypeAsArrayReturnType,     \
                                                     bool recursive, bool includeInactive, bool reverse))          \
    CALL(GameObject, GetComponentsForListInternal, void(Obj* self, Obj* searchType, Obj* resultList))               \
    CALL(GameObject, INTERNAL_CountScriptBehaviours, int32_t(Obj* self, Obj* except))                               \
    CALL(GameObject, Internal_AddComponentWithType, Ref<Obj>(Obj* self, Obj* componentType))                        \
    CALL(GameObject, AddComponent, Ref<Obj>(Obj* self, const String* className))                                    \
    CALL(GameObject, get_transform, Ref<Obj>(Obj* self))                                                            \
    CALL(GameObject, get_isStatic, bool(Obj* self))                                                                 \
    CALL(GameObject, set_isStatic, void(Obj* self, bool value))                                                     \
    CALL(GameObject, get_isStaticBatchable, bool(Obj* self))                                                        \
    CALL(GameObject, get_layer, int32_t(Obj* self))                                                                 \
    CALL(GameObject, set_layer, void(Obj* self, int32_t value))                                                     \
    CALL(GameObject, get_active, bool(Obj* self))                                                                   \
    CALL(GameObject, set_active, void(Obj* self, bool value))                                                       \
    CALL(GameObject, SetActive, void(Obj* self, bool value))                                                        \
    CALL(GameObject, get_activeSelf, bool(Obj* self))                                                               \
    CALL(GameObject, get_activeInHierarchy, bool(Obj* self))                                                        \
    CALL(GameObject, SetActiveRecursively, void(Obj* self, bool state))                                             \
    CALL(GameObject, get_tag, Ref<String>(Obj* self))                                                               \
    CALL(GameObject, set_tag, void(Obj* self, const String* value))                                                 \
    CALL(GameObject, CompareTag, bool(Obj* self, const String* tag))                                                \
    CALL(GameObject, FindGameObjectWithTag, Ref<Obj>(const String* tag))                                            \
    CALL(GameObject, FindGameObjectsWithTag, Ref<Obj>(const String* tag))                                           \
    CALL(GameObject, Find, Ref<Obj>(const String* name))                                                            \
    CALL(GameObject, SendMessageUpwards, void(Obj* self, const String* methodName, Obj* value, int32_t options))    \
    CALL(GameObject, SendMessage, void(Obj* self, const String* methodName, Obj* value, int32_t options))           \
    CALL(GameObject, BroadcastMessage, void(Obj* self, const String* methodName, Obj* value, int32_t options))      \
    LATER(GameObject, SampleAnimation, void(Obj* self, Obj* animation, float time))                                 \
    CALL(GameObject, PlayAnimation, void(Obj* self, Obj* animation))                                                \
    CALL(GameObject, StopAnimation, void(Obj* self))                                                                \
    VELMO_GAMEOBJECT_SHORTCUT_CALLS(CALL)

// The component shortcuts, in the engine's shortcut-table order (its transform row is get_transform above).
#define VELMO_GAMEOBJECT_SHORTCUT_CALLS(CALL)                                                                       \
    CALL(GameObject, get_rigidbody, Ref<Obj>(Obj* self))                                                            \
    CALL(GameObject, get_camera, Ref<Obj>(Obj* self))                                                               \
    CALL(GameObject, get_light, Ref<Obj>(Obj* self))                                                                \
    CALL(GameObject, get_animation, Ref<Obj>(Obj* self))                                                            \
    CALL(GameObject, get_renderer, Ref<Obj>(Obj* self))                                                             \
    CALL(GameObject, get_audio, Ref<Obj>(Obj* self))                                                                \
    CALL(GameObject, get_guiText, Ref<Obj>(Obj* self))                                                              \
    CALL(GameObject, get_guiTexture, Ref<Obj>(Obj* self))                                                           \
    CALL(GameObject, get_collider, Ref<Obj>(Obj* self))                                                             \
    CALL(GameObject, get_particleSystem, Ref<Obj>(Obj* self))                                                       \
    CALL(GameObject, get_rigidbody2D, Ref<Obj>(Obj* self))                                                          \
    CALL(GameObject, get_constantForce, Ref<Obj>(Obj* self))                                                        \
    CALL(GameObject, get_networkView, Ref<Obj>(Obj* self))                                                          \
    CALL(GameObject, get_guiElement, Ref<Obj>(Obj* self))                                                           \
    CALL(GameObject, get_collider2D, Ref<Obj>(Obj* self))                                                           \
    CALL(GameObject, get_hingeJoint, Ref<Obj>(Obj* self))                                                           \
    CALL(GameObject, get_particleEmitter, Ref<Obj>(Obj* self))

// The list goes in by its bare name, so the preprocessor leaves it unexpanded until it is applied
// to a CALL and a LATER. The shortcut sublist is expanded at that same moment, which is why the
// main list can name it before its definition and why both definitions must stay above this line.
// The short names in the signatures, such as Obj, String and Ref, are also looked up where the
// rows expand, so they have to be visible there. Handle code must pass arguments in row order:
// set_layer takes self, then the int32_t value.
VELMO_DECLARE_ENGINE_CALLS(VELMO_GAMEOBJECT_CALLS, kGameObjectCalls)
