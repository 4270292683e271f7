/*
 * Reads a monotonic clock as nanoseconds and converts ticks to nanoseconds with a process-wide
 * ratio. The ratio is first filled from the platform, by whichever of the conversion and the
 * override runs first.
 */
#include "Runtime/Core/Misc/AbsoluteTime.h"
#include <atomic>
#include <ctime>
#include <mutex>
#include "Runtime/Core/Log/Log.h"

namespace
{
std::once_flag s_TimebaseRead;
std::atomic<UInt64> s_Numerator{1};
std::atomic<UInt64> s_Denominator{1};

void ReadTimebase()
{
    const AbsoluteTimebase timebase = GetAbsoluteTimebase();
    s_Numerator.store(timebase.numerator, std::memory_order_relaxed);
    // The stored denominator is never 0, because the conversion divides by it.
    s_Denominator.store(timebase.denominator != 0 ? timebase.denominator : 1, std::memory_order_relaxed);
}
} // namespace

UInt64 GetAbsoluteTime()
{
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<UInt64>(now.tv_sec) * 1000000000ull + static_cast<UInt64>(now.tv_nsec);
}

AbsoluteTimebase GetAbsoluteTimebase() { return AbsoluteTimebase{1, 1}; }

UInt64 AbsoluteTimeToNanoseconds(UInt64 t)
{
    std::call_once(s_TimebaseRead, ReadTimebase);
    // Multiplying first keeps the fraction: 10 ticks at 125/3 give 1250 / 3 = 416, while dividing
    // first would give 375.
    return (t * s_Numerator.load(std::memory_order_relaxed)) / s_Denominator.load(std::memory_order_relaxed);
}

void SetAbsoluteTimebaseOverride(const AbsoluteTimebase* timebase)
{
    // Uses up the one-time read; otherwise the first later conversion would overwrite the override
    // with the platform's ratio.
    std::call_once(s_TimebaseRead, ReadTimebase);
    if (timebase == nullptr)
    {
        ReadTimebase();
        return;
    }
    if (timebase->denominator == 0)
    {
        ReportMessage("Absolute timebase with a zero denominator refused", 0, __FILE__, __LINE__, kLogModeError,
                      nullptr, 0);
        return;
    }
    s_Numerator.store(timebase->numerator, std::memory_order_relaxed);
    s_Denominator.store(timebase->denominator, std::memory_order_relaxed);
}
