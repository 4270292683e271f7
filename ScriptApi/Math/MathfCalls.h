#pragma once

// Engine calls of VelmoEngine.Mathf (rows: EngineCallTable.h).

#include "ScriptApi/EngineCallTable.h"

#define VELMO_MATHF_CALLS(CALL, LATER) CALL(Mathf, NextPowerOfTwo, int32_t(int32_t value))

VELMO_DECLARE_ENGINE_CALLS(VELMO_MATHF_CALLS, kMathfCalls)
