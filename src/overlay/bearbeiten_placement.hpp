#pragma once
// Where the edit window opens: 12 logical pixels right of and below the mouse
// pointer, pushed back inside the work area of the monitor under it.

#include <optional>

#include "platform/geometry.hpp"
#include "platform/pointer_monitors.hpp"

namespace zarvo::overlay {

inline constexpr double kBearbeitenWidth = 300;
inline constexpr double kBearbeitenHeight = 196;

platform::PhysicalPosition place_bearbeiten_window(platform::PointerPosition pointer,
                                                   const platform::MonitorArea& area);

// Absent (with a DEBUG line) when there is no pointer or no monitor under it:
// the window then keeps its place.
std::optional<platform::PhysicalPosition> bearbeiten_position(platform::PointerMonitors& screens);

}  // namespace zarvo::overlay
