#include <gtest/gtest.h>
#include <cmath>
#include "Runtime/Core/Misc/DownloadTimeEstimate.h"
#include "Runtime/Core/Misc/TimeSinceStartup.h"

namespace
{
double s_Now = 0.0;
double FakeClock() { return s_Now; }

class DownloadTimeTest : public ::testing::Test
{
protected:
    void SetUp() override { SetTimeSinceStartupOverride(FakeClock); }
    void TearDown() override { SetTimeSinceStartupOverride(nullptr); }
};

TEST_F(DownloadTimeTest, EstimatesAtTheAverageRate)
{
    struct Case
    {
        double now, start;
        SInt64 received, total;
        double expected;
    };
    const Case cases[] = {
        {12.0, 10.0, 1000, 5000, 8.0},   // 500 B/s, 4000 left
        {10.05, 10.0, 100, 300, 0.2},    // 0.05 s counts as 0.1 s: 1000 B/s
        {9.0, 10.0, 100, 300, 0.2},      // a start in the future counts as 0.1 s too
        {14.0, 10.0, 800, 500, 0.0},     // more than the total received
    };
    for (const Case& c : cases)
    {
        s_Now = c.now;
        EXPECT_DOUBLE_EQ(EstimateDownloadTimeLeft(c.received, c.total, c.start), c.expected) << c.now;
    }
}

TEST_F(DownloadTimeTest, NothingReceivedIsNotFinite)
{
    s_Now = 3.0;
    EXPECT_FALSE(std::isfinite(EstimateDownloadTimeLeft(0, 100, 1.0)));
}
} // namespace
