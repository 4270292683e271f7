#pragma once

// Engine calls of VelmoEngine.Animation and VelmoEngine.AnimationClip (rows: EngineCallTable.h); the legacy
// animation module's bindings bind them.

#include "ScriptApi/EngineCallTable.h"

#define VELMO_ANIMATION_CALLS(CALL, LATER)                                                                          \
    LATER(Animation, GetClip, Ref<Obj>(Obj* self, const String* name))                                              \
    LATER(Animation, AddClip, void(Obj* self, Obj* clip, const String* newName))                                    \
    LATER(Animation, Play, bool(Obj* self, const String* animation, int32_t mode))
#define VELMO_ANIMATIONCLIP_CALLS(CALL, LATER) LATER(AnimationClip, get_length, float(Obj* self))

VELMO_DECLARE_ENGINE_CALLS(VELMO_ANIMATION_CALLS, kAnimationCalls)
VELMO_DECLARE_ENGINE_CALLS(VELMO_ANIMATIONCLIP_CALLS, kAnimationClipCalls)
