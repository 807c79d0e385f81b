#pragma once
// Where the voice bar sits: one of nine places on the monitor it is on, 48
// logical pixels from the edges (96 from the bottom), upright at the sides.

#include <string_view>

#include "base/log_targets.hpp"
#include "core/config/settings.hpp"
#include "platform/desktop.hpp"
#include "platform/geometry.hpp"

namespace zarvo::overlay {

inline constexpr std::string_view kVoicebarLabel = "voicebar";

platform::LogicalSize voicebar_size(core::BarPosition position);
// The bar's top-left corner in logical desktop pixels. The monitor's own
// origin is added, so a bar on a second monitor lands on that monitor.
platform::LogicalPosition voicebar_position(core::BarPosition position, const platform::MonitorInfo& monitor);

// Sizes the bar, then moves it on its current monitor; without a monitor it
// keeps its place. Failures are logged, never returned.
void place_voicebar(platform::Desktop& desktop, core::BarPosition position);

}  // namespace zarvo::overlay
