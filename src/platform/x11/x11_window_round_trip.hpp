#pragma once
// The window answers a _NET_WM_PING once its program has read the events
// the server queued for it before the ping, the keys of an XTest sender
// that synchronised with the server first included. A toolkit may answer as
// it reads, just before its widgets take the keys read with the ping. A
// window without ping support is asked through the server only, which shows
// no more than that the server has handed the events on.

#include <memory>
#include <mutex>

#include "platform/window_round_trip.hpp"
#include "platform/x11/x11_display.hpp"

namespace zarvo::platform {

class X11WindowRoundTrip final : public WindowRoundTrip {
 public:
  explicit X11WindowRoundTrip(X11Display display);
  static Result<std::unique_ptr<X11WindowRoundTrip>> open();
  bool answers(WindowId window, std::chrono::milliseconds limit) override;

 private:
  bool supports_ping(Window window);
  bool ping(Window window, std::chrono::milliseconds limit);
  bool ping_listening(Window window, std::chrono::milliseconds limit);

  std::mutex mutex_;
  X11Display display_;
  long next_stamp_ = 1;
};

}  // namespace zarvo::platform
