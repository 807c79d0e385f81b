/*
 * Declares a query for held keys that asks the X server anew on each call, over a connection the
 * object owns, with a mutex that lets one caller at a time use it.
 */
#pragma once
// Held keys from the server's key map.

#include <memory>
#include <mutex>

#include "platform/modifier_state.hpp"
#include "platform/x11/x11_display.hpp"

namespace zarvo::platform {

class X11ModifierState final : public ModifierState {
 public:
  explicit X11ModifierState(X11Display display) : display_(std::move(display)) {}
  static Result<std::unique_ptr<X11ModifierState>> open();
  bool is_down(std::uint16_t vk) override;
  std::vector<std::uint16_t> held_of(std::span<const std::uint16_t> vks) override;

 private:
  std::mutex mutex_;
  X11Display display_;
};

}  // namespace zarvo::platform
