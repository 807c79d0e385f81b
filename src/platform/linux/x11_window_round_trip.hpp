#pragma once
// The window answers a _NET_WM_PING once its program has worked through the
// events before it; a window without ping support is asked through the
// server only.

#include <memory>
#include <mutex>

#include "platform/linux/x11_display.hpp"
#include "platform/window_round_trip.hpp"

namespace zarvo::platform {

class X11WindowRoundTrip final : public WindowRoundTrip {
 public:
  explicit X11WindowRoundTrip(X11Display display);
  static Result<std::unique_ptr<X11WindowRoundTrip>> open();
  bool answers(WindowId window, std::chrono::milliseconds limit) override;

 private:
  bool supports_ping(Window window);
  bool ping(Window window, std::chrono::milliseconds limit);

  std::mutex mutex_;
  X11Display display_;
  long next_stamp_ = 1;
};

}  // namespace zarvo::platform
