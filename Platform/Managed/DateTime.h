#pragma once

// The class library's date-time subset: ticks (100 ns since 1 January 0001 00:00:00), the kind (universal or
// local time), the current time in either, and the conversions between them through the system's time zone.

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

struct DateTime
{
    VELMO_MEMBERS(DateTime)
    VELMO_GETTERS(Ticks, Kind, Now, UtcNow)
    VELMO_METHODS(ToUniversalTime, ToLocalTime)
    static constexpr int64_t kTicksPerSecond = 10'000'000;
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

    static DateTime get_UtcNow();
    static DateTime get_Now();

    int64_t get_Ticks() const { return ticks; }
    DateTimeKind get_Kind() const { return kind; }
    // Universal time: a local (or unspecified) value is converted through the system's time zone.
    DateTime ToUniversalTime() const;
    // Local time: a universal (or unspecified) value is converted through the system's time zone.
    DateTime ToLocalTime() const;
};

// "System.DateTime" and "System.DateTimeKind" in the core library, declared on first use of their classes.
namespace detail {
Class* DeclareDateTimeClass();
Class* DeclareDateTimeKindClass();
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
