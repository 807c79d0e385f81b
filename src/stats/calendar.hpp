#pragma once
// Calendar days as the statistics count them: local dates, their key text
// ("2025-03-07") and day numbers (days since 1970-01-01, a Thursday).

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace zarvo::stats {

using DayNumber = std::int64_t;

// The local date of a moment and its hour of the day.
struct LocalMoment {
  DayNumber day = 0;
  std::uint8_t hour = 0;
};

LocalMoment local_moment(std::chrono::system_clock::time_point when);

// Proleptic Gregorian calendar; the day may run past the month's end.
DayNumber day_number(std::int64_t year, unsigned month, unsigned day);
// Four-digit year, two-digit month and day, joined by "-".
std::string day_key(DayNumber day);
// "Y-M-D", each part an optional "+" and decimal digits; the year 0..9999
// (a hand-edited key with a larger year is refused rather than overflowing),
// the month 1..12, the day 1..31.
std::optional<DayNumber> parse_day_key(std::string_view key);
// 1 Monday .. 7 Sunday.
unsigned iso_weekday(DayNumber day);

}  // namespace zarvo::stats
