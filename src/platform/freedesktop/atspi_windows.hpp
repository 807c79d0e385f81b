#pragma once
// The window in front as the accessibility bus (AT-SPI) tells it, where the
// compositor lists no windows (GNOME, KDE Plasma for a program it does not
// trust): GTK and Qt programs report each window's activation there with
// the program's bus connection, whose process the bus names. A thread of
// its own listens and keeps the latest, so asking costs nothing. Windows of
// programs that do not speak AT-SPI (XWayland's, most terminals) leave the
// target unknown, as without this.

#include <memory>

#include "base/result.hpp"
#include "platform/wayland_windows.hpp"

namespace zarvo::platform {

class AtspiWindows final : public WaylandWindows {
 public:
  // Fails when the session has no accessibility bus.
  static Result<std::unique_ptr<AtspiWindows>> open();
  ~AtspiWindows() override;
  AtspiWindows(const AtspiWindows&) = delete;
  AtspiWindows& operator=(const AtspiWindows&) = delete;

  std::optional<ForegroundFacts> foreground() override;
  std::optional<bool> holds_keyboard(WindowId window) override;
  Result<void> activate(WindowId window) override;
  bool answers(WindowId window, std::chrono::milliseconds limit) override;

  struct Listener;

 private:
  explicit AtspiWindows(std::unique_ptr<Listener> listener);
  std::unique_ptr<Listener> listener_;
  UnknownWindows unknown_;
};

}  // namespace zarvo::platform
