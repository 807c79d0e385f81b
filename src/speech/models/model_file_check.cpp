#include "speech/models/model_file_check.hpp"

#include <array>
#include <cstdint>
#include <fstream>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>

#include "speech/models/ggml_file.hpp"

namespace zarvo::speech {
namespace {

constexpr std::int32_t kQuantVersionFactor = 1000;
constexpr std::uint32_t kMaxTokenBytes = 1024;

// whisper.cpp lays out the special tokens from fixed ids: 51864 is the English
// vocabulary, 51865 and 51866 the multilingual ones with 99 and 100
// languages. Any other size makes the loader name languages it does not
// know (it throws) or puts the timestamps outside the logits.
constexpr std::int32_t kSmallestVocabulary = 51864;
constexpr std::int32_t kLargestVocabulary = 51866;
// Every Whisper model has these windows; larger ones would size the decoder's
// buffers (vocabulary x text context) far beyond what the file holds.
constexpr std::int32_t kMaxAudioContext = 1500;
constexpr std::int32_t kMaxTextContext = 448;
// The spectrogram's frequency bins for the 400-sample FFT the library runs.
constexpr std::int32_t kFftBins = 201;

struct HyperParameters {
  std::int32_t n_vocab, n_audio_ctx, n_audio_state, n_audio_head, n_audio_layer;
  std::int32_t n_text_ctx, n_text_state, n_text_head, n_text_layer, n_mels, ftype;
};

// The ggml tensor types a Whisper file may hold, with their block layout.
struct TensorType {
  std::int32_t id;
  std::int32_t block_elements;
  std::int32_t block_bytes;
};

constexpr TensorType kF32{kGgmlFloat32, 1, 4};
constexpr TensorType kF16{kGgmlFloat16, 1, 2};

// The weight formats (the header's ftype) whisper.cpp maps to a tensor type;
// any other makes the loader assert.
std::optional<TensorType> weight_type(std::int32_t ftype) {
  constexpr std::array<std::pair<std::int32_t, TensorType>, 12> kFormats{{
      {0, kF32},
      {1, kF16},
      {2, {2, 32, 18}},      // q4_0
      {3, {3, 32, 20}},      // q4_1
      {7, {8, 32, 34}},      // q8_0
      {8, {6, 32, 22}},      // q5_0
      {9, {7, 32, 24}},      // q5_1
      {10, {10, 256, 84}},   // q2_K
      {11, {11, 256, 110}},  // q3_K
      {12, {12, 256, 144}},  // q4_K
      {13, {13, 256, 176}},  // q5_K
      {14, {14, 256, 210}},  // q6_K
  }};
  for (const auto& [format, type] : kFormats) {
    if (format == ftype % kQuantVersionFactor) return type;
  }
  return std::nullopt;
}

bool in_range(std::int32_t value, std::int32_t low, std::int32_t high) { return value >= low && value <= high; }

bool sane(const HyperParameters& h) {
  const auto type = weight_type(h.ftype);
  // The decoder's cross attention multiplies by the encoder's output, so both
  // widths must agree; quantised rows must fill whole blocks.
  return in_range(h.n_vocab, kSmallestVocabulary, kLargestVocabulary) && in_range(h.n_audio_ctx, 1, kMaxAudioContext) &&
         in_range(h.n_audio_state, 1, 1 << 14) && in_range(h.n_audio_head, 1, 256) &&
         h.n_audio_state % h.n_audio_head == 0 && in_range(h.n_audio_layer, 1, 256) &&
         in_range(h.n_text_ctx, 1, kMaxTextContext) && h.n_text_state == h.n_audio_state &&
         in_range(h.n_text_head, 1, 256) && h.n_text_state % h.n_text_head == 0 && in_range(h.n_text_layer, 1, 256) &&
         in_range(h.n_mels, 1, 512) && in_range(h.ftype, 0, 1 << 20) && type &&
         h.n_audio_state % type->block_elements == 0;
}

struct ExpectedTensor {
  TensorType type;
  TensorExtents ne;
  bool seen = false;
};

using TensorSet = std::map<std::string, ExpectedTensor, std::less<>>;

TensorExtents shape(std::int64_t ne0, std::int64_t ne1 = 1, std::int64_t ne2 = 1) { return {ne0, ne1, ne2, 1}; }

void add_attention(TensorSet& set, const std::string& prefix, std::int64_t d, TensorType weights) {
  for (const char* part : {"query", "key", "value", "out"}) {
    set[prefix + "." + part + ".weight"] = {weights, shape(d, d)};
    if (std::string_view(part) != "key") set[prefix + "." + part + ".bias"] = {kF32, shape(d)};
  }
}

void add_layer_norm(TensorSet& set, const std::string& prefix, std::int64_t d) {
  set[prefix + ".weight"] = {kF32, shape(d)};
  set[prefix + ".bias"] = {kF32, shape(d)};
}

void add_block(TensorSet& set, const std::string& prefix, std::int64_t d, TensorType weights, bool decoder) {
  add_layer_norm(set, prefix + ".attn_ln", d);
  add_attention(set, prefix + ".attn", d, weights);
  if (decoder) {
    add_layer_norm(set, prefix + ".cross_attn_ln", d);
    add_attention(set, prefix + ".cross_attn", d, weights);
  }
  add_layer_norm(set, prefix + ".mlp_ln", d);
  set[prefix + ".mlp.0.weight"] = {weights, shape(d, 4 * d)};
  set[prefix + ".mlp.0.bias"] = {kF32, shape(4 * d)};
  set[prefix + ".mlp.2.weight"] = {weights, shape(4 * d, d)};
  set[prefix + ".mlp.2.bias"] = {kF32, shape(d)};
}

// The tensors the library creates from the hyper-parameters, each with the
// type and shape (ggml order) it will read into.
TensorSet expected_tensors(const HyperParameters& h) {
  const TensorType weights = *weight_type(h.ftype);
  const TensorType convolution = weights.id == kF32.id ? kF32 : kF16;
  const std::int64_t d = h.n_audio_state;
  TensorSet set;
  set["encoder.positional_embedding"] = {kF32, shape(d, h.n_audio_ctx)};
  set["encoder.conv1.weight"] = {convolution, shape(3, h.n_mels, d)};
  set["encoder.conv1.bias"] = {kF32, shape(1, d)};
  set["encoder.conv2.weight"] = {convolution, shape(3, d, d)};
  set["encoder.conv2.bias"] = {kF32, shape(1, d)};
  add_layer_norm(set, "encoder.ln_post", d);
  for (std::int32_t i = 0; i < h.n_audio_layer; ++i) {
    add_block(set, "encoder.blocks." + std::to_string(i), d, weights, false);
  }
  set["decoder.positional_embedding"] = {kF32, shape(d, h.n_text_ctx)};
  set["decoder.token_embedding.weight"] = {weights, shape(d, h.n_vocab)};
  add_layer_norm(set, "decoder.ln", d);
  for (std::int32_t i = 0; i < h.n_text_layer; ++i) {
    add_block(set, "decoder.blocks." + std::to_string(i), d, weights, true);
  }
  return set;
}

bool vocabulary_has_blank(std::ifstream& in, const HyperParameters& h) {
  std::int32_t n_mel = 0, n_fft = 0, count = 0;
  if (!read_value(in, n_mel) || !read_value(in, n_fft) || n_mel != h.n_mels || n_fft != kFftBins) return false;
  in.seekg(static_cast<std::streamoff>(n_mel) * n_fft * 4, std::ios::cur);
  if (!read_value(in, count) || !in_range(count, 1, h.n_vocab)) return false;
  bool blank = false;
  std::string token;
  for (std::int32_t i = 0; i < count; ++i) {
    std::uint32_t length = 0;
    if (!read_value(in, length) || length > kMaxTokenBytes) return false;
    token.resize(length);
    if (!in.read(token.data(), length)) return false;
    blank = blank || token == " ";
  }
  return blank;
}

// One tensor header and its data, checked against the expected set.
bool tensor_fits(std::ifstream& in, std::uint64_t file_size, TensorSet& expected) {
  const auto header = read_tensor_header(in, 1);
  if (!header) return false;
  const auto found = expected.find(header->name);
  if (found == expected.end() || found->second.seen || found->second.ne != header->extents ||
      found->second.type.id != header->type) {
    return false;
  }
  found->second.seen = true;
  const auto& t = found->second.type;
  const auto bytes =
      header->elements() / static_cast<std::uint64_t>(t.block_elements) * static_cast<std::uint64_t>(t.block_bytes);
  const auto offset = static_cast<std::uint64_t>(in.tellg());
  if (bytes > file_size - offset) return false;
  in.seekg(static_cast<std::streamoff>(bytes), std::ios::cur);
  return true;
}

// The tensors up to the end of the file: each one expected, whole, and none
// missing.
bool tensors_fit(std::ifstream& in, std::uint64_t file_size, TensorSet expected) {
  for (std::size_t i = 0; i < expected.size(); ++i) {
    if (!tensor_fits(in, file_size, expected)) return false;
  }
  return static_cast<std::uint64_t>(in.tellg()) == file_size;
}

}  // namespace

Result<void> check_whisper_model_file(const std::filesystem::path& path) {
  std::error_code ec;
  const auto file_size = std::filesystem::file_size(path, ec);
  std::ifstream in(path, std::ios::binary);
  std::uint32_t magic = 0;
  HyperParameters h{};
  if (ec || !in || !read_value(in, magic) || magic != kGgmlMagic || !read_value(in, h) || !sane(h) ||
      !vocabulary_has_blank(in, h) || !tensors_fit(in, file_size, expected_tensors(h))) {
    return fail(AppError(ErrorKind::model_corrupt));
  }
  return {};
}

}  // namespace zarvo::speech
