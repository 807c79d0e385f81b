#pragma once
// Stepping through valid UTF-8 one scalar value at a time.

#include <cstddef>
#include <string_view>

namespace zarvo::core {

struct CodePoint {
  char32_t value;
  std::size_t length;  // bytes
};

// The scalar value that starts at byte `at` of valid UTF-8.
inline CodePoint code_point_at(std::string_view text, std::size_t at) {
  const auto lead = static_cast<unsigned char>(text[at]);
  const std::size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
  char32_t value = length == 1 ? lead : lead & (0x7F >> length);
  for (std::size_t i = 1; i < length; ++i) value = (value << 6) | (static_cast<unsigned char>(text[at + i]) & 0x3F);
  return {value, length};
}

inline bool is_continuation_byte(char byte) { return (static_cast<unsigned char>(byte) & 0xC0) == 0x80; }

// The scalar value that ends at byte `end` (exclusive), end > 0.
inline CodePoint code_point_before(std::string_view text, std::size_t end) {
  auto begin = end - 1;
  while (begin > 0 && is_continuation_byte(text[begin])) --begin;
  return code_point_at(text, begin);
}

}  // namespace zarvo::core
