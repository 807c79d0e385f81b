#pragma once
// The keymap of the program's own virtual keyboard, as XKB text. The keys
// that virtual-key codes name sit where a US keyboard has them (programs
// that bind shortcuts to key positions find Ctrl+V where they expect it);
// every other key code carries one character, so any text types exactly
// whatever layout the user has. Characters that no code carries yet are
// bound to the code unused longest, which changes the keymap; a compositor
// hands a changed keymap to the focused program before the keys that follow
// it, so no pause is needed.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zarvo::platform {

struct VirtualKey {
  std::uint32_t code = 0;       // evdev code, as the protocol sends keys
  std::uint32_t modifiers = 0;  // the modifier the key sets while down (XKB mask)
};

class VirtualKeyboardKeymap {
 public:
  VirtualKeyboardKeymap();

  // The key of a Windows virtual-key code; none when the keyboard has none.
  std::optional<VirtualKey> key_for(std::uint16_t virtual_key) const;

  struct Placement {
    // Evdev codes of the leading characters that one keymap carries.
    std::vector<std::uint32_t> codes;
    // The keymap changed and must go to the compositor before the keys.
    bool changed = false;
  };
  // As many leading characters as one keymap can carry at once, binding
  // those that no code carries yet. A character no key can type (a control
  // character) gives no code and ends the placement.
  Placement place(std::u32string_view text);

  std::string text() const;

  // Whether a character can be typed at all.
  static bool typable(char32_t c);

 private:
  struct CharacterCode {
    std::uint32_t code;
    char32_t character = 0;  // 0: none yet
    std::uint64_t last_use = 0;
  };
  std::vector<CharacterCode> characters_;
  std::uint64_t uses_ = 0;
};

}  // namespace zarvo::platform
