/*
 * Lists the engine calls behind Time as macro rows, expanded by the declaration macro at the end.
 * The signatures take no object because the members are static, and each must agree with how
 * Time.cpp calls it.
 */
#pragma once

// Engine calls of VelmoEngine.Time (rows: EngineCallTable.h): the time manager's clocks.

#include "ScriptApi/EngineCallTable.h"

#define VELMO_TIME_CALLS(CALL, LATER)                                                                               \
    CALL(Time, get_time, float())                                                                                   \
    CALL(Time, get_deltaTime, float())                                                                              \
    CALL(Time, get_frameCount, int32_t())                                                                           \
    CALL(Time, set_timeScale, void(float value))                                                                    \
    CALL(Time, get_realtimeSinceStartup, float())

VELMO_DECLARE_ENGINE_CALLS(VELMO_TIME_CALLS, kTimeCalls)
