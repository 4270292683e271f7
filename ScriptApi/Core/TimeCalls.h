#pragma once

// Engine calls of VelmoEngine.Time (rows: EngineCallTable.h). Only the frame step for now; the rest of Time
// comes with the application shell.

#include "ScriptApi/EngineCallTable.h"

#define VELMO_TIME_CALLS(CALL, LATER) CALL(Time, get_deltaTime, float())

VELMO_DECLARE_ENGINE_CALLS(VELMO_TIME_CALLS, kTimeCalls)
