#pragma once
// Progress reports of long file operations ("model_progress"), paced to at
// most one every 200 ms per run plus a final one.

#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>

#include "base/clock.hpp"
#include "base/event_sink.hpp"

namespace zarvo::speech {

enum class ProgressPhase : std::uint8_t { downloading, verifying };

struct ModelProgress {
  std::string model_id;
  ProgressPhase phase = ProgressPhase::downloading;
  std::uint64_t done_bytes = 0;
  std::uint64_t total_bytes = 0;
};

std::string model_progress_json(const ModelProgress& progress);

// Sends the event; a failed delivery is the caller's to drop.
Result<void> emit_model_progress(EventSink& sink, const ModelProgress& progress);

// Decides when the next periodic report is due.
class ProgressPacer {
 public:
  explicit ProgressPacer(const Clock& clock) : clock_(clock), last_(clock.now()) {}
  // True (and restarts the interval) when 200 ms have passed since the last
  // report; never when the clock went backwards.
  bool due();

 private:
  const Clock& clock_;
  std::chrono::steady_clock::time_point last_;
};

}  // namespace zarvo::speech
