/*
 * Checks that GetProcessorCount takes a positive whole number from VELMO_PROCESSOR_COUNT and
 * otherwise falls back to the hardware count. The tests change the variable freely, because the
 * fixture's member puts it back after each one.
 */
#include <gtest/gtest.h>
#include <cstdlib>
#include <string>
#include "Platform/Apple/ProcessorInfo.h"
#include "Platform/Apple/Tests/ScopedEnvironment.h"

using namespace apple;

// Clears the variable for the test and restores it as the test found it.
class ProcessorCountOverride : public testing::Test
{
protected:
    ScopedEnvironment m_Environment{"VELMO_PROCESSOR_COUNT", nullptr};
};

TEST_F(ProcessorCountOverride, HardwareCountIsAtLeastOne)
{
    EXPECT_GE(GetProcessorCount(), 1);
}

TEST_F(ProcessorCountOverride, PositiveNumberReplacesTheHardwareCount)
{
    setenv("VELMO_PROCESSOR_COUNT", "1", 1);
    EXPECT_EQ(GetProcessorCount(), 1);
    setenv("VELMO_PROCESSOR_COUNT", "300", 1);
    EXPECT_EQ(GetProcessorCount(), 300);
}

TEST_F(ProcessorCountOverride, MalformedValuesAreIgnored)
{
    unsetenv("VELMO_PROCESSOR_COUNT");
    // Measured with the variable unset, so the test holds on any machine. The last text below
    // exceeds even a 64-bit integer.
    const int hardware = GetProcessorCount();
    for (const char* text : {"", "0", "-2", "3x", "abc", "99999999999999999999"})
    {
        setenv("VELMO_PROCESSOR_COUNT", text, 1);
        EXPECT_EQ(GetProcessorCount(), hardware) << "value '" << text << "'";
    }
}
