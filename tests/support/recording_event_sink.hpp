/*
 * Collects emitted events in memory and hands out copies of them. One mutex guards both the list
 * and the failure switch, so emitting and inspecting may happen on different threads. A failure
 * armed beforehand hits the next emit and then clears itself.
 */
#pragma once
// An event sink that keeps what it was given, for tests.

#include <mutex>
#include <string>
#include <vector>

#include "base/event_sink.hpp"

namespace zarvo::testing {

struct RecordedEvent {
  std::string name;
  std::string payload_json;
};

class RecordingEventSink final : public EventSink {
 public:
  Result<void> emit(std::string_view event, std::string payload_json) override {
    std::lock_guard lock(mutex_);
    if (fail_next_) {
      fail_next_ = false;
      // The refused event is not recorded, so a test sees only events that got through.
      return fail(AppError::internal("Fenster nicht erreichbar"));
    }
    events_.push_back({std::string(event), std::move(payload_json)});
    return {};
  }
  std::vector<RecordedEvent> events() const {
    std::lock_guard lock(mutex_);
    // A copy, so the caller can walk it while more events arrive.
    return events_;
  }
  std::vector<RecordedEvent> named(std::string_view name) const {
    std::lock_guard lock(mutex_);
    std::vector<RecordedEvent> out;
    for (const auto& e : events_)
      if (e.name == name) out.push_back(e);
    return out;
  }
  void fail_next_emit() {
    std::lock_guard lock(mutex_);
    fail_next_ = true;
  }

 private:
  mutable std::mutex mutex_;
  std::vector<RecordedEvent> events_;
  bool fail_next_ = false;
};

}  // namespace zarvo::testing
