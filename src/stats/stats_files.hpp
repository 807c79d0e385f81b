#pragma once
// The contents of the three statistics files and their text forms:
// stats.json (days and hours), word_counts.json and ziele.json (count maps).
// Written with two-space indentation; read strictly, so a damaged file is
// noticed instead of half-read.

#include <cstdint>
#include <map>
#include <string>
#include <string_view>

#include "base/result.hpp"

namespace zarvo::stats {

struct DayEntry {
  std::uint64_t words = 0;
  std::uint64_t dictations = 0;
  std::uint64_t speech_ms = 0;

  bool operator==(const DayEntry&) const = default;
};

struct StatsFile {
  std::uint32_t version = 0;
  std::map<std::string, DayEntry> days;
  std::map<std::uint8_t, std::uint64_t> hours;

  bool operator==(const StatsFile&) const = default;
};

// Keys in ascending byte order.
using CountMap = std::map<std::string, std::uint64_t>;

std::string write_stats_file(const StatsFile& file);
std::string write_count_map(const CountMap& counts);

// The failure is an internal error with the parser's text as its detail.
Result<StatsFile> parse_stats_file(std::string_view text);
Result<CountMap> parse_count_map(std::string_view text);

}  // namespace zarvo::stats
