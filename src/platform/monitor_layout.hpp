#pragma once
// Which monitor's work area holds a point, from the monitors the display
// reports and the one work area the window manager announces. That work area
// (EWMH's _NET_WORKAREA) spans the whole screen on a desktop of several
// monitors, so it is cut to the monitor that holds the point.

#include <cstdint>
#include <optional>
#include <span>

#include "platform/pointer_monitors.hpp"

namespace zarvo::platform {

struct ScreenRect {
  std::int32_t left = 0;
  std::int32_t top = 0;
  std::int32_t width = 0;
  std::int32_t height = 0;
};

// None when no monitor holds (x, y). A work area that misses the monitor
// leaves the monitor whole.
std::optional<MonitorArea> monitor_area_at(std::span<const ScreenRect> monitors, std::optional<ScreenRect> work_area,
                                           std::int32_t x, std::int32_t y, double scale);

}  // namespace zarvo::platform
