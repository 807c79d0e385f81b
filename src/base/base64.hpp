#pragma once
// Standard base64 with padding (RFC 4648, section 4).

#include <optional>
#include <string>
#include <string_view>

namespace zarvo {

std::string base64_encode(std::string_view bytes);
// None for anything but whole, padded base64 text.
std::optional<std::string> base64_decode(std::string_view text);

}  // namespace zarvo
