/*
 * Lists engine calls as rows of class, call name and C++ function type, which a list hands to
 * whichever CALL and LATER macros it is given. Class and name join into the function that callers
 * use: the row AnimationEvent, ctor is called as EngineCall::AnimationEvent_ctor in Animation.cpp.
 * The instance comes first as self, except in ClipInstanceToScriptingObject and StringToHash,
 * which take none. The declarations at the end expand the lists, so they have to come after them.
 * Objects are typed as Obj, so a signature does not tell a clip from a curve or an event.
 */
#pragma once

// Engine calls of VelmoEngine.Animation, AnimationState, AnimationClip, AnimationEvent, AnimationInfo and Animator
// (rows: EngineCallTable.h); the legacy animation module's bindings bind them all. State names are managed
// strings (UTF-8 on the engine's side); play, queue, wrap and culling modes are their enumerations' ints; bounds
// go by pointer (the engine's AABB layout). States come back as their managed twins (AnimationState), clips as
// AnimationClip handles.

#include "ScriptApi/EngineCallTable.h"

#include <cstdint>

namespace VelmoEngine {
// A pointer parameter needs only the name, so this header does without including Animation.h. Code
// that calls GetCurrentAnimatorStateInfo has to create the struct it passes and therefore needs
// the full definition from there.
struct AnimatorStateInfo; // Animation.h; the rows take it by pointer only
}

// The rows form one logical line joined by backslashes: each row but the last needs one, and a //
// comment inside would swallow all rows after it. Commas within a signature do no harm, because
// its parentheses keep it a single macro argument. Watch the order of arguments that share a type,
// as a swap still compiles: queue comes before mode in both queued calls, and Blend takes
// targetWeight before fadeLength, while CrossFade has fadeLength straight after the name. Removal
// by clip and by name are two rows with different names, RemoveClip and RemoveClip2.
#define VELMO_ANIMATION_CALLS(CALL, LATER)                                                                          \
    LATER(Animation, get_clip, Ref<Obj>(Obj* self))                                                                 \
    LATER(Animation, set_clip, void(Obj* self, Obj* value))                                                         \
    LATER(Animation, get_playAutomatically, bool(Obj* self))                                                        \
    LATER(Animation, set_playAutomatically, void(Obj* self, bool value))                                            \
    LATER(Animation, get_wrapMode, int32_t(Obj* self))                                                              \
    LATER(Animation, set_wrapMode, void(Obj* self, int32_t value))                                                  \
    LATER(Animation, INTERNAL_CALL_Stop, void(Obj* self))                                                           \
    LATER(Animation, Internal_StopByName, void(Obj* self, const String* name))                                      \
    LATER(Animation, Internal_RewindByName, void(Obj* self, const String* name))                                    \
    LATER(Animation, INTERNAL_CALL_Rewind, void(Obj* self))                                                         \
    LATER(Animation, INTERNAL_CALL_Sample, void(Obj* self))                                                         \
    LATER(Animation, get_isPlaying, bool(Obj* self))                                                                \
    LATER(Animation, IsPlaying, bool(Obj* self, const String* name))                                                \
    LATER(Animation, Play, bool(Obj* self, const String* animation, int32_t mode))                                  \
    LATER(Animation, CrossFade, void(Obj* self, const String* animation, float fadeLength, int32_t mode))           \
    LATER(Animation, Blend, void(Obj* self, const String* animation, float targetWeight, float fadeLength))         \
    LATER(Animation, CrossFadeQueued,                                                                               \
          Ref<Obj>(Obj* self, const String* animation, float fadeLength, int32_t queue, int32_t mode))              \
    LATER(Animation, PlayQueued, Ref<Obj>(Obj* self, const String* animation, int32_t queue, int32_t mode))         \
    LATER(Animation, AddClip,                                                                                       \
          void(Obj* self, Obj* clip, const String* newName, int32_t firstFrame, int32_t lastFrame,                  \
               bool addLoopFrame))                                                                                  \
    LATER(Animation, RemoveClip, void(Obj* self, Obj* clip))                                                        \
    LATER(Animation, GetClipCount, int32_t(Obj* self))                                                              \
    LATER(Animation, RemoveClip2, void(Obj* self, const String* clipName))                                          \
    LATER(Animation, PlayDefaultAnimation, bool(Obj* self, int32_t mode))                                           \
    LATER(Animation, INTERNAL_CALL_SyncLayer, void(Obj* self, int32_t layer))                                       \
    LATER(Animation, GetState, Ref<Obj>(Obj* self, const String* name))                                             \
    LATER(Animation, GetStateAtIndex, Ref<Obj>(Obj* self, int32_t index))                                          \
    LATER(Animation, GetStateCount, int32_t(Obj* self))                                                             \
    LATER(Animation, get_animatePhysics, bool(Obj* self))                                                           \
    LATER(Animation, set_animatePhysics, void(Obj* self, bool value))                                               \
    LATER(Animation, get_animateOnlyIfVisible, bool(Obj* self))                                                     \
    LATER(Animation, set_animateOnlyIfVisible, void(Obj* self, bool value))                                         \
    LATER(Animation, get_cullingType, int32_t(Obj* self))                                                           \
    LATER(Animation, set_cullingType, void(Obj* self, int32_t value))                                               \
    LATER(Animation, INTERNAL_get_localBounds, void(Obj* self, Bounds* value))                                      \
    LATER(Animation, INTERNAL_set_localBounds, void(Obj* self, const Bounds* value))

// Speed can only be written through these rows, while clip and name can only be read. get_clip
// returns a plain object reference that the caller has to narrow, the way Animation.cpp does with
// As for an event's animation state; get_name is already typed as a string.
#define VELMO_ANIMATIONSTATE_CALLS(CALL, LATER)                                                                     \
    LATER(AnimationState, set_speed, void(Obj* self, float value))                                                  \
    LATER(AnimationState, get_clip, Ref<Obj>(Obj* self))                                                            \
    LATER(AnimationState, get_name, Ref<String>(Obj* self))

// Internal_CreateAnimationClip returns nothing and takes self, so the managed clip object must
// exist before the call. Length, start time and stop time have getters only; frame rate, wrap mode
// and local bounds can also be set. In SetCurve both type and curve are plain Obj pointers and
// both path and property name are strings, so the compiler catches neither pair being swapped: the
// order is path, type, property, curve. The bounds getter writes through its pointer, which must
// therefore point at a real Bounds, while the setter takes a const one and only reads it.
#define VELMO_ANIMATIONCLIP_CALLS(CALL, LATER)                                                                      \
    LATER(AnimationClip, Internal_CreateAnimationClip, void(Obj* self))                                             \
    LATER(AnimationClip, get_length, float(Obj* self))                                                              \
    LATER(AnimationClip, get_startTime, float(Obj* self))                                                           \
    LATER(AnimationClip, get_stopTime, float(Obj* self))                                                            \
    LATER(AnimationClip, get_frameRate, float(Obj* self))                                                           \
    LATER(AnimationClip, set_frameRate, void(Obj* self, float value))                                               \
    LATER(AnimationClip, SetCurve,                                                                                  \
          void(Obj* self, const String* relativePath, Obj* type, const String* propertyName, Obj* curve))           \
    LATER(AnimationClip, INTERNAL_CALL_EnsureQuaternionContinuity, void(Obj* self))                                 \
    LATER(AnimationClip, INTERNAL_CALL_ClearCurves, void(Obj* self))                                                \
    LATER(AnimationClip, get_wrapMode, int32_t(Obj* self))                                                          \
    LATER(AnimationClip, set_wrapMode, void(Obj* self, int32_t value))                                              \
    LATER(AnimationClip, AddEvent, void(Obj* self, Obj* evt))                                                       \
    LATER(AnimationClip, INTERNAL_get_localBounds, void(Obj* self, Bounds* value))                                  \
    LATER(AnimationClip, INTERNAL_set_localBounds, void(Obj* self, const Bounds* value))

// The event's record is the engine's: the constructor makes one the managed event owns, the fields are read and
// written through it, and a cleared pointer (an event handed to a method after the call) raises "GetRef".
#define VELMO_ANIMATIONEVENT_CALLS(CALL, LATER)                                                                     \
    LATER(AnimationEvent, ctor, void(Obj* self))                                                                    \
    LATER(AnimationEvent, Destroy, void(Obj* self))                                                                 \
    LATER(AnimationEvent, get_time, float(Obj* self))                                                               \
    LATER(AnimationEvent, set_time, void(Obj* self, float value))                                                   \
    LATER(AnimationEvent, get_functionName, Ref<String>(Obj* self))                                                 \
    LATER(AnimationEvent, set_functionName, void(Obj* self, const String* value))                                   \
    LATER(AnimationEvent, get_stringParameter, Ref<String>(Obj* self))                                              \
    LATER(AnimationEvent, set_stringParameter, void(Obj* self, const String* value))                                \
    LATER(AnimationEvent, get_objectReferenceParameter, Ref<Obj>(Obj* self))                                        \
    LATER(AnimationEvent, set_objectReferenceParameter, void(Obj* self, Obj* value))                                \
    LATER(AnimationEvent, get_floatParameter, float(Obj* self))                                                     \
    LATER(AnimationEvent, set_floatParameter, void(Obj* self, float value))                                         \
    LATER(AnimationEvent, get_intParameter, int32_t(Obj* self))                                                     \
    LATER(AnimationEvent, set_intParameter, void(Obj* self, int32_t value))                                         \
    LATER(AnimationEvent, get_messageOptions, int32_t(Obj* self))                                                   \
    LATER(AnimationEvent, set_messageOptions, void(Obj* self, int32_t value))                                       \
    LATER(AnimationEvent, get_animationState, Ref<Obj>(Obj* self))

// Turns an integer instance ID into an object reference. There is no self because the ID alone
// selects the object, so the call can be made without an AnimationInfo at hand. The result is
// untyped, and the caller narrows it to the class it expects.
#define VELMO_ANIMATIONINFO_CALLS(CALL, LATER)                                                                      \
    LATER(AnimationInfo, ClipInstanceToScriptingObject, Ref<Obj>(int32_t instanceID))

// Parameters by name hash (the managed name overloads hash with StringToHash); the state info is filled in place.
#define VELMO_ANIMATOR_CALLS(CALL, LATER)                                                                           \
    LATER(Animator, StringToHash, int32_t(const String* name))                                                      \
    LATER(Animator, SetFloatID, void(Obj* self, int32_t id, float value))                                           \
    LATER(Animator, GetFloatID, float(Obj* self, int32_t id))                                                       \
    LATER(Animator, GetCurrentAnimatorStateInfo, void(Obj* self, int32_t layerIndex, AnimatorStateInfo* value))     \
    LATER(Animator, IsInTransition, bool(Obj* self, int32_t layerIndex))

// Each line pairs one list with the name of its table. A row added to a list above is picked up
// without a change here, but a new list needs a line of its own, or its calls are not declared by
// this header. The list macros stay defined afterwards, so code that includes this header can
// expand the same rows again with its own CALL and LATER. All rows here go through LATER;
// AnimationCurveCalls.h shows the other case, where Init and Cleanup use CALL because they belong
// to the bridge and not to the legacy animation module.
VELMO_DECLARE_ENGINE_CALLS(VELMO_ANIMATION_CALLS, kAnimationCalls)
VELMO_DECLARE_ENGINE_CALLS(VELMO_ANIMATIONSTATE_CALLS, kAnimationStateCalls)
VELMO_DECLARE_ENGINE_CALLS(VELMO_ANIMATIONCLIP_CALLS, kAnimationClipCalls)
VELMO_DECLARE_ENGINE_CALLS(VELMO_ANIMATIONEVENT_CALLS, kAnimationEventCalls)
VELMO_DECLARE_ENGINE_CALLS(VELMO_ANIMATIONINFO_CALLS, kAnimationInfoCalls)
VELMO_DECLARE_ENGINE_CALLS(VELMO_ANIMATOR_CALLS, kAnimatorCalls)
