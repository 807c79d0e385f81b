#pragma once
// Unicode rules over ICU: white space is the White_Space property, letters
// and digits are the Alphabetic property and the number categories, and
// lower-casing is the full mapping (the stored data and the pages rely on
// these rules).
// Texts are UTF-8; functions other than is_valid_utf8 and valid_utf8 expect
// valid input.

#include <cstddef>
#include <string>
#include <string_view>

namespace zarvo::text {

// White space off both ends (the White_Space property).
bool is_white_space(char32_t code_point);
// Alphabetic or numeric (Nd, Nl, No).
bool is_alphanumeric(char32_t code_point);

std::string_view trim(std::string_view text);
// White space off the end only.
std::string_view trim_end(std::string_view text);
bool is_blank(std::string_view text);

// Full lower-casing with the final-sigma rule.
std::string to_lowercase(std::string_view text);

// Number of Unicode scalar values.
std::size_t char_count(std::string_view text);

struct CodePoint {
  char32_t value;
  std::size_t length;  // bytes
};

// The scalar value that starts at byte `at`.
CodePoint code_point_at(std::string_view text, std::size_t at);
// The scalar value that ends at byte `end` (exclusive), end > 0.
CodePoint code_point_before(std::string_view text, std::size_t end);
// A byte inside a scalar value, not its first.
inline bool is_continuation_byte(char byte) { return (static_cast<unsigned char>(byte) & 0xC0) == 0x80; }
// Byte length of the first `chars` scalar values (all of `text` when it is
// shorter).
std::size_t prefix_bytes(std::string_view text, std::size_t chars);

// The UTF-16 code units that typing sends.
std::u16string to_utf16(std::string_view text);

// Well-formed UTF-8: no overlong forms, no surrogates, nothing above U+10FFFF.
bool is_valid_utf8(std::string_view bytes);

// The bytes as UTF-8, every maximal ill-formed sequence replaced by one
// U+FFFD.
std::string valid_utf8(std::string_view bytes);

// Every run of white space becomes one blank; none at either end.
std::string squeeze_white_space(std::string_view text);

// The alphanumeric characters, each replaced by its own full lower-case
// mapping.
std::string alphanumeric_key(std::string_view text);

// Same length, same bytes, where only A-Z and a-z count as equal.
bool eq_ignore_ascii_case(std::string_view a, std::string_view b);

// Upper-cases A-Z only; every other byte stays.
std::string ascii_uppercase(std::string_view text);

// The bytes up to the first NUL, or all of them when there is none; for
// names handed out in fixed-size buffers.
std::string_view up_to_nul(std::string_view bytes);

}  // namespace zarvo::text
