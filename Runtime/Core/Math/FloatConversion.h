#pragma once
// Float helpers shared by the math types: constants, clamping and the
// float-to-integer conversions that must saturate instead of being undefined.
#include <cmath>
#include "Runtime/Core/Misc/BaseTypes.h"

constexpr float kPI = 3.14159265358979323846f;
constexpr float kTwoPI = 2.0f * kPI;

// Truncates toward zero, saturating to [INT32_MIN, INT32_MAX]; NaN gives 0.
inline SInt32 FloatToIntSaturated(float f)
{
    if (!(f == f))
        return 0;
    if (f >= 2147483648.0f)
        return 2147483647;
    if (f <= -2147483648.0f)
        return -2147483647 - 1;
    return static_cast<SInt32>(f);
}

// Truncates toward zero, saturating to [0, UINT32_MAX]; NaN gives 0.
inline UInt32 FloatToUIntSaturated(float f)
{
    if (!(f > 0.0f))
        return 0;
    if (f >= 4294967296.0f)
        return 4294967295u;
    return static_cast<UInt32>(f);
}

// max(x, 0) first, then anything above 1 becomes 1. NaN passes through.
inline float Clamp01(float x)
{
    if (x < 0.0f)
        x = 0.0f;
    if (x > 1.0f)
        x = 1.0f;
    return x;
}

inline bool CompareApproximately(float a, float b, float epsilon = 0.000001f)
{
    return std::fabs(a - b) < epsilon;
}
