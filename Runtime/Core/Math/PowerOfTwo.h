#pragma once
// Power-of-two tests and rounding of texture and surface sides.
#include "Runtime/Core/Misc/BaseTypes.h"

inline bool IsPowerOfTwo(int value) { return value > 0 && (value & (value - 1)) == 0; }

// The smallest power of two at or above value; 0 for value <= 0.
inline int NextPowerOfTwo(int value)
{
    if (value <= 0)
        return 0;
    UInt32 v = UInt32(value) - 1;
    v |= v >> 1;
    v |= v >> 2;
    v |= v >> 4;
    v |= v >> 8;
    v |= v >> 16;
    return int(v + 1);
}
