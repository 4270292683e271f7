#pragma once

// Random numbers for scripts: a static class without state of its own; every member is an engine call on the
// engine's one generator.

#include "ScriptApi/Math/MathTypes.h"

#include "Platform/Managed/Object.h"
#include "Platform/Managed/MemberLists.h"

#include <cstdint>

namespace VelmoEngine {

class Random : public managed::Object
{
    VELMO_MEMBERS(Random)
    VELMO_OVERLOADS(Range, float(float, float), int32_t(int32_t, int32_t))
    VELMO_GETTERS(value, insideUnitSphere, insideUnitCircle)
    VELMO_SETTERS(seed)

public:
    // A draw in [0, 1], both ends included.
    static float get_value();
    // t·min + (1 − t)·max with t one draw.
    static float Range(float min, float max);
    // [min, max) for min < max, (max, min] for min > max; min = max answers min without a draw.
    static int32_t Range(int32_t min, int32_t max);
    static Vector3 get_insideUnitSphere();
    static Vector2 get_insideUnitCircle();
    // Restarts the generator from the seed: the same seed gives the same draws again.
    static void set_seed(int32_t seed);
};

} // namespace VelmoEngine
