#pragma once

// The class library's date-time subset: ticks (100 ns since 1 January 0001 00:00:00), the kind (universal or
// local time), the current time in either, and the conversions between them through the system's time zone; the
// day of the week, the span between two dates (TimeSpan) and a clock that tests can set.

#include "Platform/Managed/Class.h"
#include "Platform/Managed/MemberLists.h"

#include <cstdint>

namespace managed {

enum class DateTimeKind : int32_t
{
    Unspecified = 0,
    Utc = 1,
    Local = 2,
};

enum class DayOfWeek : int32_t
{
    Sunday = 0,
    Monday = 1,
    Tuesday = 2,
    Wednesday = 3,
    Thursday = 4,
    Friday = 5,
    Saturday = 6,
};

// A length of time in ticks; negative when it runs backwards.
struct TimeSpan
{
    VELMO_MEMBERS(TimeSpan)
    VELMO_GETTERS(Ticks, TotalDays, TotalHours)
    VELMO_METHODS(FromDays, op_Subtraction)
    static constexpr int64_t kTicksPerHour = 3600 * int64_t(10'000'000);
    static constexpr int64_t kTicksPerDay = 24 * kTicksPerHour;

    int64_t ticks = 0;

    TimeSpan() = default;
    explicit TimeSpan(int64_t ticks) : ticks(ticks) {}
    // Whole days; a count beyond the span's range (about 10.7 million days either way) gives its end.
    static TimeSpan FromDays(int32_t days);
    // Wraps around at the ends of the tick range rather than overflowing.
    static TimeSpan op_Subtraction(const TimeSpan& a, const TimeSpan& b);

    int64_t get_Ticks() const { return ticks; }
    double get_TotalDays() const { return static_cast<double>(ticks) / static_cast<double>(kTicksPerDay); }
    double get_TotalHours() const { return static_cast<double>(ticks) / static_cast<double>(kTicksPerHour); }
};

struct DateTime
{
    VELMO_MEMBERS(DateTime)
    VELMO_GETTERS(Ticks, Kind, Now, UtcNow, DayOfWeek)
    VELMO_METHODS(ToUniversalTime, ToLocalTime, op_Subtraction)
    static constexpr int64_t kTicksPerSecond = 10'000'000;
    // The ticks of 31 December 9999 23:59:59.9999999, the last representable instant.
    static constexpr int64_t kMaxTicks = 3'155'378'975'999'999'999;
    // The ticks of 1 January 1970 00:00:00.
    static constexpr int64_t kUnixEpochTicks = 621'355'968'000'000'000;

    int64_t ticks = 0;
    DateTimeKind kind = DateTimeKind::Unspecified;
    // The padding after the kind as a member, so every copy carries zeros there and equal values have equal bytes.
    int32_t reserved = 0;

    DateTime() = default;
    DateTime(int64_t ticks, DateTimeKind kind) : ticks(ticks), kind(kind) {}
    // A calendar date and time of day (proleptic Gregorian); out-of-range fields give tick 0 with an error.
    DateTime(int year, int month, int day, int hour, int minute, int second,
             DateTimeKind kind = DateTimeKind::Unspecified);

    // The system clock, or the test clock while one is set.
    static DateTime get_UtcNow();
    static DateTime get_Now();
    // From now on get_UtcNow answers these universal ticks (and get_Now their local time), until cleared. Not
    // visible to scripts.
    static void SetClockForTests(int64_t utcTicks);
    static void ClearClockForTests();

    int64_t get_Ticks() const { return ticks; }
    DateTimeKind get_Kind() const { return kind; }
    // Of the date's own calendar day (its kind is not converted); 1 January 0001 was a Monday.
    DayOfWeek get_DayOfWeek() const;
    // The span from b to a, whatever their kinds (as the class library does); wraps around rather than overflowing.
    static TimeSpan op_Subtraction(const DateTime& a, const DateTime& b);
    // Universal time: a local (or unspecified) value is converted through the system's time zone.
    DateTime ToUniversalTime() const;
    // Local time: a universal (or unspecified) value is converted through the system's time zone.
    DateTime ToLocalTime() const;
};

inline TimeSpan operator-(const DateTime& a, const DateTime& b)
{
    return DateTime::op_Subtraction(a, b);
}
inline TimeSpan operator-(const TimeSpan& a, const TimeSpan& b)
{
    return TimeSpan::op_Subtraction(a, b);
}

// "System.DateTime", "System.DateTimeKind", "System.DayOfWeek" and "System.TimeSpan" in the core library, declared
// on first use of their classes.
namespace detail {
Class* DeclareDateTimeClass();
Class* DeclareDateTimeKindClass();
Class* DeclareDayOfWeekClass();
Class* DeclareTimeSpanClass();
template <>
struct ClassSlot<DayOfWeek>
{
    static inline Class* value = DeclareDayOfWeekClass();
};
template <>
struct ClassSlot<TimeSpan>
{
    static inline Class* value = DeclareTimeSpanClass();
};
template <>
struct ClassSlot<DateTimeKind>
{
    static inline Class* value = DeclareDateTimeKindClass();
};
template <>
struct ClassSlot<DateTime>
{
    static inline Class* value = DeclareDateTimeClass();
};
} // namespace detail

} // namespace managed
