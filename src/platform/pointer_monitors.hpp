#pragma once
// Where the mouse pointer is and which monitor lies under it, in physical
// pixels.

#include <cstdint>
#include <optional>

#include "platform/geometry.hpp"

namespace zarvo::platform {

struct MonitorArea {
  // Work area: the monitor without panels and docks.
  std::int32_t left = 0;
  std::int32_t top = 0;
  std::int32_t width = 0;
  std::int32_t height = 0;
  double scale = 1.0;  // dots per inch / 96
};

class PointerMonitors {
 public:
  virtual ~PointerMonitors() = default;
  virtual std::optional<PointerPosition> pointer() = 0;
  virtual std::optional<MonitorArea> monitor_at(std::int32_t x, std::int32_t y) = 0;
};

}  // namespace zarvo::platform
