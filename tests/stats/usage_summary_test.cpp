/*
 * Pins down how the stored per-day, per-hour, per-word and per-program counts become a usage
 * summary. Day keys are parsed and formatted first, because streaks, weeks and active days rest on
 * them. The later tests build a small store by hand, pass it with a fixed "today" to the summary
 * functions and compare single fields. The day summary returns a new value, while words and
 * targets are added to an existing one, so those two can also be tested on an empty summary.
 */
#include "stats/usage_summary.hpp"

#include <gtest/gtest.h>

namespace zarvo::stats {
namespace {

DayNumber day(std::int64_t y, unsigned m, unsigned d) { return day_number(y, m, d); }

// A key listed twice keeps its last entry, since each pair is assigned into the map.
StatsFile with_days(std::initializer_list<std::pair<std::string, DayEntry>> days) {
  StatsFile file;
  for (const auto& [key, entry] : days) file.days[key] = entry;
  return file;
}

// Day 0 is a Thursday, hence ISO weekday 4. Parsing is looser than formatting: missing zero
// padding and plus signs pass, and a day up to 31 runs over into the next month, so 31 February
// 2025 is 28 days plus 3, or 3 March. Month 13, day 32 and years past 9999 give no day.
TEST(DayKeys, ParseAndFormat) {
  EXPECT_EQ(day_key(0), "1970-01-01");
  EXPECT_EQ(iso_weekday(0), 4u);
  EXPECT_EQ(day_key(day(2025, 3, 7)), "2025-03-07");
  const struct {
    std::string_view key;
    std::optional<DayNumber> day;
  } cases[] = {
      {"2025-03-07", day(2025, 3, 7)},
      {"2025-1-5", day(2025, 1, 5)},
      {"+2025-+01-+05", day(2025, 1, 5)},
      {"2025-02-31", day(2025, 3, 3)},
      {"0000-01-01", day(0, 1, 1)},
      {"2025-13-01", std::nullopt},
      {"2025-00-01", std::nullopt},
      {"2025-01-32", std::nullopt},
      {"2025-01", std::nullopt},
      {"2025-01-01-01", std::nullopt},
      {" 2025-01-01", std::nullopt},
      {"-2025-01-01", std::nullopt},
      {"2025-01-1x", std::nullopt},
      {"10000-01-01", std::nullopt},
      {"99999999999999999999-01-01", std::nullopt},
      {"9223372036854775807-12-31", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.key);
    EXPECT_EQ(parse_day_key(c.key), c.day);
  }
}

// The week and the last days stay empty too, although a day is passed in: without data no rows of
// zeros are made.
TEST(UsageSummary, EmptyStoreHasOnlyTheGoal) {
  UsageSummary summary = day_summary({}, day(2025, 3, 5));
  add_word_summary(summary, {});
  add_target_summary(summary, {});
  EXPECT_EQ(summary, UsageSummary{});
  EXPECT_EQ(serialize_usage_summary(summary),
            R"({"totalWords":0,"totalDictations":0,"totalSpeechMs":0,"wordsPerMinute":null,"streakDays":0,)"
            R"("bestStreakDays":0,"wordsThisWeek":0,"activeDays":0,"firstDay":null,"wordsToday":0,"dailyGoal":500,)"
            R"("week":[],"lastDays":[],"topWords":[],"hours":[],"topTargets":[],"targetsTotal":0})");
}

// 120 words in 30000 ms are 120 in half a minute, or 240 per minute; one millisecond less gives no
// pace at all.
TEST(UsageSummary, PaceNeedsThirtySecondsOfSpeech) {
  const DayNumber today = day(2025, 3, 5);
  EXPECT_EQ(day_summary(with_days({{day_key(today), {120, 3, 29999}}}), today).words_per_minute, std::nullopt);
  EXPECT_EQ(day_summary(with_days({{day_key(today), {120, 3, 30000}}}), today).words_per_minute, 240.0);
}

// A streak may end yesterday, so a day without dictation so far does not break it: with days 1, 2
// and 4 and today the 5th it is 1. With 1 to 3 the last active day is two days back and it is 0.
// Day 6 lies after today and does not lengthen the streak.
TEST(UsageSummary, Streaks) {
  const struct {
    std::vector<unsigned> active_days_of_march;
    unsigned today;
    std::uint32_t streak, best;
  } cases[] = {
      {{1, 2, 4}, 5, 1, 2},
      {{1, 2, 4, 5}, 5, 2, 2},
      {{1, 2, 3}, 5, 0, 3},
      {{4, 6}, 5, 1, 1},
  };
  for (const auto& c : cases) {
    StatsFile file;
    for (unsigned d : c.active_days_of_march) file.days[day_key(day(2025, 3, d))] = {10, 1, 0};
    const auto summary = day_summary(file, day(2025, 3, c.today));
    EXPECT_EQ(summary.streak_days, c.streak);
    EXPECT_EQ(summary.best_streak_days, c.best);
    EXPECT_EQ(summary.active_days, c.active_days_of_march.size());
    // The first entry is the earliest day only because each list above is ascending.
    EXPECT_EQ(summary.first_day, day_key(day(2025, 3, c.active_days_of_march.front())));
  }
}

TEST(UsageSummary, DaysWithoutDictationsAndLooseKeys) {
  const DayNumber wednesday = day(2025, 3, 5);
  const auto summary = day_summary(
      with_days(
          {{"2025-03-04", {50, 0, 0}}, {"2025-3-3", {7, 1, 0}}, {"2025-03-03", {1, 1, 0}}, {"kaputt", {1000, 4, 0}}}),
      wednesday);
  EXPECT_EQ(summary.total_words, 1058u) << "every entry counts in the totals";
  EXPECT_EQ(summary.total_dictations, 6u);
  EXPECT_EQ(summary.active_days, 1u) << "two keys of one date count once; a day without dictations is not active";
  // 50 + 7 + 1: here the loosely written key counts by its parsed date, while the unreadable key
  // belongs to no week.
  EXPECT_EQ(summary.words_this_week, 58u);
  EXPECT_EQ(summary.week.size(), 7u);
  EXPECT_EQ(summary.week[0], (DayWords{"2025-03-03", 1})) << "week and days look keys up by their exact text";
  EXPECT_EQ(summary.week[1], (DayWords{"2025-03-04", 50}));
  // Seven days ending with today: 27 and 28 February, then 1 to 5 March.
  EXPECT_EQ(summary.last_days.front().date, "2025-02-27");
  EXPECT_EQ(summary.last_days.back().date, "2025-03-05");
  EXPECT_EQ(summary.words_today, 0u);
}

TEST(UsageSummary, WeekStartsOnMonday) {
  const StatsFile file = with_days({{"2025-03-09", {1, 1, 0}}});
  EXPECT_EQ(day_summary(file, day(2025, 3, 9)).week.front().date, "2025-03-03") << "Sunday";
  EXPECT_EQ(day_summary(file, day(2025, 3, 10)).week.front().date, "2025-03-10") << "Monday";
}

// Hours whose counts are all zero give an empty list. One real word fills all 24 rows, and hour
// 200 gets none.
TEST(UsageSummary, HoursShowOnlyWithAWordAndOnlyUpTo23) {
  StatsFile file;
  file.hours = {{0, 0}, {99, 0}};
  EXPECT_TRUE(day_summary(file, 0).hours.empty());
  file.hours = {{5, 4}, {200, 9}};
  const auto hours = day_summary(file, 0).hours;
  ASSERT_EQ(hours.size(), 24u);
  EXPECT_EQ(hours[5], (HourWords{5, 4}));
  EXPECT_EQ(hours[23], (HourWords{23, 0}));
}

// Words seen once are left out. Equal targets sort by name, and the total also covers programs
// beyond the eight rows: 9 * 1 + 3 + 3 = 15, of which the rows show 12.
TEST(UsageSummary, TopWordsAndTargets) {
  UsageSummary summary;
  add_word_summary(summary, {{"eins", 1}, {"zwei", 1}, {"drei", 2}});
  EXPECT_EQ(summary.top_words, (std::vector<WordCount>{{"drei", 2}}));
  CountMap targets;
  for (int i = 0; i < 9; ++i) targets["p" + std::to_string(i)] = 1;
  targets["b.exe"] = 3;
  targets["a.exe"] = 3;
  add_target_summary(summary, targets);
  ASSERT_EQ(summary.top_targets.size(), 8u);
  EXPECT_EQ(summary.top_targets[0], (TargetCount{"a.exe", 3}));
  EXPECT_EQ(summary.top_targets[1], (TargetCount{"b.exe", 3}));
  EXPECT_EQ(summary.targets_total, 15u);
}

}  // namespace
}  // namespace zarvo::stats
