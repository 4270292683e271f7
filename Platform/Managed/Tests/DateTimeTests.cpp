#include "Platform/Managed/DateTime.h"

#include "Platform/Managed/Tests/ErrorCapture.h"

#include <gtest/gtest.h>

#include "Platform/Managed/ErrorReport.h"

#include <array>
#include <cstdlib>
#include <ctime>
#include <string>

using managed::DateTime;
using managed::DateTimeKind;

namespace {

TEST(DateTime, CalendarDatesGiveTheirTicks)
{
    struct Case
    {
        int year, month, day, hour, minute, second;
        int64_t ticks;
    };
    for (const Case& c : {Case{1, 1, 1, 0, 0, 0, 0}, Case{1970, 1, 1, 0, 0, 0, DateTime::kUnixEpochTicks},
                          Case{2001, 1, 1, 0, 0, 0, 631'139'040'000'000'000},
                          Case{2000, 3, 1, 0, 0, 0, 630'874'656'000'000'000},  // after a leap day of a 400-year
                          Case{1900, 3, 1, 0, 0, 0, 599'317'056'000'000'000},  // a century without one
                          Case{9999, 12, 31, 23, 59, 59, 3'155'378'975'990'000'000}})
    {
        SCOPED_TRACE(c.year);
        EXPECT_EQ(DateTime(c.year, c.month, c.day, c.hour, c.minute, c.second).get_Ticks(), c.ticks);
    }
}

TEST(DateTime, InvalidDatesAreReportedAndGiveTickZero)
{
    for (const auto& date : {std::array<int, 6>{2001, 2, 29, 0, 0, 0}, std::array<int, 6>{2001, 13, 1, 0, 0, 0},
                             std::array<int, 6>{0, 1, 1, 0, 0, 0}, std::array<int, 6>{2001, 1, 1, 24, 0, 0}})
    {
        managed::SetErrorHandler(&managedtest::CaptureError);
        managedtest::g_Errors.clear();
        EXPECT_EQ(DateTime(date[0], date[1], date[2], date[3], date[4], date[5]).get_Ticks(), 0);
        managed::SetErrorHandler(nullptr);
        ASSERT_EQ(managedtest::g_Errors.size(), 1u);
        EXPECT_NE(managedtest::g_Errors[0].find("is not a valid date and time"), std::string::npos);
    }
    EXPECT_EQ(DateTime(2000, 2, 29, 0, 0, 0).get_Ticks() + 864'000'000'000, DateTime(2000, 3, 1, 0, 0, 0).get_Ticks());
}

TEST(DateTime, NowIsTheSystemClockInEitherKind)
{
    const int64_t before = DateTime::kUnixEpochTicks + int64_t(std::time(nullptr)) * DateTime::kTicksPerSecond;
    const DateTime utc = DateTime::get_UtcNow();
    EXPECT_EQ(utc.get_Kind(), DateTimeKind::Utc);
    EXPECT_GE(utc.get_Ticks(), before);
    EXPECT_EQ(DateTime::get_Now().get_Kind(), DateTimeKind::Local);
}

TEST(DateTime, ConversionsFollowTheSystemTimeZone)
{
    const char* zone = std::getenv("TZ");
    const std::string saved = zone ? zone : "";
    setenv("TZ", "VLM+3", 1);  // three hours west of universal time
    tzset();
    const DateTime utc(2001, 6, 1, 12, 0, 0, DateTimeKind::Utc);
    const DateTime local = utc.ToLocalTime();
    EXPECT_EQ(local.get_Kind(), DateTimeKind::Local);
    EXPECT_EQ(local.get_Ticks(), DateTime(2001, 6, 1, 9, 0, 0).get_Ticks());
    EXPECT_EQ(local.ToUniversalTime().get_Ticks(), utc.get_Ticks());
    EXPECT_EQ(utc.ToUniversalTime().get_Ticks(), utc.get_Ticks());
    EXPECT_EQ(DateTime(2001, 6, 1, 9, 0, 0).ToUniversalTime().get_Ticks(), utc.get_Ticks());  // unspecified is local
    if (zone)
        setenv("TZ", saved.c_str(), 1);
    else
        unsetenv("TZ");
    tzset();
}

} // namespace
