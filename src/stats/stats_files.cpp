/*
 * Converts the statistics to JSON text and back. The writers walk sorted maps, so equal contents
 * give equal text. The parsers hand callbacks to the reader, and a callback that returns false
 * ends the parse; the caller then gets the reader's error text and none of the partly read data.
 */
#include "stats/stats_files.hpp"

#include <array>

#include "base/json_reader.hpp"
#include "base/json_writer.hpp"

namespace zarvo::stats {
namespace {

// The position of a name here is the number the switch in read_file tests, so both must change
// together; the same holds for kDayFields and read_day.
constexpr std::array<std::string_view, 3> kFileFields{"version", "days", "hours"};
constexpr json::RecordShape kFileShape{"StatsFile", kFileFields, 0};
constexpr std::array<std::string_view, 3> kDayFields{"words", "dictations", "speech_ms"};
constexpr json::RecordShape kDayShape{"DayEntry", kDayFields, 0};

// An hour key is the decimal text of 0..255, digits only.
bool read_hour_key(json::Reader& reader, const std::string& key, std::uint8_t& hour) {
  // Three digits at most keep std::stoi from throwing for a number out of range. "007" is accepted
  // as 7, while "256" passes this check and is refused below.
  if (key.empty() || key.size() > 3 || key.find_first_not_of("0123456789") != std::string::npos) {
    return reader.fail_here("invalid hour key `" + key + "`, expected an integer 0..255");
  }
  const int value = std::stoi(key);
  if (value > 255) return reader.fail_here("invalid hour key `" + key + "`, expected an integer 0..255");
  hour = static_cast<std::uint8_t>(value);
  return true;
}

bool read_day(json::Reader& reader, DayEntry& day) {
  return reader.read_record(kDayShape, [&](std::size_t field) {
    switch (field) {
      case 0: return reader.read_u64(day.words);
      case 1: return reader.read_u64(day.dictations);
      default: return reader.read_u64(day.speech_ms);
    }
  });
}

bool read_file(json::Reader& reader, StatsFile& file) {
  return reader.read_record(kFileShape, [&](std::size_t field) {
    switch (field) {
      case 0: return reader.read_u32(file.version);
      case 1:
        return reader.read_map([&](std::string key) {
          DayEntry day;
          // The entry is stored only once it was read completely.
          if (!read_day(reader, day)) return false;
          file.days[std::move(key)] = day;
          return true;
        });
      default:
        return reader.read_map([&](std::string key) {
          std::uint8_t hour = 0;
          std::uint64_t words = 0;
          if (!read_hour_key(reader, key, hour) || !reader.read_u64(words)) return false;
          // Different spellings can name the same hour: after "7", a later "07" replaces its
          // count.
          file.hours[hour] = words;
          return true;
        });
    }
  });
}

}  // namespace

// Hours come out in numeric order, 9 before 10, because their map is keyed by number; days are
// ordered by their text, which for four-digit years is also the order of time.
std::string write_stats_file(const StatsFile& file) {
  json::Writer out(json::Layout::pretty);
  out.begin_object();
  out.key("version");
  out.number(file.version);
  out.key("days");
  out.begin_object();
  for (const auto& [key, day] : file.days) {
    out.key(key);
    out.begin_object();
    out.key("words");
    out.number(day.words);
    out.key("dictations");
    out.number(day.dictations);
    out.key("speech_ms");
    out.number(day.speech_ms);
    out.end_object();
  }
  out.end_object();
  out.key("hours");
  out.begin_object();
  for (const auto& [hour, words] : file.hours) {
    // The eight-bit hour is widened to int here, so 7 becomes the text "7" and not a control
    // character.
    out.key(std::to_string(hour));
    out.number(words);
  }
  out.end_object();
  out.end_object();
  return out.take();
}

std::string write_count_map(const CountMap& counts) {
  json::Writer out(json::Layout::pretty);
  out.begin_object();
  for (const auto& [key, count] : counts) {
    out.key(key);
    out.number(count);
  }
  out.end_object();
  return out.take();
}

Result<StatsFile> parse_stats_file(std::string_view text) {
  auto reader = json::Reader::from_text(text);
  StatsFile file;
  // The end check runs only after a successful read, so the error text belongs to the first
  // failure.
  if (!read_file(reader, file) || !reader.finish()) return fail(AppError::internal(reader.error_text()));
  return file;
}

Result<CountMap> parse_count_map(std::string_view text) {
  auto reader = json::Reader::from_text(text);
  CountMap counts;
  // The outer value must be a map of unsigned counts; one bad count refuses the whole text.
  const bool read = reader.read_map([&](std::string key) {
    std::uint64_t count = 0;
    if (!reader.read_u64(count)) return false;
    // Assigning, not adding: a key that came up twice would keep its last count.
    counts[std::move(key)] = count;
    return true;
  });
  if (!read || !reader.finish()) return fail(AppError::internal(reader.error_text()));
  return counts;
}

}  // namespace zarvo::stats
