#pragma once
// Seconds left of a download at its average rate so far.
#include "Runtime/Core/Misc/BaseTypes.h"

// received and total in bytes; startTime on the GetTimeSinceStartup clock.
// Less than 0.1 s elapsed counts as 0.1 s. With nothing received yet the
// rate is 0 and the result is not finite.
double EstimateDownloadTimeLeft(SInt64 received, SInt64 total, double startTime);
