#pragma once
// The active window as the window manager announces it (_NET_ACTIVE_WINDOW),
// with its owner from the X server (X-Resource) and /proc.

#include <memory>
#include <mutex>
#include <optional>

#include "platform/foreground_window.hpp"
#include "platform/terminal_emulators.hpp"
#include "platform/window_activation.hpp"
#include "platform/x11/x11_display.hpp"

namespace zarvo::platform {

class X11ForegroundWindow final : public ForegroundWindow, public WindowActivation {
 public:
  explicit X11ForegroundWindow(X11Display display);
  static Result<std::unique_ptr<X11ForegroundWindow>> open();

  std::optional<ForegroundFacts> foreground() override;
  // Root may inject into every user's windows.
  bool own_process_elevated() override;
  bool runs_terminal(std::uint32_t process_id) override;
  Result<void> activate(WindowId window) override;

  // The process of the window with the X server's input focus: absent when
  // no window has it, 0 when the window names no process.
  std::optional<std::uint32_t> keyboard_process();
  // The process of `window`; 0 when none is known.
  std::uint32_t process_of_window(WindowId window);

 private:
  Result<void> ask_to_activate(WindowId window);
  static bool holds_terminal_master(std::uint32_t process_id);
  // 0 when no process is known for the window.
  std::uint32_t process_of(Window window) const;
  std::mutex mutex_;
  X11Display display_;
  // Servers before X-Resource 1.2 only have the window's own word.
  bool server_knows_pids_ = false;
  // The desktop entries, read when a terminal is first asked about.
  std::once_flag emulators_read_;
  std::optional<TerminalEmulators> emulators_;
};

}  // namespace zarvo::platform
