#pragma once
// The runtime's error reports collected for a test: install CaptureError with
// SetErrorHandler, read g_Errors, and put the default handler back afterwards.
// ErrorCaptureTest does so around each test of a fixture.
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "Platform/Managed/ErrorReport.h"

namespace managedtest {

inline std::vector<std::string> g_Errors;

inline void CaptureError(const char* message)
{
    g_Errors.push_back(message);
}

// A fixture whose classes are declared before its SetUp runs this one's.
class ErrorCaptureTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        g_Errors.clear();
        managed::SetErrorHandler(&CaptureError);
    }
    void TearDown() override { managed::SetErrorHandler(nullptr); }
};

} // namespace managedtest
