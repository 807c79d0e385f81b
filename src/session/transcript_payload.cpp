#include "session/transcript_payload.hpp"

#include <cmath>
#include <limits>

#include "base/json_writer.hpp"
#include "base/text.hpp"

namespace zarvo::session {
namespace {

void optional_number(json::Writer& out, std::string_view key, const std::optional<double>& value) {
  out.key(key);
  if (value) {
    out.number(*value);
  } else {
    out.null();
  }
}

}  // namespace

std::string metrics_json(const DictationMetrics& m) {
  json::Writer out;
  out.begin_object();
  optional_number(out, "hotkeyToRecordingMs", m.hotkey_to_recording_ms);
  optional_number(out, "recordingMs", m.recording_ms);
  optional_number(out, "transcriptionMs", m.transcription_ms);
  optional_number(out, "postProcessingMs", m.post_processing_ms);
  optional_number(out, "injectionMs", m.injection_ms);
  optional_number(out, "totalMs", m.total_ms);
  optional_number(out, "audioMs", m.audio_ms);
  optional_number(out, "realtimeFactor", m.realtime_factor);
  out.end_object();
  return out.take();
}

std::string transcript_json(const TranscriptPayload& p) {
  std::string out = "{\"text\":";
  json::append_quoted(out, p.text);
  out += ",\"language\":";
  if (p.language) {
    json::append_quoted(out, *p.language);
  } else {
    out += "null";
  }
  out += ",\"metrics\":";
  out += p.metrics ? metrics_json(*p.metrics) : "null";
  out += ",\"nachbearbeitung\":";
  out += p.nachbearbeitung_json.value_or("null");
  out += ",\"inserted\":";
  out += p.inserted ? "true" : "false";
  out += '}';
  return out;
}

std::uint64_t count_words(std::string_view text) {
  std::uint64_t words = 0;
  bool in_word_with_alnum = false;
  for (std::size_t at = 0; at < text.size();) {
    const auto [value, length] = text::code_point_at(text, at);
    if (text::is_white_space(value)) {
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
  if (*audio_ms >= static_cast<double>(kMax)) return kMax;
  return static_cast<std::uint64_t>(*audio_ms);
}

}  // namespace zarvo::session
