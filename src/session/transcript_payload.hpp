#pragma once
// The payload of the "transcript" event and the words of a final text.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "session/timings.hpp"

namespace zarvo::session {

// All eight keys; absent and non-finite values are null, whole numbers keep
// a fraction ("1500.0").
std::string metrics_json(const DictationMetrics& metrics);

struct TranscriptPayload {
  std::string text;
  std::optional<std::string> language;
  std::optional<DictationMetrics> metrics;
  std::optional<std::string> nachbearbeitung_json;  // the history entry, written
  bool inserted = false;
};

std::string transcript_json(const TranscriptPayload& payload);

// Pieces between white space that hold a letter or a digit.
std::uint64_t count_words(std::string_view text);

// Milliseconds of speech for the statistics: fraction dropped, NaN and
// negative values 0, too large the maximum.
std::uint64_t speech_milliseconds(std::optional<double> audio_ms);

}  // namespace zarvo::session
