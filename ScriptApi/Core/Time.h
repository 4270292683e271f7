#pragma once

// Time for scripts: a static class without state of its own; every member reads the engine's time manager.

#include "Platform/Managed/Object.h"
#include "Platform/Managed/MemberLists.h"

#include <cstdint>

namespace VelmoEngine {

class Time : public managed::Object
{
    VELMO_MEMBERS(Time)
    VELMO_GETTERS(time, deltaTime, frameCount)
    VELMO_SETTERS(timeScale)
    VELMO_GETTERS(realtimeSinceStartup)

public:
    // Seconds since the start of the game, of the frame being updated (the fixed clock inside FixedUpdate).
    static float get_time();
    // Seconds of the frame being updated (the fixed step inside FixedUpdate).
    static float get_deltaTime();
    static int32_t get_frameCount();
    // Values outside 0..100 are refused by the engine with an error.
    static void set_timeScale(float value);
    static float get_realtimeSinceStartup();
};

} // namespace VelmoEngine
