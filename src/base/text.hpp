#pragma once
// Unicode rules over ICU, with the meaning Rust's standard library gives
// them (the stored data and the pages were written against those rules).
// Texts are UTF-8; functions other than is_valid_utf8 and valid_utf8 expect
// valid input.

#include <cstddef>
#include <string>
#include <string_view>

namespace zarvo::text {

// The White_Space property (like str::trim).
bool is_white_space(char32_t code_point);
// Alphabetic or numeric (Nd, Nl, No), like char::is_alphanumeric.
bool is_alphanumeric(char32_t code_point);

std::string_view trim(std::string_view text);
// White space off the end only (like str::trim_end).
std::string_view trim_end(std::string_view text);
bool is_blank(std::string_view text);

// Full lower-casing with the final-sigma rule, like str::to_lowercase.
std::string to_lowercase(std::string_view text);

// Number of Unicode scalar values.
std::size_t char_count(std::string_view text);

// Well-formed UTF-8: no overlong forms, no surrogates, nothing above U+10FFFF.
bool is_valid_utf8(std::string_view bytes);

// The bytes as UTF-8, every ill-formed sequence replaced by U+FFFD (like
// String::from_utf8_lossy).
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

}  // namespace zarvo::text
