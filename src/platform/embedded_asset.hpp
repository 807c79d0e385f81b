#pragma once
// A front-end file built into the program, brotli-compressed. The table is
// generated at build time from the page build.

#include <cstddef>
#include <span>
#include <string_view>

namespace zarvo::platform {

struct EmbeddedAsset {
  std::string_view path;  // begins with "/"
  std::string_view content_type;
  std::span<const unsigned char> compressed;
  std::size_t original_size = 0;
};

// The program's own pages (empty when the build had no page build).
std::span<const EmbeddedAsset> embedded_assets();

}  // namespace zarvo::platform
