/*
 * Translates key codes and characters to X keysyms: regular ranges are computed and the other keys
 * looked up in a table, by two functions that share no state.
 */
#include "platform/keysyms.hpp"

#include <array>

namespace zarvo::platform {
namespace {

struct KeysymOf {
  std::uint16_t virtual_key;
  std::uint32_t keysym;
};

constexpr std::array<KeysymOf, 32> kKeysyms{{
    {0x08, 0xff08}, {0x09, 0xff09}, {0x0D, 0xff0d}, {0x10, 0xffe1}, {0x11, 0xffe3}, {0x12, 0xffe9}, {0x13, 0xff13},
    {0x14, 0xffe5}, {0x1B, 0xff1b}, {0x20, 0x0020}, {0x21, 0xff55}, {0x22, 0xff56}, {0x23, 0xff57}, {0x24, 0xff50},
    {0x25, 0xff51}, {0x26, 0xff52}, {0x27, 0xff53}, {0x28, 0xff54}, {0x2D, 0xff63}, {0x2E, 0xffff}, {0x5B, 0xffeb},
    {0x5C, 0xffec}, {0x5D, 0xff67}, {0xA0, 0xffe1}, {0xA1, 0xffe2}, {0xA2, 0xffe3}, {0xA3, 0xffe4}, {0xA4, 0xffe9},
    {0xA5, 0xffea}, {0x90, 0xff7f}, {0x91, 0xff14}, {0x2C, 0xff61},
}};

}  // namespace

std::uint32_t keysym_for_virtual_key(std::uint16_t virtual_key) {
  if (virtual_key >= '0' && virtual_key <= '9') return virtual_key;
  // Letters give the lower-case keysym, so 'A' (0x41) becomes 0x61.
  if (virtual_key >= 'A' && virtual_key <= 'Z') return virtual_key - 'A' + 'a';
  // Both ranges run in step: 0x70 gives 0xffbe and 0x87 gives 0xffd5.
  if (virtual_key >= 0x70 && virtual_key <= 0x87) return 0xffbe + (virtual_key - 0x70);  // F1 ..
  // A plain scan of the 32 entries; the first match wins.
  for (const auto& entry : kKeysyms) {
    if (entry.virtual_key == virtual_key) return entry.keysym;
  }
  return 0;
}

std::uint32_t keysym_for_character(char32_t code_point) {
  if (code_point == '\n' || code_point == '\r') return 0xff0d;
  if (code_point == '\t') return 0xff09;
  if (code_point == '\b') return 0xff08;
  // Latin-1 has keysyms of its own value; everything else the Unicode range.
  if ((code_point >= 0x20 && code_point <= 0x7e) || (code_point >= 0xa0 && code_point <= 0xff)) return code_point;
  // U+20AC becomes 0x010020AC; a control character not caught above lands here too.
  return 0x01000000 + code_point;
}

}  // namespace zarvo::platform
