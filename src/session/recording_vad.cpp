#include "session/recording_vad.hpp"

#include "base/runtime/blocking_job.hpp"
#include "base/runtime/runtime.hpp"

namespace zarvo::session {

std::shared_ptr<RecordingVad> RecordingVad::start(std::shared_ptr<const SessionServices> services,
                                                  const core::Settings& settings) {
  if (!settings.audio.vad_enabled) return nullptr;
  auto vad = std::make_shared<RecordingVad>(settings.audio.vad_sensitivity);
  auto executor = services->executor;
  runtime::spawn(executor, follow(vad, std::move(services), settings));
  return vad;
}

void RecordingVad::finish(Samples samples) {
  {
    const std::lock_guard lock(mutex_);
    recording_ = *samples;
    complete_ = std::move(samples);
    since_release_.emplace();
  }
  work_->notify();
}

void RecordingVad::drop() {
  {
    const std::lock_guard lock(mutex_);
    dropped_ = true;
  }
  work_->notify();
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
asio::awaitable<void> RecordingVad::follow(std::shared_ptr<RecordingVad> self,
                                           std::shared_ptr<const SessionServices> services, core::Settings settings) {
  auto model = co_await services->speech->load_vad_model(std::move(settings));
  if (!model) {
    self->settle({});
    co_return;
  }
  self->detection_ = model->start_detection(self->sensitivity_);
  self->model_ = std::move(model);
  for (;;) {
    auto job = [self] { return self->catch_up(); };
    auto caught = co_await runtime::run_blocking_job(std::move(job));
    if (!caught) {
      self->settle({.detected = true, .range = std::nullopt, .failure = std::move(caught.error())});
      co_return;
    }
    if (*caught) {
      self->settle({.detected = true, .range = **caught, .failure = std::nullopt});
      co_return;
    }
    if (self->dropped()) co_return;
    co_await self->work_->wait();
  }
}

std::optional<std::optional<SpeechRange>> RecordingVad::catch_up() {
  for (;;) {
    std::unique_lock lock(mutex_);
    if (dropped_) return std::nullopt;
    const auto ahead = recording_.subspan(fed_);
    if (complete_) {
      // The complete recording no longer grows or moves.
      const auto since = *since_release_;
      lock.unlock();
      detection_->feed(ahead);
      fed_ += ahead.size();
      return detection_->finish(since);
    }
    if (ahead.size() < speech::kSileroChunk) return std::nullopt;
    // Read in place under the lock, one chunk at a time, so that the actor
    // waits at most one chunk's computation to grow the buffer.
    detection_->feed(ahead.first(speech::kSileroChunk));
    fed_ += speech::kSileroChunk;
  }
}

bool RecordingVad::dropped() {
  const std::lock_guard lock(mutex_);
  return dropped_;
}

void RecordingVad::settle(VadOutcome outcome) {
  {
    const std::lock_guard lock(mutex_);
    outcome_ = std::move(outcome);
  }
  settled_->notify();
}

}  // namespace zarvo::session
