#pragma once
// The platform's high-resolution clock: absolute time in ticks and the
// timebase (nanoseconds = ticks x numerator / denominator). Any thread.
#include "Runtime/Core/Misc/BaseTypes.h"

struct AbsoluteTimebase
{
    UInt64 numerator;
    UInt64 denominator;
};

// Ticks of a monotonic clock (here the ticks are nanoseconds).
UInt64 GetAbsoluteTime();
// The platform's ratio (here 1/1).
AbsoluteTimebase GetAbsoluteTimebase();

// (t x numerator) / denominator in unsigned 64-bit arithmetic (the product
// wraps). The timebase is read on first use and kept.
UInt64 AbsoluteTimeToNanoseconds(UInt64 t);

// Tests: replaces the kept timebase (a zero denominator is refused and
// reported); null goes back to the platform's.
void SetAbsoluteTimebaseOverride(const AbsoluteTimebase* timebase);
