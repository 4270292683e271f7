// The platform-version flags.
#include "Platform/Apple/SystemVersion.h"
#include <string>
#include "Platform/Apple/Device.h"

namespace apple
{
static bool s_SystemAtLeast[kSystemVersionFlagCount];

bool IsSystemAtLeast(ShellSystemVersion version)
{
    // The range is tested first, so a bad number never indexes the array.
    return version >= 0 && version < kSystemVersionFlagCount && s_SystemAtLeast[version];
}

void ComputeSystemVersionFlags(const char* systemVersion)
{
    // Must stay in the order of ShellSystemVersion, whose values index both arrays. For "7.1.2"
    // the first five flags become true and the one for "8.0" false.
    static const char* const kVersions[kSystemVersionFlagCount] = {"4.2", "4.3", "5.0", "6.0", "7.0", "8.0"};
    const std::string version = systemVersion != nullptr ? systemVersion : "";
    for (int i = 0; i < kSystemVersionFlagCount; ++i)
        s_SystemAtLeast[i] = !version.empty() && CompareVersions(version, kVersions[i]) >= 0;
}
} // namespace apple
