#pragma once
// The X11 insertion parts as the program opens them on an X display, for
// the tests and benchmarks that insert into real windows.

#include <memory>

#include "platform/insertion_parts.hpp"
#include "platform/x11/x11_clipboard.hpp"
#include "platform/x11/x11_foreground_window.hpp"
#include "platform/x11/x11_key_input.hpp"
#include "platform/x11/x11_modifier_state.hpp"
#include "platform/x11/x11_window_round_trip.hpp"

namespace zarvo::testing {

class X11InsertionParts {
 public:
  X11InsertionParts() {
    auto windows = platform::X11ForegroundWindow::open();
    auto round_trip = platform::X11WindowRoundTrip::open();
    auto clipboard = platform::X11Clipboard::open_desktop();
    auto keys = platform::X11KeyInputSender::open();
    auto held = platform::X11ModifierState::open();
    if (!windows || !round_trip || !clipboard || !keys || !held) return;
    windows_ = std::move(*windows);
    round_trip_ = std::move(*round_trip);
    parts_ = {windows_, windows_, round_trip_, std::move(*clipboard), std::move(*keys), std::move(*held), nullptr};
  }
  // False without an X server or when a part could not be opened.
  bool ready() const { return parts_.keys != nullptr; }
  const platform::InsertionParts& parts() const { return parts_; }
  platform::X11ForegroundWindow& windows() { return *windows_; }
  platform::X11WindowRoundTrip& round_trip() { return *round_trip_; }

 private:
  std::shared_ptr<platform::X11ForegroundWindow> windows_;
  std::shared_ptr<platform::X11WindowRoundTrip> round_trip_;
  platform::InsertionParts parts_;
};

}  // namespace zarvo::testing
