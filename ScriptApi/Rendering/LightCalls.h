#pragma once

// Engine calls of VelmoEngine.Light (rows: EngineCallTable.h); the camera module's bindings (Runtime/Camera/Bindings)
// bind them. The colour travels through pointers.

#include "ScriptApi/EngineCallTable.h"

#define VELMO_LIGHT_CALLS(CALL, LATER)                                                                              \
    LATER(Light, INTERNAL_get_color, void(Obj* self, Color* value))                                                 \
    LATER(Light, INTERNAL_set_color, void(Obj* self, const Color* value))                                           \
    LATER(Light, get_intensity, float(Obj* self))                                                                   \
    LATER(Light, set_intensity, void(Obj* self, float value))

VELMO_DECLARE_ENGINE_CALLS(VELMO_LIGHT_CALLS, kLightCalls)
