#pragma once
// The two checks the hardware report makes on the names that the processor
// and the graphics driver hand out as raw bytes.

#include <string_view>

namespace zarvo::hardware {

bool is_valid_utf8(std::string_view bytes);

// Without Unicode white space at both ends; `text` must be valid UTF-8.
std::string_view trim_unicode_white_space(std::string_view text);

// The bytes up to the first NUL, or all of them when there is none.
std::string_view up_to_nul(std::string_view bytes);

}  // namespace zarvo::hardware
