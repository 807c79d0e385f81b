#pragma once
// The Unicode rules the speech side needs (White_Space, alphanumerics, full
// lower-casing, lossy UTF-8 decoding), over ICU. Input is UTF-8 that has
// already been made valid where it came from the library.

#include <cstddef>
#include <string>
#include <string_view>

namespace zarvo::speech::text {

// The bytes as UTF-8, every invalid sequence replaced by U+FFFD.
std::string valid_utf8(std::string_view bytes);
bool is_valid_utf8(std::string_view bytes);

std::string_view trim_white_space(std::string_view text);
std::string_view trim_end_white_space(std::string_view text);
// Every run of white space becomes one blank; none at either end.
std::string squeeze_white_space(std::string_view text);
// The alphanumeric characters (Alphabetic or Numeric), each lower-cased.
std::string alphanumeric_key(std::string_view text);
std::string to_lower(std::string_view text);
std::size_t scalar_count(std::string_view text);

}  // namespace zarvo::speech::text
