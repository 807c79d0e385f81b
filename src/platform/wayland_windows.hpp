#pragma once
// The window in front on a Wayland desktop, whoever tells it (the
// compositor's toplevel list, the accessibility bus): Wayland names no
// window's process, so nothing is elevated and no terminal is known by its
// process. Where nobody tells it, the window in front cannot be known at
// all: then every look gives one and the same unknown window, so that an
// insertion neither refuses it nor thinks the window changed.

#include "platform/foreground_window.hpp"
#include "platform/window_activation.hpp"
#include "platform/window_round_trip.hpp"

namespace zarvo::platform {

class WaylandWindows : public ForegroundWindow, public WindowActivation, public WindowRoundTrip {
 public:
  bool own_process_elevated() override { return false; }
  // Wayland names no window's process.
  bool runs_terminal(std::uint32_t) override { return false; }
};

// The stand-in where nobody tells the window in front.
class UnknownWindows final : public WaylandWindows {
 public:
  std::optional<ForegroundFacts> foreground() override;
  Result<void> activate(WindowId window) override;
  bool answers(WindowId window, std::chrono::milliseconds limit) override;
};

}  // namespace zarvo::platform
