#pragma once
// The Unicode steps of the speech side that base/text does not offer.

#include <string>
#include <string_view>

namespace zarvo::speech::unicode {

// The bytes as UTF-8, every invalid sequence replaced by U+FFFD.
std::string valid_utf8(std::string_view bytes);
std::string_view trim_end_white_space(std::string_view text);
// Every run of white space becomes one blank; none at either end.
std::string squeeze_white_space(std::string_view text);
// The alphanumeric characters, each replaced by its own full lower-case
// mapping.
std::string alphanumeric_key(std::string_view text);

}  // namespace zarvo::speech::unicode
