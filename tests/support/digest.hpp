#pragma once
// SHA-256 of bytes in memory, for catalogue rows and release records that
// describe content a test made itself.

#include <string>
#include <string_view>

namespace zarvo::testing {

// 64 lower-case hexadecimal characters.
std::string sha256_hex(std::string_view bytes);

}  // namespace zarvo::testing
