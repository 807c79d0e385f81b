#pragma once
// Synthetic keys in a Wayland session with XWayland. XWayland hands an X
// program the compositor's keys through a keymap of its own, which loses
// characters the program's virtual keyboard carries; and keys it gets that
// way look like the user's own to the X11 hook running inside it. So while
// an X program has the focus (the X server names an active window) the keys
// go in through the X server (XTest), exactly as typed and marked as the
// program's own; every other window gets them through the compositor.

#include <memory>

#include "platform/foreground_window.hpp"
#include "platform/key_input.hpp"

namespace zarvo::platform {

class XWaylandRoutedKeys final : public KeyInputSender {
 public:
  // `x_windows`: the X display's active window, none while a Wayland window
  // has the focus.
  XWaylandRoutedKeys(std::shared_ptr<KeyInputSender> compositor, std::shared_ptr<KeyInputSender> x_server,
                     std::shared_ptr<ForegroundWindow> x_windows);
  std::size_t send(std::span<const KeyInput> inputs) override;
  std::size_t typable(std::span<const KeyInput> inputs) override;

 private:
  KeyInputSender& way();

  std::shared_ptr<KeyInputSender> compositor_;
  std::shared_ptr<KeyInputSender> x_server_;
  std::shared_ptr<ForegroundWindow> x_windows_;
};

}  // namespace zarvo::platform
