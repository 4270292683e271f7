#pragma once

// Signatures of the engine's internal calls that the API binds by name. The engine registers each function under
// the name in the comment with exactly this type (bindings are type-checked against it); tests register fakes of
// the same types. They follow the engine's binding conventions (Runtime/Mono/Bindings/BindingConventions.h):
// receivers, engine objects, type objects and other managed arguments are borrowed managed::Object*; strings
// const managed::String* (null reads as ""); object, array and string results owning Refs; enumerations int32_t;
// value types travel as pointers to the caller's record, const for ref arguments, non-const for out results. The
// value types are the API's own (ScriptApi/MathTypes.h), whose layouts equal the engine's records.

#include "ScriptApi/MathTypes.h"

#include "Platform/Managed/Object.h"
#include "Platform/Managed/String.h"

#include <cstdint>

namespace VelmoEngine::EngineCall {

using managed::Ref;
using managed::String;
using Obj = managed::Object;

// ---- "VelmoEngine.Object::<name>"
using Object_CompareBaseObjectsInternal = bool(Obj* lhs, Obj* rhs);
using Object_Internal_CloneSingle = Ref<Obj>(Obj* data);
using Object_INTERNAL_CALL_Internal_InstantiateSingle = Ref<Obj>(Obj* data, const Vector3* pos, const Quaternion* rot);
using Object_Destroy = void(Obj* obj, float t);
using Object_DestroyImmediate = void(Obj* obj, bool allowDestroyingAssets);
using Object_FindObjectsOfType = Ref<Obj>(Obj* type);
using Object_get_name = Ref<String>(Obj* self);
using Object_set_name = void(Obj* self, const String* value);
using Object_DontDestroyOnLoad = void(Obj* target);
using Object_get_hideFlags = int32_t(Obj* self);
using Object_set_hideFlags = void(Obj* self, int32_t value);
using Object_ToString = Ref<String>(Obj* self);

// ---- "VelmoEngine.Component::<name>"
using Component_InternalGetTransform = Ref<Obj>(Obj* self);
using Component_InternalGetGameObject = Ref<Obj>(Obj* self);
using Component_GetComponent = Ref<Obj>(Obj* self, Obj* type);
using Component_GetComponents = Ref<Obj>(Obj* self, Obj* type);
using Component_GetComponentsWithCorrectReturnType = Ref<Obj>(Obj* self, Obj* type);
using Component_SendMessage = void(Obj* self, const String* methodName, Obj* value, int32_t options);
// get_rigidbody, get_camera, get_light, get_animation, get_renderer, get_audio, get_guiText, get_guiTexture,
// get_collider, get_particleSystem
using Component_Shortcut = Ref<Obj>(Obj* self);

// ---- "VelmoEngine.Transform::<name>"
using Transform_get_parent = Ref<Obj>(Obj* self);
using Transform_get_childCount = int32_t(Obj* self);
using Transform_GetChild = Ref<Obj>(Obj* self, int32_t index);

// ---- "VelmoEngine.GameObject::<name>"
using GameObject_Internal_CreateGameObject = void(Obj* self, const String* name);
using GameObject_CreatePrimitive = Ref<Obj>(int32_t type);
using GameObject_GetComponent = Ref<Obj>(Obj* self, Obj* type);
using GameObject_GetComponentByName = Ref<Obj>(Obj* self, const String* type);
using GameObject_GetComponentsInternal = Ref<Obj>(Obj* self, Obj* type, bool useSearchTypeAsArrayReturnType,
                                                  bool recursive, bool includeInactive, bool reverse);
using GameObject_Internal_AddComponentWithType = Ref<Obj>(Obj* self, Obj* componentType);
using GameObject_AddComponent = Ref<Obj>(Obj* self, const String* className);
using GameObject_get_transform = Ref<Obj>(Obj* self);
// get_isStatic, get_isStaticBatchable, get_active, get_activeSelf, get_activeInHierarchy
using GameObject_GetBool = bool(Obj* self);
// set_isStatic, set_active, SetActive, SetActiveRecursively
using GameObject_SetBool = void(Obj* self, bool value);
using GameObject_get_layer = int32_t(Obj* self);
using GameObject_set_layer = void(Obj* self, int32_t value);
using GameObject_get_tag = Ref<String>(Obj* self);
using GameObject_set_tag = void(Obj* self, const String* value);
using GameObject_CompareTag = bool(Obj* self, const String* tag);
using GameObject_FindGameObjectWithTag = Ref<Obj>(const String* tag);
using GameObject_FindGameObjectsWithTag = Ref<Obj>(const String* tag);
using GameObject_Find = Ref<Obj>(const String* name);
// SendMessageUpwards, SendMessage, BroadcastMessage
using GameObject_SendMessage = void(Obj* self, const String* methodName, Obj* value, int32_t options);
using GameObject_SampleAnimation = void(Obj* self, Obj* animation, float time);
using GameObject_PlayAnimation = void(Obj* self, Obj* animation);
using GameObject_StopAnimation = void(Obj* self);
// get_rigidbody, get_rigidbody2D, get_camera, get_light, get_animation, get_constantForce, get_renderer, get_audio,
// get_guiText, get_networkView, get_guiElement, get_guiTexture, get_collider, get_collider2D, get_hingeJoint,
// get_particleEmitter, get_particleSystem
using GameObject_Shortcut = Ref<Obj>(Obj* self);

// ---- "VelmoEngine.Behaviour::<name>"
using Behaviour_get_enabled = bool(Obj* self);
using Behaviour_set_enabled = void(Obj* self, bool value);

// ---- "VelmoEngine.MonoBehaviour::<name>"
using MonoBehaviour_Ctor = void(Obj* self);  // ".ctor"
using MonoBehaviour_StartCoroutine_Auto = Ref<Obj>(Obj* self, Obj* routine);
using MonoBehaviour_StartCoroutine = Ref<Obj>(Obj* self, const String* methodName, Obj* value);
using MonoBehaviour_StopCoroutine = void(Obj* self, const String* methodName);
using MonoBehaviour_StopAllCoroutines = void(Obj* self);

// ---- "VelmoEngine.Coroutine::<name>"
using Coroutine_ReleaseCoroutine = void(Obj* self);

// ---- "VelmoEngine.Debug::<name>"
using Debug_Internal_Log = void(int32_t level, const String* msg, Obj* context);
using Debug_Break = void();
using Debug_get_isDebugBuild = bool();

// ---- "VelmoEngine.VelmoLogWriter::<name>"
using VelmoLogWriter_WriteStringToVelmoLog = void(const String* text);

// ---- "VelmoEngine.UnhandledExceptionHandler::<name>"
using UnhandledExceptionHandler_NativeUnhandledExceptionHandler = void();

// ---- "VelmoEngine.Application::<name>"
using Application_SetLogCallbackDefined = void(bool defined, bool threaded);

// ---- "VelmoEngine.Resources::<name>"
using Resources_Load = Ref<Obj>(const String* path, Obj* systemTypeInstance);
using Resources_FindObjectsOfTypeAll = Ref<Obj>(Obj* type);
using Resources_UnloadAsset = void(Obj* assetToUnload);

// ---- "VelmoEngine.ScriptableObject::<name>"
using ScriptableObject_Internal_CreateScriptableObject = void(Obj* self);
using ScriptableObject_CreateInstanceFromType = Ref<Obj>(Obj* type);

} // namespace VelmoEngine::EngineCall
