/*
 * Computes the edit window's position in physical pixels from the pointer and the monitor under
 * it. The arithmetic runs in double and is rounded and saturated to 32 bits at the end.
 */
#include "overlay/bearbeiten_placement.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include "base/log.hpp"
#include "base/log_targets.hpp"

namespace zarvo::overlay {
namespace {

// Logical pixels; multiplied by the monitor's scale before use.
constexpr double kPointerOffset = 12;

// Casting NaN or an out-of-range double to an integer is undefined, so NaN becomes 0 and the rest
// is clamped first.
std::int32_t saturate(double value) {
  constexpr double kMin = std::numeric_limits<std::int32_t>::min();
  constexpr double kMax = std::numeric_limits<std::int32_t>::max();
  if (std::isnan(value)) return 0;
  return static_cast<std::int32_t>(std::clamp(value, kMin, kMax));
}

}  // namespace

platform::PhysicalPosition place_bearbeiten_window(platform::PointerPosition pointer,
                                                   const platform::MonitorArea& area) {
  const double s = area.scale;
  // With scale 2, a pointer at 1900 and an area from 0 to 1920, 1924 is cut to 1920 - 600 = 1320.
  // The outer max comes last so that the left edge wins when the window is wider than the area.
  const double x = std::max(std::min(pointer.x + kPointerOffset * s, area.left + area.width - kBearbeitenWidth * s),
                            static_cast<double>(area.left));
  const double y = std::max(std::min(pointer.y + kPointerOffset * s, area.top + area.height - kBearbeitenHeight * s),
                            static_cast<double>(area.top));
  // std::round rounds halves away from zero.
  return {saturate(std::round(x)), saturate(std::round(y))};
}

std::optional<platform::PhysicalPosition> bearbeiten_position(platform::PointerMonitors& screens) {
  const auto pointer = screens.pointer();
  if (!pointer) {
    log::debug(kBearbeitenLogTarget, "Kein Mauszeiger ermittelbar, Fenster bleibt an seinem Platz");
    return std::nullopt;
  }
  const auto area = screens.monitor_at(saturate(pointer->x), saturate(pointer->y));
  if (!area) {
    log::debug(kBearbeitenLogTarget, "Kein Bildschirm unter dem Zeiger, Fenster bleibt an seinem Platz");
    return std::nullopt;
  }
  return place_bearbeiten_window(*pointer, *area);
}

}  // namespace zarvo::overlay
