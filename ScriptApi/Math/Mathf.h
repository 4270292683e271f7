#pragma once

// Mathf: the scalar math of scripts. Arithmetic runs in double within an expression and is rounded to float at
// every store and return (the file is built without floating-point contraction), so results are the same on
// every machine. Only the simple comparisons live here inline (nothing in them can contract); the rest is in
// Mathf.cpp.

#include "Platform/Managed/Array.h"
#include "Platform/Managed/Object.h"
#include "Platform/Managed/MemberLists.h"

#include <cmath>
#include <cstdint>
#include <limits>

namespace VelmoEngine {

namespace detail {
// double to int32 without undefined behaviour: NaN gives 0, out-of-range values the nearest bound; one cast.
constexpr int32_t SaturatingToInt32(double value)
{
    if (!(value == value))
        return 0;
    if (value >= 2147483647.0)
        return std::numeric_limits<int32_t>::max();
    if (value <= -2147483648.0)
        return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(value);
}
} // namespace detail

class Mathf : public managed::Object
{
    VELMO_MEMBERS(Mathf)
    VELMO_OVERLOADS(SmoothDamp, float(float, float, float&, float, float, float), float(float, float, float&, float))
    VELMO_OVERLOADS(SmoothDampAngle, float(float, float, float&, float, float, float),
        float(float, float, float&, float))
    VELMO_METHODS(Sin, Cos, Tan, Asin, Acos, Atan2, Sqrt, Pow, Ceil, Floor, Round, CeilToInt, FloorToInt, RoundToInt,
        Abs)
    VELMO_OVERLOADS(Min, float(float, float), int32_t(int32_t, int32_t))
    VELMO_OVERLOADS(Max, float(float, float), int32_t(int32_t, int32_t), float(managed::Ref<managed::Array<float>>))
    VELMO_METHODS(Sign)
    VELMO_OVERLOADS(Clamp, float(float, float, float), int32_t(int32_t, int32_t, int32_t))
    VELMO_METHODS(Clamp01, Lerp, MoveTowards, Approximately, Repeat, DeltaAngle, InverseLerp, NextPowerOfTwo)

public:
    static constexpr float Deg2Rad = 0.0174532924f;
    static constexpr float Rad2Deg = 57.2957802f;
    static constexpr float Infinity = std::numeric_limits<float>::infinity();
    // 2^-123, eight times the smallest normal float: the absolute floor of Approximately.
    static constexpr float kApproximatelyFloor = 9.40395481e-38f;

    static float Sin(float f);
    static float Cos(float f);
    static float Tan(float f);
    static float Asin(float f);
    static float Acos(float f);
    static float Atan2(float y, float x);
    static float Sqrt(float f);
    static float Pow(float f, float p);
    static float Ceil(float f);
    static float Floor(float f);
    // Half-way values go to the even neighbour.
    static float Round(float f);
    // NaN gives 0; values beyond the int32 range saturate.
    static int32_t CeilToInt(float f);
    static int32_t FloorToInt(float f);
    // Inline in range (it snaps every vertex of the kit's quads); truncation and the exact remainder decide, the
    // same in every rounding mode, with one test for the usual remainder below one half. The rest, NaN and the
    // infinities included, saturates out of line.
    [[gnu::always_inline]] static int32_t RoundToInt(float f)
    {
        const double value = f;
        if (!(std::fabs(value) < 2147483648.0)) [[unlikely]]
            return RoundToIntOutOfRange(f);
        const int32_t down = static_cast<int32_t>(value);       // towards zero; floats this large are whole
        const double rest = value - static_cast<double>(down);  // exact, in (-1, 1), of the sign of value
        const double away = std::fabs(rest);
        if (away < 0.5) [[likely]]
            return down;
        if (away > 0.5 || (down & 1) != 0)
            return rest > 0.0 ? down + 1 : down - 1;
        return down;
    }

    // -0 and NaN come back unchanged.
    static float Abs(float f) { return f < 0.0f ? -f : f; }
    // A NaN in either argument gives b.
    static float Min(float a, float b) { return a < b ? a : b; }
    static int32_t Min(int32_t a, int32_t b) { return a < b ? a : b; }
    static float Max(float a, float b) { return a > b ? a : b; }
    static int32_t Max(int32_t a, int32_t b) { return a > b ? a : b; }
    // 0 for an empty array; a later element replaces the kept one only when greater. NullReferenceException for
    // null.
    static float Max(managed::Ref<managed::Array<float>> values);
    // 1 for 0 and -0, -1 for NaN.
    static float Sign(float f) { return f >= 0.0f ? 1.0f : -1.0f; }
    // The lower bound is tested first.
    static float Clamp(float value, float min, float max) { return value < min ? min : value > max ? max : value; }
    static int32_t Clamp(int32_t value, int32_t min, int32_t max)
    {
        return value < min ? min : value > max ? max : value;
    }
    // NaN passes through.
    static float Clamp01(float value) { return value < 0.0f ? 0.0f : value > 1.0f ? 1.0f : value; }

    static float Lerp(float a, float b, float t);
    // A negative maxDelta moves away from the target.
    static float MoveTowards(float current, float target, float maxDelta);
    static bool Approximately(float a, float b);
    static float Repeat(float t, float length);
    // In (-180, 180] for finite input.
    static float DeltaAngle(float current, float target);
    // 0 when from equals to or a bound is NaN.
    static float InverseLerp(float from, float to, float value);

    // Eases current towards target like a critically damped spring; velocity is the caller's state. A step that
    // would pass the target ends on it with velocity 0.
    static float SmoothDamp(float current, float target, float& velocity, float smoothTime, float maxSpeed,
                            float deltaTime);
    // Unlimited speed, the frame's time step.
    static float SmoothDamp(float current, float target, float& velocity, float smoothTime);
    // SmoothDamp towards the nearest angle equal to target.
    static float SmoothDampAngle(float current, float target, float& velocity, float smoothTime, float maxSpeed,
                                 float deltaTime);
    static float SmoothDampAngle(float current, float target, float& velocity, float smoothTime);

    // The engine's: the smallest power of two not below value (as unsigned); 0 for 0 and above 2^31.
    static int32_t NextPowerOfTwo(int32_t value);

private:
    static int32_t RoundToIntOutOfRange(float f);
};

} // namespace VelmoEngine
