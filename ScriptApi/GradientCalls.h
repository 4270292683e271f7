/*
 * Lists Gradient's two engine calls, each taking only the managed object, and hands the list to
 * the shared declaring macro as kGradientCalls.
 */
#pragma once

// Engine calls of VelmoEngine.Gradient (rows: EngineCallTable.h).

#include "ScriptApi/EngineCallTable.h"

#define VELMO_GRADIENT_CALLS(CALL, LATER)                                                                           \
    CALL(Gradient, Init, void(Obj* self))                                                                           \
    CALL(Gradient, Cleanup, void(Obj* self))

VELMO_DECLARE_ENGINE_CALLS(VELMO_GRADIENT_CALLS, kGradientCalls)
