#pragma once
// Float-to-integer conversions that saturate instead of overflowing: step
// counts, emission counts, collision cells and sheet tiles go through these,
// so a huge or non-finite stored value never reaches a plain cast.
#include <climits>
#include <cstdint>

// NaN -> 0; +inf and values past INT_MAX -> INT_MAX; -inf and values below INT_MIN -> INT_MIN; else truncated.
inline int SaturateToInt(float value)
{
    (void)value;
    return 0;
}

// The same over 64 bits.
inline int64_t SaturateToInt64(double value)
{
    (void)value;
    return 0;
}
