#pragma once
// Bringing a window to the front with the keyboard focus.

#include "base/result.hpp"
#include "platform/foreground_window.hpp"

namespace zarvo::platform {

class WindowActivation {
 public:
  virtual ~WindowActivation() = default;
  // Asks the window manager; the window may come to the front a little later.
  virtual Result<void> activate(WindowId window) = 0;
};

}  // namespace zarvo::platform
