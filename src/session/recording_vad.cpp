#include "session/recording_vad.hpp"

#include <exception>

#include "base/runtime/blocking_pool.hpp"
#include "base/runtime/runtime.hpp"

namespace zarvo::session {

std::shared_ptr<RecordingVad> RecordingVad::start(std::shared_ptr<const SessionServices> services,
                                                  const core::Settings& settings) {
  if (!settings.audio.vad_enabled) return nullptr;
  auto executor = services->executor;
  auto vad = std::make_shared<RecordingVad>(settings.audio.vad_sensitivity, executor);
  runtime::spawn(executor, load(vad, std::move(services), settings));
  return vad;
}

void RecordingVad::finish(Samples samples) {
  std::unique_lock lock(mutex_);
  recording_ = *samples;
  complete_ = std::move(samples);
  since_release_.emplace();
  const bool claimed = claim_work();
  lock.unlock();
  if (claimed) post_work();
}

void RecordingVad::drop() {
  const std::lock_guard lock(mutex_);
  dropped_ = true;
}

asio::awaitable<VadOutcome> RecordingVad::outcome() {
  for (;;) {
    std::optional<VadOutcome> settled;
    {
      const std::lock_guard lock(mutex_);
      settled = outcome_;
    }
    if (settled) co_return std::move(*settled);
    co_await settled_->wait();
  }
}

// The model may still be loading when the recording starts: the detection
// then catches up over what was said so far.
asio::awaitable<void> RecordingVad::load(std::shared_ptr<RecordingVad> self,
                                         std::shared_ptr<const SessionServices> services, core::Settings settings) {
  auto model = co_await services->speech->load_vad_model(std::move(settings));
  if (!model) {
    self->settle({});
    co_return;
  }
  auto detection = model->start_detection(self->sensitivity_);
  std::unique_lock lock(self->mutex_);
  self->detection_ = std::move(detection);
  self->model_ = std::move(model);
  const bool claimed = self->claim_work();
  lock.unlock();
  if (claimed) self->post_work();
}

bool RecordingVad::claim_work() {
  if (busy_ || dropped_ || !detection_) return false;
  if (!complete_ && recording_.size() - fed_ < speech::kSileroChunk) return false;
  busy_ = true;
  return true;
}

void RecordingVad::post_work() {
  runtime::post_blocking(executor_, [self = shared_from_this()] { self->work(); });
}

// A detection that failed keeps `busy_`: no job follows it.
void RecordingVad::work() {
  try {
    if (auto range = catch_up()) settle({.detected = true, .range = *range, .failure = std::nullopt});
  } catch (const std::exception& failure) {
    settle({.detected = true, .range = std::nullopt, .failure = std::string(failure.what())});
  }
}

std::optional<std::optional<SpeechRange>> RecordingVad::catch_up() {
  for (;;) {
    std::unique_lock lock(mutex_);
    if (dropped_) return std::nullopt;
    const auto ahead = recording_.subspan(fed_);
    if (complete_) {
      // The complete recording no longer grows or moves, and no job follows
      // this one.
      const auto since = *since_release_;
      lock.unlock();
      detection_->feed(ahead);
      return detection_->finish(since);
    }
    if (ahead.size() < speech::kSileroChunk) {
      busy_ = false;
      return std::nullopt;
    }
    // Read in place under the lock, one chunk at a time, so that the actor
    // waits at most one chunk's computation to grow the buffer.
    detection_->feed(ahead.first(speech::kSileroChunk));
    fed_ += speech::kSileroChunk;
  }
}

void RecordingVad::settle(VadOutcome outcome) {
  {
    const std::lock_guard lock(mutex_);
    outcome_ = std::move(outcome);
  }
  settled_->ring();
}

}  // namespace zarvo::session
