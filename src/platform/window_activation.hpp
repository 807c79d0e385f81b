#pragma once
// Bringing a window to the front with the keyboard focus.

#include "base/result.hpp"
#include "platform/foreground_window.hpp"

namespace zarvo::platform {

class WindowActivation {
 public:
  virtual ~WindowActivation() = default;
  // Asks the window manager and returns once the window is in front; fails
  // when the manager refuses or has not obeyed within a bounded wait.
  virtual Result<void> activate(WindowId window) = 0;
};

}  // namespace zarvo::platform
