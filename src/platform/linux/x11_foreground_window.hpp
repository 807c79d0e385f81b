#pragma once
// The active window as the window manager announces it (_NET_ACTIVE_WINDOW),
// with its owner from _NET_WM_PID and /proc.

#include <memory>
#include <mutex>

#include "platform/foreground_window.hpp"
#include "platform/linux/x11_display.hpp"
#include "platform/window_activation.hpp"

namespace zarvo::platform {

class X11ForegroundWindow final : public ForegroundWindow, public WindowActivation {
 public:
  explicit X11ForegroundWindow(X11Display display) : display_(std::move(display)) {}
  static Result<std::unique_ptr<X11ForegroundWindow>> open();

  std::optional<ForegroundFacts> foreground() override;
  // Root may inject into every user's windows.
  bool own_process_elevated() override;
  bool runs_terminal(std::uint32_t process_id) override;
  Result<void> activate(WindowId window) override;

 private:
  Result<void> ask_to_activate(WindowId window);
  std::mutex mutex_;
  X11Display display_;
};

}  // namespace zarvo::platform
