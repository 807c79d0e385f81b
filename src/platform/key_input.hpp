#pragma once
// Synthetic keyboard input. Everything sent here reaches the system marked
// as the program's own input (on Windows the tag "ZVIN", 0x5A56494E, in the
// extra information; on X11 the XTEST device), so the program's keyboard
// hook lets it pass instead of reacting to it.

#include <cstddef>
#include <cstdint>
#include <span>

namespace zarvo::platform {

struct KeyInput {
  std::uint16_t virtual_key = 0;  // Windows virtual-key code
  bool key_up = false;
  // The input types one UTF-16 code unit, carried in `virtual_key`, instead
  // of pressing a key (KEYEVENTF_UNICODE).
  bool unicode = false;

  bool operator==(const KeyInput&) const = default;
};

inline KeyInput key_down(std::uint16_t virtual_key) { return {virtual_key, false}; }
inline KeyInput key_up(std::uint16_t virtual_key) { return {virtual_key, true}; }
inline KeyInput unicode_down(char16_t unit) { return {unit, false, true}; }
inline KeyInput unicode_up(char16_t unit) { return {unit, true, true}; }

class KeyInputSender {
 public:
  virtual ~KeyInputSender() = default;
  // Sends the whole batch in one go, in order; returns how many inputs the
  // system accepted (fewer than given when it blocked the rest).
  virtual std::size_t send(std::span<const KeyInput> inputs) = 0;
  // How many of `inputs`, from the start, this keyboard can type at all;
  // fewer where the desktop types only what its layout carries. Nothing is
  // sent.
  virtual std::size_t typable(std::span<const KeyInput> inputs) { return inputs.size(); }
  // Reads ahead what the next send needs (the keyboard's layout), so that
  // the keys go out sooner once the text is there.
  virtual void prepare() {}
};

}  // namespace zarvo::platform
