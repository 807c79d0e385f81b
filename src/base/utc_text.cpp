/*
 * Splits a UTC time point into calendar and clock fields and formats them as plain numbers, so no
 * time zone enters.
 */
#include "base/utc_text.hpp"

#include <fmt/format.h>

namespace zarvo {

std::string utc_date_text(std::chrono::sys_days day) {
  const std::chrono::year_month_day date(day);
  return fmt::format("{:04}-{:02}-{:02}", static_cast<int>(date.year()), static_cast<unsigned>(date.month()),
                     static_cast<unsigned>(date.day()));
}

std::string utc_date_time_text(std::chrono::sys_seconds when) {
  // floor rounds towards the past, so the rest stays non-negative before 1970 too: -1 s becomes
  // 1969-12-31T23:59:59.
  const auto day = std::chrono::floor<std::chrono::days>(when);
  const std::chrono::hh_mm_ss time(when - day);
  return fmt::format("{}T{:02}:{:02}:{:02}", utc_date_text(day), time.hours().count(), time.minutes().count(),
                     time.seconds().count());
}

}  // namespace zarvo
