/*
 * Computes dates, spans and time zone conversions on plain 64-bit tick counts. A calendar date
 * becomes a day number and then ticks; the current time comes from the system clock or the test
 * clock, always as universal time first, and local time is derived from it. Conversions turn ticks
 * into Unix seconds, ask the C library for the zone's offset there and shift the ticks by it. The
 * declaring functions at the end register the types with the managed class system.
 */
#include "Platform/Managed/DateTime.h"

#include "Platform/Managed/ClassBuilder.h"
#include "Platform/Managed/Collections.h"
#include "Platform/Managed/ErrorReport.h"

#include <chrono>
#include <cstdint>
#include <ctime>

namespace managed {

namespace {
constexpr int64_t kTicksPerDay = 86'400 * DateTime::kTicksPerSecond;

// Days from 1 January 0001 to the date (proleptic Gregorian).
int64_t DaysFromCivil(int64_t year, int month, int day)
{
    static const int kDaysBeforeMonth[] = {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334};
    const int64_t y = year - 1;
    // Whole years before this one, with their leap days, then the days within the year. For 1
    // January 1970, y is 1969: 718685 + 492 - 19 + 4 = 719162 days, which times kTicksPerDay is
    // kUnixEpochTicks. The month must already be 1 to 12, as it indexes the table.
    int64_t days = y * 365 + y / 4 - y / 100 + y / 400 + kDaysBeforeMonth[month - 1] + (day - 1);
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    // The table is for common years, so 29 February is added only from March on.
    if (leap && month > 2)
        ++days;
    return days;
}

bool IsValidDate(int year, int month, int day)
{
    static const int kDaysInMonth[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // The month is checked before it indexes the table below.
    if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1)
        return false;
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    return day <= kDaysInMonth[month - 1] + (leap && month == 2 ? 1 : 0);
}

// The system time zone's offset from universal time at the given universal second since 1970.
int64_t LocalOffsetSeconds(std::time_t utcSeconds)
{
    std::tm local{};
    localtime_r(&utcSeconds, &local);
    // Seconds east of universal time, daylight saving included where it applies at that instant.
    return local.tm_gmtoff;
}

// The test clock: set, and its universal ticks.
bool s_TestClockSet = false;
// The flag is separate from the ticks, so that any tick count, 0 included, can be set as the time.
int64_t s_TestClockTicks = 0;

// a - b modulo 2^64: the tick range's ends wrap instead of overflowing.
int64_t WrappingDifference(int64_t a, int64_t b)
{
    return static_cast<int64_t>(static_cast<uint64_t>(a) - static_cast<uint64_t>(b));
}

int64_t UnixSeconds(int64_t ticks)
{
    const int64_t t = ticks - DateTime::kUnixEpochTicks;
    // Rounds down before 1970 too: one tick before the epoch gives -1, where plain division would
    // give 0.
    return t >= 0 ? t / DateTime::kTicksPerSecond : -((-t + DateTime::kTicksPerSecond - 1) / DateTime::kTicksPerSecond);
}
} // namespace

DateTime::DateTime(int year, int month, int day, int hour, int minute, int second, DateTimeKind kind)
    : kind(kind)
{
    if (!IsValidDate(year, month, day) || hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0 ||
        second > 59)
    {
        ReportError("DateTime: %04d-%02d-%02d %02d:%02d:%02d is not a valid date and time", year, month, day, hour,
                    minute, second);
        // The ticks stay 0, but the kind passed in is kept.
        return;
    }
    ticks = DaysFromCivil(year, month, day) * kTicksPerDay +
            (int64_t(hour) * 3600 + int64_t(minute) * 60 + second) * kTicksPerSecond;
}

DateTime DateTime::get_UtcNow()
{
    if (s_TestClockSet)
        return DateTime(s_TestClockTicks, DateTimeKind::Utc);
    const auto now = std::chrono::system_clock::now().time_since_epoch();
    const int64_t hundredNs = std::chrono::duration_cast<std::chrono::nanoseconds>(now).count() / 100;
    return DateTime(kUnixEpochTicks + hundredNs, DateTimeKind::Utc);
}

DateTime DateTime::get_Now()
{
    return get_UtcNow().ToLocalTime();
}

void DateTime::SetClockForTests(int64_t utcTicks)
{
    s_TestClockSet = true;
    s_TestClockTicks = utcTicks;
}

void DateTime::ClearClockForTests()
{
    s_TestClockSet = false;
    s_TestClockTicks = 0;
}

DayOfWeek DateTime::get_DayOfWeek() const
{
    // Floor division, so a (corrupt) negative tick count still gives a day of the week.
    int64_t days = ticks / kTicksPerDay;
    if (ticks % kTicksPerDay < 0)
        --days;
    // Day 0 is a Monday, hence the + 1. 1 January 1970 is day 719162, and 719163 % 7 is 4, a
    // Thursday.
    int64_t day = (days + 1) % 7;
    // The remainder takes the sign of the dividend: day -2 gives -1 here, which becomes 6, a
    // Saturday.
    if (day < 0)
        day += 7;
    return static_cast<DayOfWeek>(day);
}

TimeSpan DateTime::op_Subtraction(const DateTime& a, const DateTime& b)
{
    return TimeSpan(WrappingDifference(a.ticks, b.ticks));
}

TimeSpan TimeSpan::FromDays(int32_t days)
{
    // 10,675,199 days; an int32_t can hold far more, so the count is clamped before the
    // multiplication can overflow.
    constexpr int64_t kMaxDays = INT64_MAX / kTicksPerDay;
    const int64_t clamped = days > kMaxDays ? kMaxDays : (days < -kMaxDays ? -kMaxDays : int64_t(days));
    return TimeSpan(clamped * kTicksPerDay);
}

TimeSpan TimeSpan::op_Subtraction(const TimeSpan& a, const TimeSpan& b)
{
    return TimeSpan(WrappingDifference(a.ticks, b.ticks));
}

DateTime DateTime::ToUniversalTime() const
{
    if (kind == DateTimeKind::Utc)
        return *this;
    // The offset at the local time read as universal, then once more at the corrected instant (a change of
    // offset between the two is taken from the second).
    const int64_t guess = UnixSeconds(ticks);
    int64_t offset = LocalOffsetSeconds(static_cast<std::time_t>(guess));
    // Example: a zone goes from +1 to +2 hours at 01:00 universal. Local 01:30 that day, read as
    // universal, gives +2; the corrected instant, 23:30 the day before, gives +1, so the result is
    // 00:30.
    offset = LocalOffsetSeconds(static_cast<std::time_t>(guess - offset));
    return DateTime(ticks - offset * kTicksPerSecond, DateTimeKind::Utc);
}

DateTime DateTime::ToLocalTime() const
{
    if (kind == DateTimeKind::Local)
        return *this;
    // One lookup is enough here, since the ticks are taken as universal already. An unspecified
    // kind counts as universal here but as local in ToUniversalTime.
    const int64_t offset = LocalOffsetSeconds(static_cast<std::time_t>(UnixSeconds(ticks)));
    return DateTime(ticks + offset * kTicksPerSecond, DateTimeKind::Local);
}

namespace detail {

Class* DeclareDateTimeKindClass()
{
    // A filled slot is answered as it is, so calling this again does not declare the class twice.
    if (ClassSlot<DateTimeKind>::value)
        return ClassSlot<DateTimeKind>::value;
    return ClassBuilder<DateTimeKind>(GetCollectionsImage(), "System", "DateTimeKind")
        .EnumValue("Unspecified", DateTimeKind::Unspecified)
        .EnumValue("Utc", DateTimeKind::Utc)
        .EnumValue("Local", DateTimeKind::Local)
        .GetClass();
}

Class* DeclareDayOfWeekClass()
{
    if (ClassSlot<DayOfWeek>::value)
        return ClassSlot<DayOfWeek>::value;
    return ClassBuilder<DayOfWeek>(GetCollectionsImage(), "System", "DayOfWeek")
        .EnumValue("Sunday", DayOfWeek::Sunday)
        .EnumValue("Monday", DayOfWeek::Monday)
        .EnumValue("Tuesday", DayOfWeek::Tuesday)
        .EnumValue("Wednesday", DayOfWeek::Wednesday)
        .EnumValue("Thursday", DayOfWeek::Thursday)
        .EnumValue("Friday", DayOfWeek::Friday)
        .EnumValue("Saturday", DayOfWeek::Saturday)
        .GetClass();
}

Class* DeclareTimeSpanClass()
{
    if (ClassSlot<TimeSpan>::value)
        return ClassSlot<TimeSpan>::value;
    return ClassBuilder<TimeSpan>(GetCollectionsImage(), "System", "TimeSpan").Members().GetClass();
}

Class* DeclareDateTimeClass()
{
    if (ClassSlot<DateTime>::value)
        return ClassSlot<DateTime>::value;
    // DateTime's members use these three types (its kind, its day of the week and the result of a
    // subtraction), so they are declared ahead of it.
    DeclareDateTimeKindClass();
    DeclareDayOfWeekClass();
    DeclareTimeSpanClass();
    return ClassBuilder<DateTime>(GetCollectionsImage(), "System", "DateTime").Members()
        .GetClass();
}

} // namespace detail

} // namespace managed
