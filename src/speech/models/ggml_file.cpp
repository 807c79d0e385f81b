/*
 * Reads one tensor header from a model stream and rejects it before a bad field can serve as a
 * size or an index.
 */
#include "speech/models/ggml_file.hpp"

namespace zarvo::speech {
namespace {

constexpr std::int32_t kMaxNameBytes = 128;

}  // namespace

// Unused dimensions are 1 and leave the product alone: extents 80, 384, 1, 1 give 30720, and one
// zero extent gives 0.
std::uint64_t TensorHeader::elements() const {
  std::uint64_t count = 1;
  for (const auto extent : extents) count *= static_cast<std::uint64_t>(extent);
  return count;
}

std::optional<TensorHeader> read_tensor_header(std::istream& in, std::int32_t min_dims) {
  std::int32_t dims = 0, name_length = 0;
  TensorHeader header;
  if (!read_value(in, dims) || !read_value(in, name_length) || !read_value(in, header.type)) return std::nullopt;
  // These bounds must hold before the loop writes into the four extents and before the name is
  // allocated.
  if (dims < min_dims || dims > static_cast<std::int32_t>(kGgmlMaxDims) || name_length < 1 ||
      name_length > kMaxNameBytes) {
    return std::nullopt;
  }
  for (std::int32_t i = 0; i < dims; ++i) {
    std::int32_t extent = 0;
    if (!read_value(in, extent) || extent < 0) return std::nullopt;
    header.extents[static_cast<std::size_t>(i)] = extent;
  }
  header.name.resize(static_cast<std::size_t>(name_length));
  if (!in.read(header.name.data(), name_length)) return std::nullopt;
  return header;
}

}  // namespace zarvo::speech
