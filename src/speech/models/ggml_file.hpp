#pragma once
// The legacy ggml layout whisper.cpp reads its Whisper and Silero models
// from: a magic number, the model's own header, then tensors to the end of
// the file, each a header (dimension count, name length, type, extents,
// name) followed by its data. Both readers check every header before they
// trust a length from it.

#include <array>
#include <cstdint>
#include <istream>
#include <optional>
#include <string>

namespace zarvo::speech {

inline constexpr std::uint32_t kGgmlMagic = 0x67676d6c;
inline constexpr std::int32_t kGgmlFloat32 = 0;
inline constexpr std::int32_t kGgmlFloat16 = 1;
inline constexpr std::size_t kGgmlMaxDims = 4;

// Extents in ggml order (the fastest first); missing dimensions are 1.
using TensorExtents = std::array<std::int64_t, kGgmlMaxDims>;

struct TensorHeader {
  std::string name;
  std::int32_t type = kGgmlFloat32;
  TensorExtents extents{1, 1, 1, 1};

  std::uint64_t elements() const;
};

// One little-endian value as the file stores it.
template <class T>
bool read_value(std::istream& in, T& value) {
  return static_cast<bool>(in.read(reinterpret_cast<char*>(&value), sizeof value));
}

// The next tensor's header, the stream left at its data; none when the file
// ends inside it, its dimension count lies outside `min_dims`..4, an extent
// is negative or its name is empty or implausibly long.
std::optional<TensorHeader> read_tensor_header(std::istream& in, std::int32_t min_dims);

}  // namespace zarvo::speech
