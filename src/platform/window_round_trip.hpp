#pragma once
// "Has the window worked through what we sent it?": a round trip to the
// window's program with a time limit, so a paste is not undone before the
// target has read the clipboard.

#include <chrono>

#include "platform/foreground_window.hpp"

namespace zarvo::platform {

class WindowRoundTrip {
 public:
  virtual ~WindowRoundTrip() = default;
  // False when the window did not answer within `limit` (or is no window).
  virtual bool answers(WindowId window, std::chrono::milliseconds limit) = 0;
};

}  // namespace zarvo::platform
