/*
 * Calls a callback on a fixed schedule until a token is cancelled. The due time moves on by one
 * period per tick and the loop sleeps only while that time lies ahead, so delays do not add up.
 */
#include "audio/level_ticker.hpp"

#include <asio/experimental/awaitable_operators.hpp>

#include "audio/level_meter.hpp"
#include "base/float_text.hpp"
#include "base/runtime/cancel_wait.hpp"

namespace zarvo::audio {

using namespace asio::experimental::awaitable_operators;

LevelTiming real_level_timing() {
  return {system_clock(), [](std::chrono::steady_clock::duration duration) { return runtime::sleep_for(duration); }};
}

asio::awaitable<void> run_level_ticks(LevelTiming timing, CancelToken token, std::function<void()> on_tick) {
  auto due = timing.clock.now();
  while (!token.is_cancelled()) {
    const auto remaining = due - timing.clock.now();
    if (remaining > std::chrono::steady_clock::duration::zero()) {
      auto cancelled = runtime::wait_cancelled(token);
      auto slept = timing.sleep(remaining);
      // Whichever ends first wins; index 0 is the cancellation, which thus need not wait out the
      // sleep.
      const auto first = co_await (std::move(cancelled) || std::move(slept));
      if (first.index() == 0) break;
    }
    on_tick();
    // Counted from the due time, not from now: if the tick due at 33 ms runs at 80 ms, the one due
    // at 66 ms follows at once and the next waits until 99 ms.
    due += kLevelPeriod;
  }
}

std::string level_payload(std::uint32_t level) {
  return float_json_text(static_cast<float>(level) / static_cast<float>(kFullScaleLevel));
}

}  // namespace zarvo::audio
