#pragma once

// Engine calls of VelmoEngine.Gradient (rows: EngineCallTable.h). Key arrays go in as Obj* (null or another
// array class is logged by the engine); they come back as new arrays of the key records.

#include "ScriptApi/Animation/Animation.h"
#include "ScriptApi/EngineCallTable.h"

#include "Platform/Managed/Array.h"

#define VELMO_GRADIENT_CALLS(CALL, LATER)                                                                           \
    CALL(Gradient, Init, void(Obj* self))                                                                           \
    CALL(Gradient, Cleanup, void(Obj* self))                                                                        \
    CALL(Gradient, Evaluate, void(Obj* self, float time, Color* value))                                             \
    CALL(Gradient, get_colorKeys, Ref<managed::Array<GradientColorKey>>(Obj* self))                                 \
    CALL(Gradient, set_colorKeys, void(Obj* self, Obj* keys))                                                       \
    CALL(Gradient, get_alphaKeys, Ref<managed::Array<GradientAlphaKey>>(Obj* self))                                 \
    CALL(Gradient, set_alphaKeys, void(Obj* self, Obj* keys))                                                       \
    CALL(Gradient, SetKeys, void(Obj* self, Obj* colorKeys, Obj* alphaKeys))

VELMO_DECLARE_ENGINE_CALLS(VELMO_GRADIENT_CALLS, kGradientCalls)
