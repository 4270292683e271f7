/*
 * Checks calendar arithmetic, clock reading, time zone conversion and span arithmetic on tick
 * counts, where one day is 864,000,000,000 ticks and tick 0 is the start of 1 January 0001.
 * Expected values are mostly literal ticks or sums of them, so a mistake in the conversion code
 * can't cancel itself out. Some tests change state shared by the whole process: the error handler,
 * the TZ variable and the test clock. Each of these puts the normal state back before it ends,
 * because later tests read the same state.
 */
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
using managed::DayOfWeek;
using managed::TimeSpan;

namespace {

// The literals can be checked by hand as days times ticks per day: 1 January 2001 is 730,485 days
// after the start, and 730,485 * 864,000,000,000 gives 631,139,040,000,000,000. The two 1 March
// rows sit just past the end of February, where a wrong century rule shifts the result by a whole
// day.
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
    // One row for each kind of bad part: 29 February in a common year, month 13, year 0 and hour
    // 24.
    for (const auto& date : {std::array<int, 6>{2001, 2, 29, 0, 0, 0}, std::array<int, 6>{2001, 13, 1, 0, 0, 0},
                             std::array<int, 6>{0, 1, 1, 0, 0, 0}, std::array<int, 6>{2001, 1, 1, 24, 0, 0}})
    {
        managed::SetErrorHandler(&managedtest::CaptureError);
        // Emptied for each date, so the count of one below belongs to this date alone.
        managedtest::g_Errors.clear();
        EXPECT_EQ(DateTime(date[0], date[1], date[2], date[3], date[4], date[5]).get_Ticks(), 0);
        // Restored before the ASSERT, which leaves the test at once on failure and would otherwise
        // leave the capturing handler installed.
        managed::SetErrorHandler(nullptr);
        ASSERT_EQ(managedtest::g_Errors.size(), 1u);
        EXPECT_NE(managedtest::g_Errors[0].find("is not a valid date and time"), std::string::npos);
    }
    // 29 February is accepted in 2000, a leap year, and lies exactly one day of ticks before 1
    // March.
    EXPECT_EQ(DateTime(2000, 2, 29, 0, 0, 0).get_Ticks() + 864'000'000'000, DateTime(2000, 3, 1, 0, 0, 0).get_Ticks());
}

TEST(DateTime, NowIsTheSystemClockInEitherKind)
{
    // Whole seconds read before the clock under test, so the value can lag behind it by up to a
    // second. That is why the check is "not earlier" rather than "equal".
    const int64_t before = DateTime::kUnixEpochTicks + int64_t(std::time(nullptr)) * DateTime::kTicksPerSecond;
    const DateTime utc = DateTime::get_UtcNow();
    EXPECT_EQ(utc.get_Kind(), DateTimeKind::Utc);
    EXPECT_GE(utc.get_Ticks(), before);
    EXPECT_EQ(DateTime::get_Now().get_Kind(), DateTimeKind::Local);
}

TEST(DateTime, ConversionsFollowTheSystemTimeZone)
{
    const char* zone = std::getenv("TZ");
    // Copied because setenv may invalidate the text getenv points to. Afterwards the pointer
    // serves only to tell whether the variable existed.
    const std::string saved = zone ? zone : "";
    // POSIX zone strings count hours west as positive, so 12:00 universal time becomes 9:00 local.
    // No daylight saving rule is given, so the offset is the same all year.
    setenv("TZ", "VLM+3", 1);  // three hours west of universal time
    tzset();
    // The checks from here on are EXPECT rather than ASSERT, so a failure still reaches the code
    // that restores the zone.
    const DateTime utc(2001, 6, 1, 12, 0, 0, DateTimeKind::Utc);
    const DateTime local = utc.ToLocalTime();
    EXPECT_EQ(local.get_Kind(), DateTimeKind::Local);
    EXPECT_EQ(local.get_Ticks(), DateTime(2001, 6, 1, 9, 0, 0).get_Ticks());
    EXPECT_EQ(local.ToUniversalTime().get_Ticks(), utc.get_Ticks());
    // A time that is already universal comes back with the same ticks, not shifted a second time.
    EXPECT_EQ(utc.ToUniversalTime().get_Ticks(), utc.get_Ticks());
    EXPECT_EQ(DateTime(2001, 6, 1, 9, 0, 0).ToUniversalTime().get_Ticks(), utc.get_Ticks());  // unspecified is local
    if (zone)
        setenv("TZ", saved.c_str(), 1);
    else
        unsetenv("TZ");
    // The C library keeps its own copy of the zone, so changing the variable back isn't enough
    // without this call.
    tzset();
}

// Tick 0 is a Monday and the days follow in cycles of seven. 1 January 1970 is day 719,162, which
// leaves 3 when divided by 7, and Monday plus 3 is Thursday.
TEST(DateTime, DaysOfTheWeekRunFromSundayAndWrapAcrossYears)
{
    struct Case
    {
        int year, month, day;
        DayOfWeek expected;
    };
    for (const Case& c : {Case{1, 1, 1, DayOfWeek::Monday}, Case{1970, 1, 1, DayOfWeek::Thursday},
                          Case{2000, 2, 29, DayOfWeek::Tuesday}, Case{2001, 1, 7, DayOfWeek::Sunday},
                          Case{2001, 1, 13, DayOfWeek::Saturday}, Case{2024, 5, 15, DayOfWeek::Wednesday},
                          Case{9999, 12, 31, DayOfWeek::Friday}})
    {
        SCOPED_TRACE(c.year);
        EXPECT_EQ(DateTime(c.year, c.month, c.day, 0, 0, 0).get_DayOfWeek(), c.expected);
        // The last second of a day must name the same day as its first, so the time of day can't
        // round the result up.
        EXPECT_EQ(DateTime(c.year, c.month, c.day, 23, 59, 59).get_DayOfWeek(), c.expected);
    }
    // A corrupt negative tick count still names a day: the day before 1 January 0001 was a Sunday.
    EXPECT_EQ(DateTime(-1, DateTimeKind::Utc).get_DayOfWeek(), DayOfWeek::Sunday);
}

TEST(DateTime, SubtractionGivesTheSpanInDaysAndHours)
{
    const DateTime later(2024, 5, 15, 12, 0, 0, DateTimeKind::Utc);
    const DateTime earlier(2024, 5, 4, 0, 0, 0, DateTimeKind::Utc);
    const TimeSpan span = later - earlier;
    // From 4 May 0:00 to 15 May 12:00 is 11 days and 12 hours, hence 11.5 days or 276 hours below.
    EXPECT_EQ(span.get_Ticks(), 11 * TimeSpan::kTicksPerDay + 12 * TimeSpan::kTicksPerHour);
    EXPECT_DOUBLE_EQ(span.get_TotalDays(), 11.5);
    EXPECT_DOUBLE_EQ(span.get_TotalHours(), 276.0);
    EXPECT_DOUBLE_EQ((earlier - later).get_TotalDays(), -11.5);
    EXPECT_DOUBLE_EQ((span - TimeSpan::FromDays(3)).get_TotalDays(), 8.5);
    EXPECT_EQ(TimeSpan::op_Subtraction(span, span).get_Ticks(), 0);
    // The ends of the ranges wrap or saturate instead of overflowing.
    EXPECT_EQ((DateTime(INT64_MIN, DateTimeKind::Utc) - DateTime(1, DateTimeKind::Utc)).get_Ticks(), INT64_MAX);
    // INT32_MAX days is far more than 64-bit ticks can hold, so the span stops at the largest
    // whole number of days that fits, 10,675,199, and not at INT64_MAX itself.
    EXPECT_EQ(TimeSpan::FromDays(INT32_MAX).get_Ticks(), (INT64_MAX / TimeSpan::kTicksPerDay) * TimeSpan::kTicksPerDay);
    // The lower limit mirrors the upper one, so it is also a whole number of days.
    EXPECT_EQ(TimeSpan::FromDays(INT32_MIN).get_Ticks(), -TimeSpan::FromDays(INT32_MAX).get_Ticks());
    // The highest tick is the last one within the final second of 9999, hence one second less one
    // tick after 23:59:59.
    EXPECT_EQ(DateTime(9999, 12, 31, 23, 59, 59).get_Ticks() + DateTime::kTicksPerSecond - 1, DateTime::kMaxTicks);
}

TEST(DateTime, ATestClockStandsForTheSystemClockUntilCleared)
{
    const DateTime set(2024, 5, 15, 8, 30, 0, DateTimeKind::Utc);
    // Pins the clock for the whole process, so every reader of the time sees this value until it
    // is cleared.
    DateTime::SetClockForTests(set.get_Ticks());
    const DateTime utc = DateTime::get_UtcNow();
    EXPECT_EQ(utc.get_Ticks(), set.get_Ticks());
    EXPECT_EQ(utc.get_Kind(), DateTimeKind::Utc);
    // The local time is derived from the same pinned ticks, so the check holds in whatever zone
    // the machine uses.
    EXPECT_EQ(DateTime::get_Now().get_Ticks(), set.ToLocalTime().get_Ticks());
    EXPECT_EQ(DateTime::get_UtcNow().get_Ticks(), set.get_Ticks());  // it stands still
    DateTime::ClearClockForTests();
    // The bound is a day after the pinned time, so this can't pass while the test clock is still
    // in force. It relies on the machine's clock being set later than that.
    EXPECT_GT(DateTime::get_UtcNow().get_Ticks(), DateTime(2024, 5, 16, 0, 0, 0).get_Ticks());
}

TEST(DateTime, TheNewTypesAreCoreLibraryClasses)
{
    // Looks the types up through their class metadata, where the enumeration has a class of its
    // own just as the structures do.
    EXPECT_EQ(managed::ClassOf<TimeSpan>()->GetName(), "TimeSpan");
    EXPECT_EQ(managed::ClassOf<DayOfWeek>()->GetName(), "DayOfWeek");
    EXPECT_NE(managed::ClassOf<DateTime>()->FindProperty("DayOfWeek"), nullptr);
    EXPECT_NE(managed::ClassOf<TimeSpan>()->FindProperty("TotalHours"), nullptr);
}

} // namespace
