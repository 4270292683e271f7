#pragma once
// The runtime's error reports collected for a test: install CaptureError with
// SetErrorHandler, read g_Errors, and put the default handler back afterwards.
#include <string>
#include <vector>

namespace managedtest {

inline std::vector<std::string> g_Errors;

inline void CaptureError(const char* message)
{
    g_Errors.push_back(message);
}

} // namespace managedtest
