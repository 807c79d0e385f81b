/*
 * Works out the bar's size and corner for a chosen position and applies them to the window. The
 * position selects a shape and a pair of factors, and the factors share out the space left free by
 * bar and margins. The arithmetic is in logical pixels, so monitor bounds are divided by the scale
 * first.
 */
#include "overlay/voice_bar_placement.hpp"

#include <algorithm>

#include "base/log.hpp"

namespace zarvo::overlay {
namespace {

constexpr double kMargin = 48;
constexpr double kBottomExtra = 48;
constexpr platform::LogicalSize kLying{520, 110};
constexpr platform::LogicalSize kUpright{110, 520};

// Share of the free space that goes left of the bar (column) and above it (row), from 0 to 1.
struct Factors {
  double column = 0;
  double row = 0;
};

Factors factors(core::BarPosition position) {
  using enum core::BarPosition;
  switch (position) {
    case top_left: return {0, 0};
    case top_center: return {0.5, 0};
    case top_right: return {1, 0};
    case middle_left: return {0, 0.5};
    case center: return {0.5, 0.5};
    case middle_right: return {1, 0.5};
    case bottom_left: return {0, 1};
    case bottom_center: return {0.5, 1};
    case bottom_right: return {1, 1};
  }
  // A value that matches no case is placed like bottom_center.
  return {0.5, 1};
}

}  // namespace

platform::LogicalSize voicebar_size(core::BarPosition position) {
  const bool side = position == core::BarPosition::middle_left || position == core::BarPosition::middle_right;
  return side ? kUpright : kLying;
}

platform::LogicalPosition voicebar_position(core::BarPosition position, const platform::MonitorInfo& monitor) {
  const double scale = monitor.scale_factor;
  const platform::LogicalSize bar = voicebar_size(position);
  // On a monitor too small for bar and margins the difference is negative; clamped to 0, the bar
  // stays at the left margin in every column.
  const double free_width = std::max(monitor.bounds.width / scale - bar.width - 2 * kMargin, 0.0);
  // The extra bottom space also lifts the middle row, to 24 pixels above the monitor's centre.
  const double free_height = std::max(monitor.bounds.height / scale - bar.height - 2 * kMargin - kBottomExtra, 0.0);
  const Factors f = factors(position);
  // For bottom_center on 1920x1080 at scale 1 and origin 0, 1304 x 826 is free, so the corner is
  // (48 + 652, 48 + 826) = (700, 874), with 96 left below the bar.
  return {monitor.bounds.x / scale + kMargin + f.column * free_width,
          monitor.bounds.y / scale + kMargin + f.row * free_height};
}

void place_voicebar(platform::Desktop& desktop, core::BarPosition position) {
  // A failed resize does not stop the move, which still reckons with the wanted size.
  if (auto sized = desktop.set_size(kVoicebarLabel, voicebar_size(position)); !sized) {
    log::warn(kOverlayLogTarget, "Grösse der Leiste konnte nicht gesetzt werden", {{"error", sized.error()}});
  }
  const auto monitor = desktop.current_monitor(kVoicebarLabel);
  // Covers both a failed query and one that succeeded but found no monitor.
  if (!monitor || !*monitor) {
    log::debug(kOverlayLogTarget, "Kein Bildschirm ermittelbar, Leiste bleibt an ihrem Platz");
    return;
  }
  const auto at = voicebar_position(position, **monitor);
  if (auto placed = desktop.set_position(kVoicebarLabel, at); !placed) {
    log::warn(kOverlayLogTarget, "Leiste konnte nicht platziert werden", {{"error", placed.error()}});
    return;
  }
  log::debug(kOverlayLogTarget, "Leiste platziert", {{"x", at.x}, {"y", at.y}});
}

}  // namespace zarvo::overlay
