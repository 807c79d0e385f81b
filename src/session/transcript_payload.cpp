/*
 * Turns a finished dictation into JSON text and computes two figures from its data. Both JSON
 * functions go through one metrics writer, so the metrics object has the same keys alone and
 * nested in a transcript. The word and speech counters work apart from the writer, and nothing
 * here keeps state between calls.
 */
#include "session/transcript_payload.hpp"

#include <cmath>
#include <limits>

#include "base/json_writer.hpp"
#include "base/text.hpp"

namespace zarvo::session {
namespace {

void write_metrics(json::Writer& out, const DictationMetrics& m) {
  out.begin_object();
  for (const auto& [key, value] :
       {std::pair{"hotkeyToRecordingMs", m.hotkey_to_recording_ms}, std::pair{"recordingMs", m.recording_ms},
        std::pair{"transcriptionMs", m.transcription_ms}, std::pair{"postProcessingMs", m.post_processing_ms},
        std::pair{"injectionMs", m.injection_ms}, std::pair{"totalMs", m.total_ms}, std::pair{"audioMs", m.audio_ms},
        std::pair{"realtimeFactor", m.realtime_factor}}) {
    out.member(key, value);
  }
  out.end_object();
}

}  // namespace

std::string metrics_json(const DictationMetrics& m) {
  json::Writer out;
  write_metrics(out, m);
  return out.take();
}

std::string transcript_json(const TranscriptPayload& p) {
  json::Writer out;
  out.begin_object();
  out.member("text", p.text);
  out.member("language", p.language);
  out.key("metrics");
  if (p.metrics) {
    write_metrics(out, *p.metrics);
  } else {
    out.null();
  }
  out.key("nachbearbeitung");
  if (p.nachbearbeitung_json) {
    // The history entry is already JSON text, so it goes in as a value rather than as a quoted
    // string.
    out.raw(*p.nachbearbeitung_json);
  } else {
    out.null();
  }
  out.member("inserted", p.inserted);
  out.end_object();
  return out.take();
}

std::uint64_t count_words(std::string_view text) {
  std::uint64_t words = 0;
  bool in_word_with_alnum = false;
  for (std::size_t at = 0; at < text.size();) {
    const auto [value, length] = text::code_point_at(text, at);
    if (text::is_white_space(value)) {
      // Only white space ends a piece; punctuation leaves the flag alone. "it's" counts 1, "a - b"
      // counts 2.
      in_word_with_alnum = false;
    } else if (!in_word_with_alnum && text::is_alphanumeric(value)) {
      in_word_with_alnum = true;
      ++words;
    }
    at += length;
  }
  return words;
}

std::uint64_t speech_milliseconds(std::optional<double> audio_ms) {
  if (!audio_ms || std::isnan(*audio_ms) || *audio_ms <= 0.0) return 0;
  constexpr auto kMax = std::numeric_limits<std::uint64_t>::max();
  // The maximum rounds up to 2^64 as a double, so >= stops each value whose cast would be
  // undefined.
  if (*audio_ms >= static_cast<double>(kMax)) return kMax;
  return static_cast<std::uint64_t>(*audio_ms);
}

}  // namespace zarvo::session
