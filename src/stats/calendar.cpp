#include "stats/calendar.hpp"

#include <fmt/format.h>
#include <ctime>

#include <charconv>
#include <vector>

namespace zarvo::stats {
namespace {

constexpr std::int64_t kLargestYear = 9999;

struct CivilDate {
  std::int64_t year;
  unsigned month;
  unsigned day;
};

// The inverse of day_number (H. Hinnant's civil-calendar algorithms).
CivilDate civil_date(DayNumber days) {
  days += 719468;
  const std::int64_t era = (days >= 0 ? days : days - 146096) / 146097;
  const auto doe = static_cast<unsigned>(days - era * 146097);
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  const unsigned day = doy - (153 * mp + 2) / 5 + 1;
  const unsigned month = mp < 10 ? mp + 3 : mp - 9;
  return {static_cast<std::int64_t>(yoe) + era * 400 + (month <= 2 ? 1 : 0), month, day};
}

std::optional<std::int64_t> key_part(std::string_view part, std::int64_t low, std::int64_t high) {
  if (part.starts_with('+')) part.remove_prefix(1);
  if (part.empty()) return std::nullopt;
  for (const char c : part) {
    if (c < '0' || c > '9') return std::nullopt;
  }
  while (part.size() > 1 && part.front() == '0') part.remove_prefix(1);
  if (part.size() > 18) return std::nullopt;
  std::int64_t value = 0;
  std::from_chars(part.data(), part.data() + part.size(), value);
  if (value < low || value > high) return std::nullopt;
  return value;
}

}  // namespace

LocalMoment local_moment(std::chrono::system_clock::time_point when) {
  const std::time_t seconds = std::chrono::system_clock::to_time_t(when);
  std::tm local{};
  ::localtime_r(&seconds, &local);
  const auto hour = static_cast<std::uint8_t>(local.tm_hour > 23 ? 23 : local.tm_hour);
  return {
      day_number(local.tm_year + 1900, static_cast<unsigned>(local.tm_mon + 1), static_cast<unsigned>(local.tm_mday)),
      hour};
}

DayNumber day_number(std::int64_t year, unsigned month, unsigned day) {
  year -= month <= 2 ? 1 : 0;
  const std::int64_t era = (year >= 0 ? year : year - 399) / 400;
  const auto yoe = static_cast<unsigned>(year - era * 400);
  const unsigned doy = (153 * (month > 2 ? month - 3 : month + 9) + 2) / 5 + day - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

std::string day_key(DayNumber day) {
  const CivilDate date = civil_date(day);
  return fmt::format("{:04}-{:02}-{:02}", date.year, date.month, date.day);
}

std::optional<DayNumber> parse_day_key(std::string_view key) {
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

unsigned iso_weekday(DayNumber day) {
  // Day 0 was a Thursday (4).
  const std::int64_t from_monday = ((day + 3) % 7 + 7) % 7;
  return static_cast<unsigned>(from_monday) + 1;
}

}  // namespace zarvo::stats
