#pragma once
// The 33 ms beat of the level events. The first tick is due at once; ticks
// missed because the task ran late follow back to back until the schedule
// is caught up, then the beat goes on on the same grid.

#include <asio.hpp>

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>

#include "base/cancel_token.hpp"
#include "base/clock.hpp"

namespace zarvo::audio {

inline constexpr std::chrono::milliseconds kLevelPeriod{33};

// Where the beat gets its time; tests pass a manual clock and a sleep that
// only moves it.
struct LevelTiming {
  const Clock& clock;
  std::function<asio::awaitable<void>(std::chrono::steady_clock::duration)> sleep;
};

LevelTiming real_level_timing();

// Calls `on_tick` on every tick until `token` fires.
asio::awaitable<void> run_level_ticks(LevelTiming timing, CancelToken token, std::function<void()> on_tick);

// The event payload for a meter level: the level as a fraction of full
// scale, a 32-bit float in its shortest JSON form ("0.6666", "1.0").
std::string level_payload(std::uint32_t level);

}  // namespace zarvo::audio
