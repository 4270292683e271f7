#pragma once
// Float-to-integer conversions that saturate instead of overflowing: step
// counts, emission counts, collision cells and sheet tiles go through these,
// so a huge or non-finite stored value never reaches a plain cast.
#include <climits>
#include <cstdint>
#include "Runtime/Core/Math/FloatConversion.h"

// NaN -> 0; +inf and values past INT_MAX -> INT_MAX; -inf and values below INT_MIN -> INT_MIN; else truncated.
inline int SaturateToInt(float value)
{
    return FloatToIntSaturated(value);
}

// The same over 64 bits.
inline int64_t SaturateToInt64(double value)
{
    if (!(value == value))
        return 0;
    // 2^63 is exact in a double; everything at or above it saturates.
    if (value >= 9223372036854775808.0)
        return INT64_MAX;
    if (value <= -9223372036854775808.0)
        return INT64_MIN;
    return static_cast<int64_t>(value);
}
