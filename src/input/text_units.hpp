#pragma once
// The text measures of insertion and selection: characters are Unicode
// scalar values, typing works in UTF-16 code units.

#include <cstdint>
#include <string>
#include <string_view>

namespace zarvo::input {

std::uint64_t count_chars(std::string_view utf8);
// Empty, or nothing but Unicode white space.
bool is_blank(std::string_view utf8);
std::u16string to_utf16(std::string_view utf8);
// Invalid UTF-16 becomes U+FFFD.
std::string from_utf16(std::u16string_view utf16);
// Full Unicode lower-casing, not only ASCII.
std::string to_lower(std::string_view utf8);
// Equal without regard to ASCII case, over the whole length.
bool equals_ascii_nocase(std::string_view a, std::string_view b);

}  // namespace zarvo::input
