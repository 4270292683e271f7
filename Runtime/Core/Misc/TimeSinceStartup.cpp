/*
 * Returns an installed override's value as it is, otherwise monotonic seconds minus a fixed base.
 */
#include "Runtime/Core/Misc/TimeSinceStartup.h"
#include <atomic>
#include <ctime>

namespace
{
std::atomic<TimeSinceStartupFunction> s_Override{nullptr};

double PlatformSeconds()
{
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}
} // namespace

double GetTimeSinceStartup()
{
    if (TimeSinceStartupFunction clock = s_Override.load(std::memory_order_acquire))
        return clock();
    // Captured once, on the first call without an override; that call therefore returns about
    // zero.
    static const double base = PlatformSeconds();
    return PlatformSeconds() - base;
}

void SetTimeSinceStartupOverride(TimeSinceStartupFunction clock) { s_Override.store(clock, std::memory_order_release); }
