#pragma once
// When the session actor's next tick falls due. A tick taken late is not
// made up: the next one comes a full period after it was taken. A tick that
// is due goes before the next event, so a flood of events cannot hold the
// ticks back; events wait at most for one tick.

#include <chrono>

namespace zarvo::session {

class TickSchedule {
 public:
  using TimePoint = std::chrono::steady_clock::time_point;

  // The first tick is due at `start`.
  TickSchedule(TimePoint start, std::chrono::milliseconds period) : due_(start), period_(period) {}

  TimePoint due() const { return due_; }
  bool is_due(TimePoint now) const { return now >= due_; }
  // A tick was taken at `now`.
  void taken(TimePoint now) { due_ = now + period_; }

 private:
  TimePoint due_;
  std::chrono::milliseconds period_;
};

}  // namespace zarvo::session
