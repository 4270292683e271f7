#pragma once

// Engine calls of VelmoEngine.AnimationCurve (rows: EngineCallTable.h).

#include "ScriptApi/EngineCallTable.h"

#define VELMO_ANIMATIONCURVE_CALLS(CALL, LATER)                                                                     \
    CALL(AnimationCurve, Init, void(Obj* self, Obj* keys))                                                          \
    CALL(AnimationCurve, Cleanup, void(Obj* self))

VELMO_DECLARE_ENGINE_CALLS(VELMO_ANIMATIONCURVE_CALLS, kAnimationCurveCalls)
