/*
 * Derives the figures of the usage display from the stored counts and writes them as JSON.
 * `day_summary` creates the summary with totals, pace, streaks, day lists and hours;
 * `add_word_summary` and `add_target_summary` then fill in their own fields, in either order.
 * These functions take no locks and read no clock: the caller passes `today` and keeps the data
 * from changing during the call. Sums saturate instead of wrapping around.
 */
#include "stats/usage_summary.hpp"

#include <algorithm>

#include "base/json_writer.hpp"
#include "stats/saturating.hpp"

namespace zarvo::stats {
namespace {

// Below 30 seconds of speech in total no pace is given, as a few words would make it jump.
constexpr std::uint64_t kPaceMinimumMs = 30000;
constexpr std::size_t kTopWords = 12;
constexpr std::size_t kTopTargets = 8;
constexpr std::uint8_t kHoursPerDay = 24;

std::uint64_t words_on(const StatsFile& usage, DayNumber day) {
  const auto found = usage.days.find(day_key(day));
  return found == usage.days.end() ? 0 : found->second.words;
}

// Gives seven entries, oldest first, with 0 for a day that has no record; `first` = 100 covers
// days 100 to 106.
std::vector<DayWords> seven_days(const StatsFile& usage, DayNumber first) {
  std::vector<DayWords> days;
  for (DayNumber day = first; day < first + 7; ++day) days.push_back({day_key(day), words_on(usage, day)});
  return days;
}

// Needs `active` sorted ascending and free of duplicates. With active days 10, 11, 12, 15 and 16
// the best streak is 3 and the last run is 2. If today is 16 or 17 the current streak is 2, since
// a day without a dictation so far does not end it; on day 18 it is 0.
void add_streaks(UsageSummary& summary, const std::vector<DayNumber>& active, DayNumber today) {
  if (active.empty()) return;
  std::uint32_t run = 1;
  std::uint32_t best = 1;
  for (std::size_t i = 1; i < active.size(); ++i) {
    run = active[i] == active[i - 1] + 1 ? run + 1 : 1;
    best = std::max(best, run);
  }
  summary.best_streak_days = best;
  // `run` is the run that ends at the latest active day.
  summary.streak_days = today - active.back() <= 1 ? run : 0;
  summary.first_day = day_key(active.front());
}

// Count, highest first; equal counts by key in ascending byte order.
template <class Entry>
std::vector<Entry> top_entries(const CountMap& counts, std::uint64_t minimum, std::size_t limit) {
  std::vector<Entry> entries;
  for (const auto& [key, count] : counts) {
    if (count >= minimum) entries.push_back({key, count});
  }
  // The sort looks at the counts alone. It must be stable, because the order of equal counts comes
  // from the map's own key order.
  std::ranges::stable_sort(entries, [](const Entry& a, const Entry& b) { return a.count > b.count; });
  if (entries.size() > limit) entries.resize(limit);
  return entries;
}

void write_days(json::Writer& out, std::string_view name, const std::vector<DayWords>& days) {
  out.key(name);
  out.begin_array();
  for (const auto& day : days) {
    out.begin_object();
    out.key("date");
    out.string(day.date);
    out.key("words");
    out.number(day.words);
    out.end_object();
  }
  out.end_array();
}

// `key_of` fetches the text of an entry, because words and targets keep it in differently named
// members.
void write_counts(json::Writer& out, std::string_view name, std::string_view key_name, const auto& entries,
                  auto key_of) {
  out.key(name);
  out.begin_array();
  for (const auto& entry : entries) {
    out.begin_object();
    out.key(key_name);
    out.string(key_of(entry));
    out.key("count");
    out.number(entry.count);
    out.end_object();
  }
  out.end_array();
}

}  // namespace

UsageSummary day_summary(const StatsFile& usage, DayNumber today) {
  UsageSummary summary;
  std::vector<DayNumber> active;
  // ISO weekdays run from 1 for Monday to 7 for Sunday, so a Wednesday with day number 100 gives
  // 100 - (3 - 1) = 98.
  const DayNumber monday = today - (iso_weekday(today) - 1);
  for (const auto& [key, day] : usage.days) {
    summary.total_words = saturating_add(summary.total_words, day.words);
    summary.total_dictations = saturating_add(summary.total_dictations, day.dictations);
    summary.total_speech_ms = saturating_add(summary.total_speech_ms, day.speech_ms);
    const auto number = parse_day_key(key);
    // A key that is no valid day has already been added to the totals above, but can't be placed
    // in a week or a streak.
    if (!number) continue;
    if (*number >= monday) summary.words_this_week = saturating_add(summary.words_this_week, day.words);
    // Dictations make a day active, not words: a dictation with zero words still keeps a streak
    // going.
    if (day.dictations != 0) active.push_back(*number);
  }
  // 90 words in 45000 ms give 90 / 0.75 = 120 words per minute. Under the minimum the field stays
  // empty, which also rules out a division by zero.
  if (summary.total_speech_ms >= kPaceMinimumMs) {
    summary.words_per_minute =
        static_cast<double>(summary.total_words) / (static_cast<double>(summary.total_speech_ms) / 60000.0);
  }
  std::ranges::sort(active);
  // `unique` removes neighbours only, hence the sort before it. Two keys that parse to the same
  // day would otherwise count as two active days and break a run in `add_streaks`.
  const auto [last, end] = std::ranges::unique(active);
  active.erase(last, end);
  summary.active_days = static_cast<std::uint32_t>(active.size());
  add_streaks(summary, active, today);
  // Without any recorded day both lists stay empty, rather than showing seven zeros each.
  if (!usage.days.empty()) {
    summary.words_today = words_on(usage, today);
    summary.week = seven_days(usage, monday);
    // Today is the seventh entry, so the window starts six days back.
    summary.last_days = seven_days(usage, today - 6);
  }
  const bool any_hour = std::ranges::any_of(usage.hours, [](const auto& bucket) { return bucket.second != 0; });
  // The hours are all or nothing: one non-zero bucket yields all 24 entries, with zeros in the
  // gaps, and otherwise the list stays empty.
  if (any_hour) {
    for (std::uint8_t hour = 0; hour < kHoursPerDay; ++hour) {
      const auto found = usage.hours.find(hour);
      summary.hours.push_back({hour, found == usage.hours.end() ? 0 : found->second});
    }
  }
  return summary;
}

void add_word_summary(UsageSummary& summary, const CountMap& words) {
  // A word has to occur at least twice to be listed; a target, below, needs a single dictation.
  summary.top_words = top_entries<WordCount>(words, 2, kTopWords);
}

void add_target_summary(UsageSummary& summary, const CountMap& targets) {
  summary.top_targets = top_entries<TargetCount>(targets, 1, kTopTargets);
  summary.targets_total = 0;
  // Sums every target, not just the listed ones, so the total can be larger than the sum of the
  // list.
  for (const auto& [name, count] : targets) summary.targets_total = saturating_add(summary.targets_total, count);
}

std::string serialize_usage_summary(const UsageSummary& summary) {
  json::Writer out;
  out.begin_object();
  out.key("totalWords");
  out.number(summary.total_words);
  out.key("totalDictations");
  out.number(summary.total_dictations);
  out.key("totalSpeechMs");
  out.number(summary.total_speech_ms);
  out.key("wordsPerMinute");
  out.put(summary.words_per_minute);
  out.key("streakDays");
  out.number(summary.streak_days);
  out.key("bestStreakDays");
  out.number(summary.best_streak_days);
  out.key("wordsThisWeek");
  out.number(summary.words_this_week);
  out.key("activeDays");
  out.number(summary.active_days);
  out.key("firstDay");
  out.put(summary.first_day);
  out.key("wordsToday");
  out.number(summary.words_today);
  out.key("dailyGoal");
  out.number(summary.daily_goal);
  write_days(out, "week", summary.week);
  write_days(out, "lastDays", summary.last_days);
  write_counts(out, "topWords", "word", summary.top_words, [](const WordCount& e) { return e.word; });
  out.key("hours");
  out.begin_array();
  for (const auto& hour : summary.hours) {
    out.begin_object();
    out.key("hour");
    // `std::uint8_t` is commonly a character type; widening it hands the writer a plain integer.
    out.number(static_cast<std::uint32_t>(hour.hour));
    out.key("words");
    out.number(hour.words);
    out.end_object();
  }
  out.end_array();
  write_counts(out, "topTargets", "name", summary.top_targets, [](const TargetCount& e) { return e.name; });
  out.key("targetsTotal");
  out.number(summary.targets_total);
  out.end_object();
  return out.take();
}

}  // namespace zarvo::stats
