/*
 * Divides the bytes still missing by the average rate since the start: 300 of 1000 bytes in 3 s
 * leave 7 s.
 */
#include "Runtime/Core/Misc/DownloadTimeEstimate.h"
#include <algorithm>
#include "Runtime/Core/Misc/TimeSinceStartup.h"

double EstimateDownloadTimeLeft(SInt64 received, SInt64 total, double startTime)
{
    double elapsed = GetTimeSinceStartup() - startTime;
    if (elapsed < 0.1)
        elapsed = 0.1;
    const double rate = static_cast<double>(received) / elapsed;
    // More received than announced counts as nothing left.
    const double left = std::max(static_cast<double>(total) - static_cast<double>(received), 0.0);
    return left / rate;
}
