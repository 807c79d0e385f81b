#pragma once
// A pointer and monitors for unit tests.

#include <vector>

#include "platform/pointer_monitors.hpp"

namespace zarvo::platform::fake {

class FakePointerMonitors final : public PointerMonitors {
 public:
  std::optional<PointerPosition> pointer() override { return pointer_; }
  // The monitor whose work area holds the point.
  std::optional<MonitorArea> monitor_at(std::int32_t x, std::int32_t y) override {
    for (const auto& m : monitors_)
      if (x >= m.left && x < m.left + m.width && y >= m.top && y < m.top + m.height) return m;
    return std::nullopt;
  }
  void set_pointer(std::optional<PointerPosition> position) { pointer_ = position; }
  void add_monitor(MonitorArea area) { monitors_.push_back(area); }

 private:
  std::optional<PointerPosition> pointer_;
  std::vector<MonitorArea> monitors_;
};

}  // namespace zarvo::platform::fake
