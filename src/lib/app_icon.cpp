#include "lib/app_icon.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace zarvo::lib {
namespace {

// The drawing lives in a 256-unit box; each shape is a signed distance in
// those units (negative inside), so its edge is smoothed at every size.
struct Point {
  double x;
  double y;
};

double to_segment(Point p, Point a, Point b) {
  const double dx = b.x - a.x;
  const double dy = b.y - a.y;
  const double t = std::clamp(((p.x - a.x) * dx + (p.y - a.y) * dy) / (dx * dx + dy * dy), 0.0, 1.0);
  return std::hypot(p.x - (a.x + t * dx), p.y - (a.y + t * dy));
}

double tile(Point p) {
  constexpr double kRadius = 56;
  const double qx = std::abs(p.x - 128) - (128 - kRadius);
  const double qy = std::abs(p.y - 128) - (128 - kRadius);
  return std::hypot(std::max(qx, 0.0), std::max(qy, 0.0)) + std::min(std::max(qx, qy), 0.0) - kRadius;
}

double microphone(Point p) {
  const double capsule = to_segment(p, {128, 66}, {128, 126}) - 26;
  // The holder: the lower half of a ring around the capsule, with flat ends.
  const double ring = std::abs(std::hypot(p.x - 128, p.y - 122) - 56) - 8;
  const double holder = p.y >= 122 ? ring : std::max(ring, 122 - p.y);
  const double stem = to_segment(p, {128, 178}, {128, 204}) - 8;
  const double base = to_segment(p, {96, 208}, {160, 208}) - 8;
  return std::min({capsule, holder, stem, base});
}

double coverage(double distance, double units_per_pixel) {
  return std::clamp(0.5 - distance / units_per_pixel, 0.0, 1.0);
}

}  // namespace

platform::RgbaImage app_icon(int side) {
  platform::RgbaImage icon{side, side, std::vector<std::uint8_t>(static_cast<std::size_t>(side * side * 4), 0)};
  const double units = 256.0 / side;
  constexpr double kTile[] = {0x14, 0x14, 0x16};
  constexpr double kMark[] = {0xd8, 0xd8, 0xdc};
  for (int y = 0; y < side; ++y) {
    for (int x = 0; x < side; ++x) {
      const Point p{(x + 0.5) * units, (y + 0.5) * units};
      const double ground = coverage(tile(p), units);
      const double mark = coverage(microphone(p), units) * ground;
      auto* pixel = &icon.rgba[static_cast<std::size_t>((y * side + x) * 4)];
      for (int c = 0; c < 3; ++c)
        pixel[c] = static_cast<std::uint8_t>(std::lround(kTile[c] + (kMark[c] - kTile[c]) * mark));
      pixel[3] = static_cast<std::uint8_t>(std::lround(ground * 255));
    }
  }
  return icon;
}

}  // namespace zarvo::lib
