#pragma once
#include <string>
#include "Runtime/Core/Tests/LogCapture.h"

// True when the log received an error containing text.
inline bool HasLoggedError(LogCapture& log, const std::string& text)
{
    for (const LogCapture::Entry& entry : log.Entries())
        if (entry.type == kLogTypeError && entry.message.find(text) != std::string::npos)
            return true;
    return false;
}
