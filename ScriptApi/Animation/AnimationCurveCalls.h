#pragma once

// Engine calls of VelmoEngine.AnimationCurve (rows: EngineCallTable.h). Init and Cleanup are the bridge's (the
// native curve in the first field); the others are the legacy animation module's. Keys go in as Obj* (a Keyframe
// array, null for none) and by pointer; an index outside the keys raises IndexOutOfRangeException named after the
// call. Wrap modes are WrapMode's ints.

#include "ScriptApi/Animation/Animation.h"
#include "ScriptApi/EngineCallTable.h"

#include <cstdint>

#define VELMO_ANIMATIONCURVE_CALLS(CALL, LATER)                                                                     \
    CALL(AnimationCurve, Init, void(Obj* self, Obj* keys))                                                          \
    CALL(AnimationCurve, Cleanup, void(Obj* self))                                                                  \
    LATER(AnimationCurve, Evaluate, float(Obj* self, float time))                                                   \
    LATER(AnimationCurve, AddKey, int32_t(Obj* self, float time, float value))                                      \
    LATER(AnimationCurve, INTERNAL_CALL_AddKey_Internal, int32_t(Obj* self, const Keyframe* key))                   \
    LATER(AnimationCurve, INTERNAL_CALL_MoveKey, int32_t(Obj* self, int32_t index, const Keyframe* key))            \
    LATER(AnimationCurve, RemoveKey, void(Obj* self, int32_t index))                                                \
    LATER(AnimationCurve, get_length, int32_t(Obj* self))                                                           \
    LATER(AnimationCurve, SetKeys, void(Obj* self, Obj* keys))                                                      \
    LATER(AnimationCurve, GetKey_Internal, void(Obj* self, int32_t index, Keyframe* value))                         \
    LATER(AnimationCurve, GetKeys, Ref<managed::Array<Keyframe>>(Obj* self))                                        \
    LATER(AnimationCurve, SmoothTangents, void(Obj* self, int32_t index, float weight))                             \
    LATER(AnimationCurve, get_preWrapMode, int32_t(Obj* self))                                                      \
    LATER(AnimationCurve, set_preWrapMode, void(Obj* self, int32_t value))                                          \
    LATER(AnimationCurve, get_postWrapMode, int32_t(Obj* self))                                                     \
    LATER(AnimationCurve, set_postWrapMode, void(Obj* self, int32_t value))

VELMO_DECLARE_ENGINE_CALLS(VELMO_ANIMATIONCURVE_CALLS, kAnimationCurveCalls)
