#pragma once
// The dashboard's summary of the statistics: totals, pace, streaks, this
// week, the last seven days, hours, top words and top programs.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "stats/calendar.hpp"
#include "stats/stats_files.hpp"

namespace zarvo::stats {

inline constexpr std::uint32_t kDailyGoal = 500;

struct DayWords {
  std::string date;
  std::uint64_t words = 0;
  bool operator==(const DayWords&) const = default;
};
struct WordCount {
  std::string word;
  std::uint64_t count = 0;
  bool operator==(const WordCount&) const = default;
};
struct HourWords {
  std::uint8_t hour = 0;
  std::uint64_t words = 0;
  bool operator==(const HourWords&) const = default;
};
struct TargetCount {
  std::string name;
  std::uint64_t count = 0;
  bool operator==(const TargetCount&) const = default;
};

struct UsageSummary {
  std::uint64_t total_words = 0;
  std::uint64_t total_dictations = 0;
  std::uint64_t total_speech_ms = 0;
  std::optional<double> words_per_minute;
  std::uint32_t streak_days = 0;
  std::uint32_t best_streak_days = 0;
  std::uint64_t words_this_week = 0;
  std::uint32_t active_days = 0;
  std::optional<std::string> first_day;
  std::uint64_t words_today = 0;
  std::uint32_t daily_goal = kDailyGoal;
  std::vector<DayWords> week;
  std::vector<DayWords> last_days;
  std::vector<WordCount> top_words;
  std::vector<HourWords> hours;
  std::vector<TargetCount> top_targets;
  std::uint64_t targets_total = 0;

  bool operator==(const UsageSummary&) const = default;
};

// The three parts are read one after the other by the store; `today` is the
// local day number of the moment.
UsageSummary day_summary(const StatsFile& usage, DayNumber today);
void add_word_summary(UsageSummary& summary, const CountMap& words);
void add_target_summary(UsageSummary& summary, const CountMap& targets);

// Compact JSON, camelCase members in the record's order.
std::string serialize_usage_summary(const UsageSummary& summary);

}  // namespace zarvo::stats
