#pragma once
// The process-wide platform-version flags: whether the running system is at
// least "4.2", "4.3", "5.0", "6.0", "7.0" and "8.0". The shell computes them
// once at start-up (tests may again); everything else only reads them. Main
// thread, no lock.

namespace apple
{
// Fixed to int: a caller's out-of-range value (a script's number) is a valid
// value the query can refuse.
enum ShellSystemVersion : int
{
    kSystemAtLeast4_2,
    kSystemAtLeast4_3,
    kSystemAtLeast5_0,
    kSystemAtLeast6_0,
    kSystemAtLeast7_0,
    kSystemAtLeast8_0,
    kSystemVersionFlagCount
};

// False for a flag outside the enumeration and before the flags are computed.
bool IsSystemAtLeast(ShellSystemVersion version);
// Sets the six flags from a system-version text ("8.0", "7.1.2"), compared
// numerically; null or empty sets none.
void ComputeSystemVersionFlags(const char* systemVersion);
} // namespace apple
