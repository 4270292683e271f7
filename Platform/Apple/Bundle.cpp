/*
 * Finds the bundle folder from the environment override or else from the link to the running
 * executable.
 */
#include "Platform/Apple/Bundle.h"
#include <cstdlib>
#include <unistd.h>

namespace apple
{
std::string GetMainBundlePath()
{
    const char* overridePath = getenv("VELMO_BUNDLE_PATH");
    if (overridePath != nullptr && overridePath[0] != '\0')
        return overridePath;

    char buffer[4096];
    ssize_t length = readlink("/proc/self/exe", buffer, sizeof(buffer));
    // readlink cuts a long path without an error, so a completely filled buffer is treated as a
    // failure.
    if (length <= 0 || length >= static_cast<ssize_t>(sizeof(buffer)))
        return std::string();
    std::string executable(buffer, static_cast<size_t>(length));
    size_t slash = executable.rfind('/');
    if (slash == std::string::npos)
        return std::string();
    if (slash == 0)
        return "/";
    return executable.substr(0, slash);
}
}
