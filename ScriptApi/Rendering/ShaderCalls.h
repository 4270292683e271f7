#pragma once

// Engine calls of VelmoEngine.Shader (rows: EngineCallTable.h); the shader module's bindings
// (Runtime/Shaders/Bindings) bind them.

#include "ScriptApi/EngineCallTable.h"

// Find answers the shader's twin or null; PropertyToID the interned property number, -1 for a null name.
#define VELMO_SHADER_CALLS(CALL, LATER)                                                                             \
    LATER(Shader, Find, Ref<Obj>(const String* name))                                                               \
    LATER(Shader, PropertyToID, int32_t(const String* name))

VELMO_DECLARE_ENGINE_CALLS(VELMO_SHADER_CALLS, kShaderCalls)
