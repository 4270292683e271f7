// "VelmoEngine.Random::..." bindings: the engine's generator for scripts
// (RandomBindings.h). Results are float arithmetic as written, in order.
#include "Runtime/Mono/Bindings/RandomBindings.h"

#include <cmath>
#include <cstddef>
#include <ctime>
#include "Runtime/Core/Math/Vector2f.h"
#include "Runtime/Core/Math/Vector3f.h"
#include "Runtime/Mono/Bindings/BindingConventions.h"
#include "Runtime/Mono/Bindings/ScriptBindings.h"
#include "ScriptApi/Math/RandomCalls.h"

// The out records are the engine's vectors in the API's layout.
static_assert(sizeof(VelmoEngine::Vector2) == sizeof(Vector2f) && offsetof(VelmoEngine::Vector2, y) == offsetof(Vector2f, y));
static_assert(sizeof(VelmoEngine::Vector3) == sizeof(Vector3f) && offsetof(VelmoEngine::Vector3, y) == offsetof(Vector3f, y) &&
              offsetof(VelmoEngine::Vector3, z) == offsetof(Vector3f, z));

namespace
{
struct XorshiftState
{
    uint32_t x, y, z, w;
};

XorshiftState SeededState(uint32_t seed)
{
    XorshiftState s;
    s.x = seed;
    s.y = s.x * 1812433253u + 1u;
    s.z = s.y * 1812433253u + 1u;
    s.w = s.z * 1812433253u + 1u;
    return s;
}

// Seeded once at start from the wall-clock seconds (truncated to 32 bits).
XorshiftState s_State = SeededState(static_cast<uint32_t>(std::time(nullptr)));

constexpr float kTwoPi = 6.2831855f;

uint32_t Draw()
{
    const uint32_t t = s_State.x ^ (s_State.x << 11);
    s_State.x = s_State.y;
    s_State.y = s_State.z;
    s_State.z = s_State.w;
    s_State.w = s_State.w ^ (s_State.w >> 19) ^ t ^ (t >> 8);
    return s_State.w;
}

// The low 23 bits over 2^23 − 1: both 0 and 1 are reachable.
float FloatDraw()
{
    return static_cast<float>(Draw() & 0x7FFFFFu) * (1.0f / 8388607.0f);
}

float RangedFloat(float min, float max)
{
    const float t = FloatDraw();
    return t * min + (1.0f - t) * max;
}

float Random_get_value()
{
    return FloatDraw();
}

float Random_Range(float min, float max)
{
    return RangedFloat(min, max);
}

// Differences and sums in unsigned arithmetic: every pair of ints is defined.
int32_t Random_RandomRangeInt(int32_t min, int32_t max)
{
    const uint32_t umin = static_cast<uint32_t>(min), umax = static_cast<uint32_t>(max);
    if (min < max)
        return static_cast<int32_t>(umin + Draw() % (umax - umin));
    if (min > max)
        return static_cast<int32_t>(umin - Draw() % (umin - umax));
    return min;
}

void Random_get_insideUnitSphere(VelmoEngine::Vector3* value)
{
    const float z = RangedFloat(-1.0f, 1.0f);
    const float angle = RangedFloat(0.0f, kTwoPi);
    const float r = std::pow(FloatDraw(), 0.33333334f);
    const float planar = std::sqrt(1.0f - z * z);
    value->x = planar * std::cos(angle) * r;
    value->y = planar * std::sin(angle) * r;
    value->z = z * r;
}

void Random_GetRandomUnitCircle(VelmoEngine::Vector2* value)
{
    const float angle = RangedFloat(0.0f, kTwoPi);
    const float r = std::sqrt(RangedFloat(0.0f, 1.0f));
    value->x = std::cos(angle) * r;
    value->y = std::sin(angle) * r;
}
} // namespace

void SeedScriptRandom(uint32_t seed)
{
    s_State = SeededState(seed);
}

namespace
{
// A script's seed is taken as its 32 bits.
void Random_set_seed(int32_t seed)
{
    SeedScriptRandom(static_cast<uint32_t>(seed));
}
} // namespace

void RegisterRandomBindings()
{
    VELMO_BIND(Random, get_value, &Random_get_value);
    VELMO_BIND(Random, Range, &Random_Range);
    VELMO_BIND(Random, RandomRangeInt, &Random_RandomRangeInt);
    VELMO_BIND(Random, get_insideUnitSphere, &Random_get_insideUnitSphere);
    VELMO_BIND(Random, GetRandomUnitCircle, &Random_GetRandomUnitCircle);
    VELMO_BIND(Random, set_seed, &Random_set_seed);
}
