/*
 * Picks the first monitor rectangle that contains a point, cuts the work area to it and passes the
 * caller's scale through unchanged. Sums of an edge and a size are taken in 64 bits, so they
 * cannot overflow near the int32 limit.
 */
#include "platform/monitor_layout.hpp"

#include <algorithm>

namespace zarvo::platform {
namespace {

bool holds(const ScreenRect& rect, std::int32_t x, std::int32_t y) {
  // The right and bottom edges are exclusive: with left 0 and width 1920, x = 1919 is inside and
  // 1920 is not.
  return x >= rect.left && y >= rect.top && std::int64_t{x} < std::int64_t{rect.left} + rect.width &&
         std::int64_t{y} < std::int64_t{rect.top} + rect.height;
}

std::optional<ScreenRect> intersection(const ScreenRect& a, const ScreenRect& b) {
  const std::int64_t left = std::max(a.left, b.left);
  const std::int64_t top = std::max(a.top, b.top);
  const std::int64_t right = std::min(std::int64_t{a.left} + a.width, std::int64_t{b.left} + b.width);
  const std::int64_t bottom = std::min(std::int64_t{a.top} + a.height, std::int64_t{b.top} + b.height);
  // Rectangles that only touch share no pixel and count as disjoint.
  if (right <= left || bottom <= top) return std::nullopt;
  return ScreenRect{static_cast<std::int32_t>(left), static_cast<std::int32_t>(top),
                    static_cast<std::int32_t>(right - left), static_cast<std::int32_t>(bottom - top)};
}

}  // namespace

std::optional<MonitorArea> monitor_area_at(std::span<const ScreenRect> monitors, std::optional<ScreenRect> work_area,
                                           std::int32_t x, std::int32_t y, double scale) {
  const auto monitor = std::ranges::find_if(monitors, [&](const ScreenRect& rect) { return holds(rect, x, y); });
  if (monitor == monitors.end()) return std::nullopt;
  ScreenRect area = *monitor;
  // Monitor {1920, 0, 1920, 1080} with work area {0, 0, 3840, 1040} gives {1920, 0, 1920, 1040}.
  if (work_area) area = intersection(*monitor, *work_area).value_or(*monitor);
  return MonitorArea{area.left, area.top, area.width, area.height, scale};
}

}  // namespace zarvo::platform
