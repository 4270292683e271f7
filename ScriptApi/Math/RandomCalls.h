/*
 * Lists the engine functions that the static members of Random forward to. Scalars come back by
 * value, vectors through a pointer to the caller's storage.
 */
#pragma once

// Engine calls of VelmoEngine.Random (rows: EngineCallTable.h). The generator and its state are the engine's.

#include "ScriptApi/EngineCallTable.h"

// The integer range has a name of its own, since a function's name is built from class and row
// name without the argument types.
#define VELMO_RANDOM_CALLS(CALL, LATER)                                                                             \
    CALL(Random, get_value, float())                                                                                \
    CALL(Random, Range, float(float min, float max))                                                                \
    CALL(Random, RandomRangeInt, int32_t(int32_t min, int32_t max))                                                 \
    CALL(Random, get_insideUnitSphere, void(Vector3* value))                                                        \
    CALL(Random, GetRandomUnitCircle, void(Vector2* value))                                                         \
    CALL(Random, set_seed, void(int32_t seed))

VELMO_DECLARE_ENGINE_CALLS(VELMO_RANDOM_CALLS, kRandomCalls)
