#pragma once
// The listen-in monitor of the microphone settings: a capture of its own
// whose level goes out as monitor_level every 33 ms; its samples are drained
// and thrown away. At most one monitor runs: the slot holds its token.

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "audio/capture.hpp"
#include "audio/level_ticker.hpp"
#include "base/cancel_token.hpp"
#include "base/event_sink.hpp"
#include "base/log_targets.hpp"
#include "base/result.hpp"
#include "base/runtime/runtime.hpp"
#include "platform/audio_host.hpp"

namespace zarvo::audio {

inline constexpr std::string_view kMonitorLevelEvent = "monitor_level";

class MonitorSlot {
 public:
  // Fires and removes the token of the running monitor, if any.
  void take_running_monitor();
  void store(CancelToken token);
  bool running() const;
  // The page's stop: takes the running monitor and is counted, so that a
  // start still opening its device when the stop came can take back what
  // it opened.
  void stop();
  std::uint64_t stops() const;

  // Held by a start from stopping the old monitor to storing the new token,
  // so two overlapping starts cannot both leave a monitor running.
  std::mutex& start_lock() { return start_mutex_; }

 private:
  mutable std::mutex mutex_;
  std::optional<CancelToken> token_;
  std::uint64_t stops_ = 0;
  std::mutex start_mutex_;
};

// What a monitor needs from the program around it.
struct MonitorServices {
  platform::AudioHost& host;
  runtime::Runtime& runtime;
  std::shared_ptr<EventSink> events;
};

// Stops the running monitor, then starts one on the device (the default
// device when none is named) with the gain. A capture error is returned as
// it is; the old monitor is stopped nevertheless.
Result<void> start_monitor(MonitorSlot& slot, const MonitorServices& services, const std::optional<std::string>& device,
                           float gain);

asio::awaitable<void> monitor_task(AudioCapture capture, CancelToken token, std::shared_ptr<EventSink> events,
                                   LevelTiming timing);

}  // namespace zarvo::audio
