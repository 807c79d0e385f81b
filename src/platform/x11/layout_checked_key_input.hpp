#pragma once
// Typing through a keyboard that types only what the current layout
// carries (GNOME's RemoteDesktop, which drops a keysym it finds on no key
// without telling the caller): each character is looked up in the layout
// first, as XWayland has it from the compositor, and the first one it lacks
// ends the batch there, so the insertion tells the user instead of calling
// the text inserted.

#include <memory>
#include <mutex>

#include "platform/key_input.hpp"
#include "platform/x11/x11_display.hpp"

namespace zarvo::platform {

class LayoutCheckedKeyInput final : public KeyInputSender {
 public:
  LayoutCheckedKeyInput(X11Display display, std::shared_ptr<KeyInputSender> keys)
      : display_(std::move(display)), keys_(std::move(keys)) {}
  std::size_t send(std::span<const KeyInput> inputs) override;
  void prepare() override { keys_->prepare(); }
  // How many of `inputs` from the start the layout carries.
  std::size_t typable(std::span<const KeyInput> inputs) override;

 private:
  std::mutex mutex_;
  X11Display display_;
  std::shared_ptr<KeyInputSender> keys_;
};

}  // namespace zarvo::platform
