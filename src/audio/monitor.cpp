/*
 * Runs a microphone capture just to report its level. start_monitor cancels the old token, opens
 * the capture, puts a new token in the slot and hands capture and token to monitor_task. The task
 * ticks until that token is cancelled through the slot, then emits a zero level and has the
 * capture closed.
 */
#include "audio/monitor.hpp"

#include "base/log.hpp"
#include "base/result.hpp"
#include "base/runtime/blocking_pool.hpp"

namespace zarvo::audio {
namespace {

constexpr std::size_t kScratchSamples = 4096;

void spawn_monitor_task(runtime::Runtime& runtime, AudioCapture capture, CancelToken token,
                        std::shared_ptr<EventSink> events) {
  // The lambda moves its captures on into the coroutine's parameters, so the coroutine's frame
  // owns them and the lambda can be called only once.
  runtime.spawn([capture = std::move(capture), token = std::move(token), events = std::move(events)]() mutable {
    return monitor_task(std::move(capture), std::move(token), std::move(events), real_level_timing());
  });
}

}  // namespace

void MonitorSlot::take_running_monitor() {
  std::lock_guard lock(mutex_);
  if (token_) token_->cancel();
  token_.reset();
}

void MonitorSlot::store(CancelToken token) {
  std::lock_guard lock(mutex_);
  token_ = std::move(token);
}

void MonitorSlot::stop() {
  std::lock_guard lock(mutex_);
  ++stops_;
  if (token_) token_->cancel();
  token_.reset();
}

std::uint64_t MonitorSlot::stops() const {
  std::lock_guard lock(mutex_);
  return stops_;
}

// Tells whether a token is held, not whether the task has ended: a cancelled task may still be
// winding down.
bool MonitorSlot::running() const {
  std::lock_guard lock(mutex_);
  return token_.has_value();
}

Result<void> start_monitor(MonitorSlot& slot, const MonitorServices& services, const std::optional<std::string>& device,
                           float gain) {
  // Separate from the slot's own mutex, which take_running_monitor and store lock themselves;
  // stop() therefore need not wait while a device opens.
  std::lock_guard starting(slot.start_lock());
  slot.take_running_monitor();
  auto capture = start_capture(services.host, device, gain);
  TRY(capture);
  CancelToken token;
  log::info(kMonitorLogTarget, "Mithören begonnen", {{"device", log::Identifying{capture->device_name()}}});
  // Stored before the task exists, so that a stop arriving in between cancels the token and the
  // task ends without a tick.
  slot.store(token);
  spawn_monitor_task(services.runtime, std::move(*capture), std::move(token), services.events);
  return {};
}

asio::awaitable<void> monitor_task(AudioCapture capture, CancelToken token, std::shared_ptr<EventSink> events,
                                   LevelTiming timing) {
  std::vector<float> scratch;
  scratch.reserve(kScratchSamples);
  auto on_tick = [&] {
    // Clearing keeps the allocation, so ticks reuse the same memory.
    scratch.clear();
    drain_capture(capture, scratch);
    // A failed emission is of no consequence to a level display.
    (void)events->emit(kMonitorLevelEvent, level_payload(capture.meter()->level.load()));
  };
  // Built before the co_await: g++ 12 mishandles temporaries inside it.
  auto ticks = run_level_ticks(std::move(timing), token, on_tick);
  co_await std::move(ticks);
  (void)events->emit(kMonitorLevelEvent, level_payload(0));
  log::info(kMonitorLogTarget, "Mithören beendet");
  // Closing the stream waits for the sound server.
  auto release = [closing = std::move(capture)]() mutable { drop_audio_capture(std::move(closing)); };
  // The blocking pool does the closing, so this coroutine's executor is not held up by it.
  runtime::post_blocking(co_await asio::this_coro::executor, std::move(release));
}

}  // namespace zarvo::audio
