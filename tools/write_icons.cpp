// Build-time tool: writes the program's icon as PNG files into a hicolor
// icon tree, one per size: <folder>/<n>x<n>/apps/<name>.png.
//
//   write_icons <folder> <name> <size>...

#include <zlib.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "lib/app_icon.hpp"

namespace {

// Appends the value most significant byte first, the order PNG prescribes for its integers: 258
// becomes 00 00 01 02.
void put_u32(std::vector<std::uint8_t>& out, std::uint32_t value) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<std::uint8_t>(value >> shift));
}

// Appends one PNG chunk to out: length, type, data, checksum. Exactly four characters of type are
// read, so its terminating zero never gets into the file.
void chunk(std::vector<std::uint8_t>& out, const char* type, const std::vector<std::uint8_t>& data) {
  // The length counts the data alone, without type or checksum; for IHDR it is 13.
  put_u32(out, static_cast<std::uint32_t>(data.size()));
  // Type and data share one buffer because the CRC covers both, but not the length.
  std::vector<std::uint8_t> body(type, type + 4);
  body.insert(body.end(), data.begin(), data.end());
  out.insert(out.end(), body.begin(), body.end());
  put_u32(out, static_cast<std::uint32_t>(crc32(0, body.data(), static_cast<uInt>(body.size()))));
}

// Expects tightly packed rows of four bytes per pixel, top row first. A 16x16 image has a stride
// of 64 and gives 16 * 65 = 1040 bytes to compress.
std::vector<std::uint8_t> png(const zarvo::platform::RgbaImage& image) {
  std::vector<std::uint8_t> rows;
  const auto stride = static_cast<std::size_t>(image.width) * 4;
  for (int y = 0; y < image.height; ++y) {
    rows.push_back(0);  // no filter
    const auto* row = image.rgba.data() + static_cast<std::size_t>(y) * stride;
    rows.insert(rows.end(), row, row + stride);
  }
  // Worst-case size for the buffer; compress2 overwrites it with the real length, to which packed
  // is then cut.
  uLongf packed_size = compressBound(static_cast<uLong>(rows.size()));
  std::vector<std::uint8_t> packed(packed_size);
  compress2(packed.data(), &packed_size, rows.data(), static_cast<uLong>(rows.size()), Z_BEST_COMPRESSION);
  packed.resize(packed_size);

  std::vector<std::uint8_t> out{0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
  std::vector<std::uint8_t> header;
  put_u32(header, static_cast<std::uint32_t>(image.width));
  put_u32(header, static_cast<std::uint32_t>(image.height));
  header.insert(header.end(), {8, 6, 0, 0, 0});  // 8 bits, RGBA
  chunk(out, "IHDR", header);
  chunk(out, "IDAT", packed);
  chunk(out, "IEND", {});
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4) {
    std::fprintf(stderr, "usage: write_icons <folder> <name> <size>...\n");
    return 2;
  }
  const std::filesystem::path folder = argv[1];
  // The first file that fails ends the run; icons already written for earlier sizes stay.
  for (int i = 3; i < argc; ++i) {
    const int side = std::stoi(argv[i]);
    const auto apps = folder / (std::to_string(side) + "x" + std::to_string(side)) / "apps";
    // Must come before the ofstream, which creates no missing folders.
    std::filesystem::create_directories(apps);
    const auto bytes = png(zarvo::lib::app_icon(side));
    std::ofstream file(apps / (std::string(argv[2]) + ".png"), std::ios::binary);
    file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!file) return 1;
  }
  return 0;
}
