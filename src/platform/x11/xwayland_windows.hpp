#pragma once
// The window in front in a Wayland session with XWayland whose compositor
// lists no windows (GNOME, KDE Plasma for a program it does not trust):
// while an X program has the focus, XWayland's window manager names it
// (_NET_ACTIVE_WINDOW, with its process), also for the programs the
// accessibility bus does not know (xterm and most terminals, Java and
// older Electron programs); while a Wayland window has it, the X display
// names none and the compositor's side answers.

#include <memory>
#include <mutex>
#include <unordered_set>

#include "platform/wayland_windows.hpp"
#include "platform/x11/x11_foreground_window.hpp"
#include "platform/x11/x11_window_round_trip.hpp"

namespace zarvo::platform {

class XWaylandWindows final : public WaylandWindows {
 public:
  XWaylandWindows(std::shared_ptr<X11ForegroundWindow> x_windows, std::shared_ptr<X11WindowRoundTrip> x_round_trip,
                  std::shared_ptr<WaylandWindows> wayland);
  // Fails when the X display does not answer.
  static Result<std::unique_ptr<XWaylandWindows>> open(std::shared_ptr<WaylandWindows> wayland);

  std::optional<ForegroundFacts> foreground() override;
  bool runs_terminal(std::uint32_t process_id) override;
  std::optional<bool> holds_keyboard(WindowId window) override;
  Result<void> activate(WindowId window) override;
  bool answers(WindowId window, std::chrono::milliseconds limit) override;

 private:
  bool is_x_window(WindowId window);

  std::shared_ptr<X11ForegroundWindow> x_windows_;
  std::shared_ptr<X11WindowRoundTrip> x_round_trip_;
  std::shared_ptr<WaylandWindows> wayland_;
  // The X windows named so far, so that a window's later questions go
  // where it came from.
  std::mutex mutex_;
  std::unordered_set<WindowId> x_seen_;
};

}  // namespace zarvo::platform
