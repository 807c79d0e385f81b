#pragma once
// Synthetic key input through the compositor's virtual-keyboard protocol,
// on a keyboard of the program's own with its own keymap: characters type
// exactly whatever the user's layout, and the user's held keys or locks
// never mix in (the compositor hands the target this keyboard's modifiers
// with its keys). Unicode units are gathered into characters (a surrogate
// pair may span two batches).

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string_view>

#include "base/result.hpp"
#include "platform/key_input.hpp"
#include "platform/wayland/virtual_keyboard_keymap.hpp"
#include "platform/wayland/wayland_connection.hpp"

struct zwp_virtual_keyboard_v1;

namespace zarvo::platform {

class VirtualKeyboardKeyInput final : public KeyInputSender {
 public:
  // Fails when the compositor offers no virtual keyboards.
  static Result<std::unique_ptr<VirtualKeyboardKeyInput>> open(std::shared_ptr<WaylandConnection> connection);
  ~VirtualKeyboardKeyInput() override;
  std::size_t send(std::span<const KeyInput> inputs) override;

 private:
  VirtualKeyboardKeyInput(std::shared_ptr<WaylandConnection> connection, zwp_virtual_keyboard_v1* keyboard);
  bool upload_keymap();
  bool key(std::uint16_t virtual_key, bool down);
  bool type(std::u32string_view text);
  void tap(std::uint32_t code);

  std::shared_ptr<WaylandConnection> connection_;
  zwp_virtual_keyboard_v1* keyboard_;
  std::mutex mutex_;
  VirtualKeyboardKeymap keymap_;
  std::uint32_t modifiers_ = 0;
  std::optional<char16_t> pending_high_;
};

}  // namespace zarvo::platform
