#pragma once
// In-memory desktop windows for unit tests: what is in front, which windows
// hang, and the activations asked for.

#include <chrono>
#include <deque>
#include <mutex>
#include <set>
#include <utility>
#include <vector>

#include "base/clock.hpp"
#include "platform/foreground_window.hpp"
#include "platform/window_activation.hpp"
#include "platform/window_round_trip.hpp"

namespace zarvo::platform::fake {

class FakeWindows final : public ForegroundWindow, public WindowActivation, public WindowRoundTrip {
 public:
  // A hung window lets `limit` pass on this clock before giving up.
  explicit FakeWindows(ManualClock* clock = nullptr) : clock_(clock) {}

  std::optional<ForegroundFacts> foreground() override;
  bool own_process_elevated() override { return self_elevated_; }
  bool runs_terminal(std::uint32_t process_id) override;
  Result<void> activate(WindowId window) override;
  bool answers(WindowId window, std::chrono::milliseconds limit) override;
  std::optional<bool> holds_keyboard(WindowId window) override;

  // The window in front from now on (absent: none).
  void set_foreground(std::optional<ForegroundFacts> facts);
  // One answer per look, in order; the last one stays.
  void set_foreground_sequence(std::deque<std::optional<ForegroundFacts>> answers);
  // Activation brings a window known by these facts to the front.
  void add_window(ForegroundFacts facts);
  // Whether the window asked about has the keyboard: one answer per ask, in
  // order, the last one stays; none (the desktop cannot tell) until set.
  void set_keyboard_answers(std::deque<std::optional<bool>> answers);
  void set_hung(WindowId window) { hung_.insert(window); }
  void set_self_elevated(bool elevated) { self_elevated_ = elevated; }
  // The process holds a terminal's master side open.
  void set_terminal_process(std::uint32_t process_id);

  std::size_t foreground_queries() const { return queries_; }
  std::size_t terminal_looks() const { return terminal_looks_; }
  std::vector<std::pair<WindowId, std::chrono::milliseconds>> round_trips() const { return round_trips_; }

 private:
  ManualClock* clock_;
  std::mutex mutex_;
  std::deque<std::optional<ForegroundFacts>> answers_{std::nullopt};
  std::deque<std::optional<bool>> keyboard_answers_{std::nullopt};
  std::vector<ForegroundFacts> windows_;
  std::set<WindowId> hung_;
  std::vector<std::pair<WindowId, std::chrono::milliseconds>> round_trips_;
  std::set<std::uint32_t> terminal_processes_;
  std::size_t queries_ = 0;
  std::size_t terminal_looks_ = 0;
  bool self_elevated_ = false;
};

}  // namespace zarvo::platform::fake
