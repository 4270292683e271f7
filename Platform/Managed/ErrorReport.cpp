/*
 * Formats a runtime error into a fixed buffer, cutting longer text, and passes it to the installed
 * handler.
 */
#include "Platform/Managed/ErrorReport.h"

#include <atomic>
#include <cstdarg>
#include <cstdio>

namespace managed {

static std::atomic<ErrorHandler> s_Handler{nullptr};

void SetErrorHandler(ErrorHandler handler)
{
    s_Handler.store(handler);
}

void ReportError(const char* format, ...)
{
    char buffer[1024];
    va_list args;
    va_start(args, format);
    vsnprintf(buffer, sizeof(buffer), format, args);
    va_end(args);
    // A single load, so the pointer tested is the pointer called.
    if (ErrorHandler handler = s_Handler.load())
        handler(buffer);
    else
        fprintf(stderr, "%s\n", buffer);
}

} // namespace managed
