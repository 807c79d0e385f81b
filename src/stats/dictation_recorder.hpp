#pragma once
// One dictation's contribution to the usage statistics.

#include <cstdint>
#include <optional>
#include <string>

namespace zarvo::stats {

struct DictationCounts {
  // Counted for word frequencies; absent when that counting is off.
  std::optional<std::string> text{};
  // Absent: not counted. Present and empty: the unnamed program.
  std::optional<std::string> target{};
  // At least 1: a dictation without a word is not recorded.
  std::uint64_t word_count = 0;
  std::uint64_t spoken_ms = 0;
};

class DictationRecorder {
 public:
  virtual ~DictationRecorder() = default;
  // Blocking: updates and saves the statistics files (logging its own
  // failures) and returns the dashboard summary as JSON text.
  virtual std::string record_dictation(const DictationCounts& counts) = 0;
};

}  // namespace zarvo::stats
