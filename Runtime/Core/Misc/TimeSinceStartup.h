#pragma once
// The platform clock the time manager and the services read: seconds as a
// double since the clock's first call (monotonic). Tests may install their
// own clock; null restores the platform one. Main thread for the override.

double GetTimeSinceStartup();

typedef double (*TimeSinceStartupFunction)();
void SetTimeSinceStartupOverride(TimeSinceStartupFunction clock);
