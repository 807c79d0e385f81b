/*
 * Renders progress records as JSON events and decides when the next one may go out; the pacer only
 * answers and sends nothing itself.
 */
#include "speech/model_progress.hpp"

#include "speech/json_text.hpp"

namespace zarvo::speech {
namespace {

constexpr auto kInterval = std::chrono::milliseconds(200);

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
  // A clock that went back yields false and leaves last_ alone. A report 199 ms after the last one
  // waits, one at 200 ms goes.
  if (now < last_ || now - last_ < kInterval) return false;
  last_ = now;
  return true;
}

}  // namespace zarvo::speech
