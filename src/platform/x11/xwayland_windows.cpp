#include "platform/x11/xwayland_windows.hpp"

#include <unistd.h>

namespace zarvo::platform {

XWaylandWindows::XWaylandWindows(std::shared_ptr<X11ForegroundWindow> x_windows,
                                 std::shared_ptr<X11WindowRoundTrip> x_round_trip,
                                 std::shared_ptr<WaylandWindows> wayland)
    : x_windows_(std::move(x_windows)), x_round_trip_(std::move(x_round_trip)), wayland_(std::move(wayland)) {}

Result<std::unique_ptr<XWaylandWindows>> XWaylandWindows::open(std::shared_ptr<WaylandWindows> wayland) {
  auto x_windows = X11ForegroundWindow::open();
  TRY(x_windows);
  auto x_round_trip = X11WindowRoundTrip::open();
  TRY(x_round_trip);
  return std::make_unique<XWaylandWindows>(std::move(*x_windows), std::move(*x_round_trip), std::move(wayland));
}

std::optional<ForegroundFacts> XWaylandWindows::foreground() {
  if (auto facts = x_windows_->foreground()) {
    std::lock_guard lock(mutex_);
    x_seen_.insert(facts->window);
    return facts;
  }
  return wayland_->foreground();
}

// The process is looked at in /proc, wherever its windows are shown.
bool XWaylandWindows::runs_terminal(std::uint32_t process_id) { return x_windows_->runs_terminal(process_id); }

// The X server knows which X program has the keys, and while one of this
// program's own windows has them (the edit window, the main window) no
// Wayland window has them either.
std::optional<bool> XWaylandWindows::holds_keyboard(WindowId window) {
  const auto keys_with = x_windows_->keyboard_process();
  if (is_x_window(window)) {
    if (!keys_with) return false;
    const std::uint32_t owner = x_windows_->process_of_window(window);
    if (*keys_with == 0 || owner == 0) return std::nullopt;
    return *keys_with == owner;
  }
  if (keys_with == static_cast<std::uint32_t>(::getpid())) return false;
  return wayland_->holds_keyboard(window);
}

bool XWaylandWindows::is_x_window(WindowId window) {
  std::lock_guard lock(mutex_);
  return x_seen_.contains(window);
}

Result<void> XWaylandWindows::activate(WindowId window) {
  return is_x_window(window) ? x_windows_->activate(window) : wayland_->activate(window);
}

bool XWaylandWindows::answers(WindowId window, std::chrono::milliseconds limit) {
  return is_x_window(window) ? x_round_trip_->answers(window, limit) : wayland_->answers(window, limit);
}

}  // namespace zarvo::platform
