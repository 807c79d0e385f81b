/*
 * Turns a model's byte counts into a JSON event for the sink and decides when the next such event
 * is due. The pacer sends nothing itself, so its owner asks it first and then emits.
 */
#include "speech/models/model_progress.hpp"

#include "base/json_writer.hpp"

namespace zarvo::speech {
namespace {

constexpr auto kInterval = std::chrono::milliseconds(200);

}  // namespace

std::string model_progress_json(const ModelProgress& progress) {
  json::Writer out;
  out.begin_object();
  out.key("modelId");
  out.string(progress.model_id);
  out.key("phase");
  out.string(progress.phase == ProgressPhase::verifying ? "verifying" : "downloading");
  out.key("doneBytes");
  out.number(progress.done_bytes);
  out.key("totalBytes");
  out.number(progress.total_bytes);
  out.end_object();
  return out.take();
}

Result<void> emit_model_progress(EventSink& sink, const ModelProgress& progress) {
  return sink.emit("model_progress", model_progress_json(progress));
}

bool ProgressPacer::due() {
  const auto now = clock_.now();
  // last_ starts at construction, so the first report waits a full interval too; a gap of exactly
  // 200 ms already counts as due.
  if (now < last_ || now - last_ < kInterval) return false;
  last_ = now;
  return true;
}

}  // namespace zarvo::speech
