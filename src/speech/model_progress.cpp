#include "speech/model_progress.hpp"

#include <cstdio>

namespace zarvo::speech {
namespace {

constexpr auto kInterval = std::chrono::milliseconds(200);

std::string json_string(std::string_view text) {
  std::string out = "\"";
  for (const char c : text) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (static_cast<unsigned char>(c) < 0x20) {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\u%04x", static_cast<unsigned>(c));
      out += escaped;
    } else {
      out += c;
    }
  }
  return out + "\"";
}

}  // namespace

std::string model_progress_json(const ModelProgress& progress) {
  return "{\"modelId\":" + json_string(progress.model_id) + ",\"phase\":\"" +
         (progress.phase == ProgressPhase::verifying ? "verifying" : "downloading") +
         "\",\"doneBytes\":" + std::to_string(progress.done_bytes) +
         ",\"totalBytes\":" + std::to_string(progress.total_bytes) + "}";
}

Result<void> emit_model_progress(EventSink& sink, const ModelProgress& progress) {
  return sink.emit("model_progress", model_progress_json(progress));
}

bool ProgressPacer::due() {
  const auto now = clock_.now();
  if (now < last_ || now - last_ < kInterval) return false;
  last_ = now;
  return true;
}

}  // namespace zarvo::speech
