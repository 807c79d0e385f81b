#pragma once
// An uncompressed image, four bytes per pixel in the order R, G, B, A.

#include <cstdint>
#include <vector>

namespace zarvo::platform {

struct RgbaImage {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> rgba;

  bool empty() const { return width <= 0 || height <= 0; }
};

}  // namespace zarvo::platform
