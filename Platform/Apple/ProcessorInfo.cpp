/*
 * Finds the processor count, from the override if it is usable, else from the system, kept within
 * 1 to 4096.
 */
#include "Platform/Apple/ProcessorInfo.h"
#include <cerrno>
#include <cstdlib>
#include <unistd.h>

namespace apple
{
static int ProcessorCountOverride()
{
    const char* text = std::getenv("VELMO_PROCESSOR_COUNT");
    if (text == nullptr || *text == '\0')
        return 0;
    char* end = nullptr;
    // strtol reports overflow through errno, which it does not clear on success.
    errno = 0;
    long value = std::strtol(text, &end, 10);
    // "8" gives 8; "8x", "0" and "5000" give 0, and the system's count is used.
    if (errno != 0 || *end != '\0' || value < 1 || value > 4096)
        return 0;
    return static_cast<int>(value);
}

int GetProcessorCount()
{
    int forced = ProcessorCountOverride();
    if (forced > 0)
        return forced;
    long online = sysconf(_SC_NPROCESSORS_ONLN);
    if (online < 1)
        return 1;
    return online > 4096 ? 4096 : static_cast<int>(online);
}
} // namespace apple
