#pragma once
// The voice-activity detection of one recording, run while the user speaks:
// the samples the actor collects go to the detection on the blocking pool,
// so that after the release only the last partial chunk and the folding of
// the segments remain.

#include <asio.hpp>

#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "base/runtime/doorbell.hpp"
#include "core/config/settings.hpp"
#include "session/session_services.hpp"
#include "speech/vad.hpp"

namespace zarvo::session {

using speech::SpeechRange;

// How the detection of a recording ended.
struct VadOutcome {
  // False without a model (detection off, or its file not usable): the
  // signal stays as it is.
  bool detected = false;
  std::optional<SpeechRange> range;
  // The runtime's text when the blocking work ended abnormally.
  std::optional<std::string> failure;
};

class RecordingVad : public std::enable_shared_from_this<RecordingVad> {
 public:
  // Follows a recording with the voice-activity settings it started with;
  // null when detection is off.
  static std::shared_ptr<RecordingVad> start(std::shared_ptr<const SessionServices> services,
                                             const core::Settings& settings);

  RecordingVad(float sensitivity, asio::any_io_executor executor)
      : sensitivity_(sensitivity), executor_(std::move(executor)) {}

  // The actor grows the recording only through here: the detection reads
  // the samples where they are, and a growing buffer may move.
  template <class Grow>
  auto grow(std::vector<float>& recording, Grow&& grow_recording) {
    std::unique_lock lock(mutex_);
    auto result = grow_recording(recording);
    recording_ = recording;
    const bool claimed = claim_work();
    lock.unlock();
    if (claimed) post_work();
    return result;
  }

  // The recording is complete; `samples` is all of it, handed on to the
  // pipeline. The time the outcome logs starts here.
  void finish(Samples samples);
  // The recording is cancelled or not processed: nothing more is read.
  void drop();
  // After finish(): waits for the outcome.
  asio::awaitable<VadOutcome> outcome();

 private:
  static asio::awaitable<void> load(std::shared_ptr<RecordingVad> self, std::shared_ptr<const SessionServices> services,
                                    core::Settings settings);
  // Under the lock: true when there is work for the detection and no job
  // queued or running, which the caller then posts. Whoever brings the work
  // hands it to the pool: after the release, each hop through another task
  // would cost the text a thread's wake-up.
  bool claim_work();
  void post_work();
  // Blocking, one job at a time: catches up and settles once done.
  void work();
  // Feeds the whole chunks that have arrived; once the recording is
  // complete, the rest and the range. None while the recording goes on.
  std::optional<std::optional<SpeechRange>> catch_up();
  void settle(VadOutcome outcome);

  const float sensitivity_;
  const asio::any_io_executor executor_;
  std::mutex mutex_;
  std::span<const float> recording_;
  Samples complete_;
  std::optional<speech::Stopwatch> since_release_;
  bool dropped_ = false;
  bool busy_ = false;
  std::optional<VadOutcome> outcome_;
  const std::shared_ptr<runtime::Doorbell> settled_ = runtime::Doorbell::create();
  // Set once under the lock when the model is there; then only the job
  // that holds `busy_` touches them.
  std::shared_ptr<speech::VoiceActivityModel> model_;
  std::unique_ptr<speech::SpeechDetection> detection_;
  std::size_t fed_ = 0;
};

}  // namespace zarvo::session
