#pragma once
// Synthetic keys through XTest. A character that no key produces without
// modifiers is typed by binding its keysym to a spare key code for the
// moment; the mapping is put back once the keys are out.

#include <cstdint>
#include <mutex>
#include <string_view>
#include <vector>

#include "platform/linux/x11_display.hpp"

namespace zarvo::platform {

class X11SyntheticKeys {
 public:
  explicit X11SyntheticKeys(X11Display display);
  static Result<X11SyntheticKeys> open();
  X11SyntheticKeys(X11SyntheticKeys&& other) noexcept
      : display_(std::move(other.display_)), spare_codes_(std::move(other.spare_codes_)) {}

  // A Windows virtual key; false when the keyboard has no such key.
  bool key(std::uint16_t vk, bool down);
  // Presses and releases each character; false when one could not be sent.
  bool type(std::u32string_view text);

 private:
  KeyCode direct_code(KeySym keysym) const;
  void bind(const std::vector<std::pair<KeyCode, KeySym>>& bindings);
  bool tap(KeyCode code);

  std::mutex mutex_;
  X11Display display_;
  std::vector<KeyCode> spare_codes_;
};

}  // namespace zarvo::platform
