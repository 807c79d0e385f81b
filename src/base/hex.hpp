#pragma once
// Bytes as lower-case hexadecimal text, two digits a byte.

#include <span>
#include <string>

namespace zarvo {

std::string hex_text(std::span<const unsigned char> bytes);

}  // namespace zarvo
