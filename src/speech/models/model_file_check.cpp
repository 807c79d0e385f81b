#include "speech/models/model_file_check.hpp"

#include <array>
#include <cstdint>
#include <fstream>
#include <string>

namespace zarvo::speech {
namespace {

constexpr std::uint32_t kMagic = 0x67676d6c;
constexpr std::int32_t kQuantVersionFactor = 1000;
constexpr std::int32_t kMaxVocabulary = 1 << 20;
constexpr std::uint32_t kMaxTokenBytes = 1024;

struct HyperParameters {
  std::int32_t n_vocab, n_audio_ctx, n_audio_state, n_audio_head, n_audio_layer;
  std::int32_t n_text_ctx, n_text_state, n_text_head, n_text_layer, n_mels, ftype;
};

bool in_range(std::int32_t value, std::int32_t low, std::int32_t high) { return value >= low && value <= high; }

// The weight formats whisper.cpp maps to a tensor type; any other makes the
// loader assert.
bool known_weight_format(std::int32_t ftype) {
  constexpr std::array<std::int32_t, 12> kKnown{0, 1, 2, 3, 7, 8, 9, 10, 11, 12, 13, 14};
  const std::int32_t format = ftype % kQuantVersionFactor;
  for (auto known : kKnown) {
    if (format == known) return true;
  }
  return false;
}

bool sane(const HyperParameters& h) {
  return in_range(h.n_vocab, 1, kMaxVocabulary) && in_range(h.n_audio_ctx, 1, 1 << 16) &&
         in_range(h.n_audio_state, 1, 1 << 14) && in_range(h.n_audio_head, 1, 256) &&
         h.n_audio_state % h.n_audio_head == 0 && in_range(h.n_audio_layer, 1, 256) &&
         in_range(h.n_text_ctx, 1, 1 << 16) && in_range(h.n_text_state, 1, 1 << 14) &&
         in_range(h.n_text_head, 1, 256) && h.n_text_state % h.n_text_head == 0 &&
         in_range(h.n_text_layer, 1, 256) && in_range(h.n_mels, 1, 512) && in_range(h.ftype, 0, 1 << 20) &&
         known_weight_format(h.ftype);
}

template <class T>
bool read(std::ifstream& in, T& value) {
  return static_cast<bool>(in.read(reinterpret_cast<char*>(&value), sizeof value));
}

bool vocabulary_has_blank(std::ifstream& in, const HyperParameters& h) {
  std::int32_t n_mel = 0, n_fft = 0, count = 0;
  if (!read(in, n_mel) || !read(in, n_fft) || !in_range(n_mel, 1, 512) || !in_range(n_fft, 1, 4096)) return false;
  in.seekg(static_cast<std::streamoff>(n_mel) * n_fft * 4, std::ios::cur);
  if (!read(in, count) || !in_range(count, 1, h.n_vocab)) return false;
  bool blank = false;
  std::string token;
  for (std::int32_t i = 0; i < count; ++i) {
    std::uint32_t length = 0;
    if (!read(in, length) || length > kMaxTokenBytes) return false;
    token.resize(length);
    if (!in.read(token.data(), length)) return false;
    blank = blank || token == " ";
  }
  return blank;
}

bool sane_vad_layers(std::ifstream& in) {
  std::int32_t version[3]{}, window = 0, context = 0, layers = 0;
  if (!read(in, version) || !read(in, window) || !read(in, context) || !read(in, layers)) return false;
  if (!in_range(window, 1, 1 << 16) || !in_range(context, 1, 1 << 16) || !in_range(layers, 1, 16)) return false;
  // Three sizes per encoder layer, then the four of the decoder.
  for (std::int32_t i = 0; i < layers * 3 + 4; ++i) {
    std::int32_t size = 0;
    if (!read(in, size) || !in_range(size, 1, 4096)) return false;
  }
  return true;
}

}  // namespace

bool looks_like_vad_model_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::uint32_t magic = 0;
  std::int32_t label_length = 0;
  if (!in || !read(in, magic) || magic != kMagic || !read(in, label_length) || !in_range(label_length, 1, 64)) {
    return false;
  }
  in.seekg(label_length, std::ios::cur);
  return sane_vad_layers(in);
}

Result<void> check_whisper_model_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::uint32_t magic = 0;
  HyperParameters h{};
  if (!in || !read(in, magic) || magic != kMagic || !read(in, h) || !sane(h) || !vocabulary_has_blank(in, h)) {
    return fail(AppError(ErrorKind::model_corrupt));
  }
  return {};
}

}  // namespace zarvo::speech
