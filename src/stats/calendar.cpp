/*
 * Converts between moments, day numbers and key text. Key parts are checked one by one, then
 * day_number lets a day past the month's end roll over. So the key 2025-02-30 is accepted, stands
 * for 2 March and is written back as 2025-03-02.
 */
#include "stats/calendar.hpp"

#include <fmt/format.h>
#include <ctime>

#include <charconv>
#include <chrono>
#include <vector>

namespace zarvo::stats {
namespace {

constexpr std::int64_t kLargestYear = 9999;

// Drops one plus sign, insists on digits and strips leading zeros, so that the length check counts
// only digits that matter: "+007" gives 7.
std::optional<std::int64_t> key_part(std::string_view part, std::int64_t low, std::int64_t high) {
  if (part.starts_with('+')) part.remove_prefix(1);
  if (part.empty()) return std::nullopt;
  for (const char c : part) {
    if (c < '0' || c > '9') return std::nullopt;
  }
  while (part.size() > 1 && part.front() == '0') part.remove_prefix(1);
  // Eighteen digits always fit into 64 signed bits, so the conversion below cannot overflow.
  if (part.size() > 18) return std::nullopt;
  std::int64_t value = 0;
  std::from_chars(part.data(), part.data() + part.size(), value);
  if (value < low || value > high) return std::nullopt;
  return value;
}

}  // namespace

LocalMoment local_moment(std::chrono::system_clock::time_point when) {
  // g++ 12's library has no time-zone database yet, so the local date comes
  // from the C library.
  const std::time_t seconds = std::chrono::system_clock::to_time_t(when);
  std::tm local{};
  ::localtime_r(&seconds, &local);
  // Caps the hour at 23 before it is narrowed to eight bits.
  const auto hour = static_cast<std::uint8_t>(local.tm_hour > 23 ? 23 : local.tm_hour);
  // The C library counts years from 1900 and months from 0: March 2025 arrives as 125 and 2.
  return {
      day_number(local.tm_year + 1900, static_cast<unsigned>(local.tm_mon + 1), static_cast<unsigned>(local.tm_mday)),
      hour};
}

DayNumber day_number(std::int64_t year, unsigned month, unsigned day) {
  // A year_month_day past its month's end still counts on from the month's
  // first day, which is how a day past the end is meant.
  const auto first = std::chrono::year(static_cast<int>(year)) / std::chrono::month(month) / 1;
  // The day is made signed before 1 is taken off, so day 0 means the day before the first instead
  // of a huge number.
  const std::chrono::sys_days date =
      std::chrono::sys_days(first) + std::chrono::days(static_cast<std::int64_t>(day) - 1);
  return date.time_since_epoch().count();
}

std::string day_key(DayNumber day) {
  const std::chrono::year_month_day date{std::chrono::sys_days(std::chrono::days(day))};
  return fmt::format("{:04}-{:02}-{:02}", static_cast<int>(date.year()), static_cast<unsigned>(date.month()),
                     static_cast<unsigned>(date.day()));
}

std::optional<DayNumber> parse_day_key(std::string_view key) {
  // Splits at each dash and keeps empty parts, so a leading dash makes a fourth part and the key
  // is refused.
  std::vector<std::string_view> parts;
  std::size_t start = 0;
  while (true) {
    const auto dash = key.find('-', start);
    parts.push_back(key.substr(start, dash == std::string_view::npos ? std::string_view::npos : dash - start));
    if (dash == std::string_view::npos) break;
    start = dash + 1;
  }
  if (parts.size() != 3) return std::nullopt;
  const auto year = key_part(parts[0], 0, kLargestYear);
  const auto month = key_part(parts[1], 1, 12);
  const auto day = key_part(parts[2], 1, 31);
  if (!year || !month || !day) return std::nullopt;
  return day_number(*year, static_cast<unsigned>(*month), static_cast<unsigned>(*day));
}

// Day 0, a Thursday, gives 4.
unsigned iso_weekday(DayNumber day) {
  return std::chrono::weekday(std::chrono::sys_days(std::chrono::days(day))).iso_encoding();
}

}  // namespace zarvo::stats
