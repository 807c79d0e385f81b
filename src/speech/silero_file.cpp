#include "speech/silero_file.hpp"

#include <array>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <span>
#include <string>
#include <vector>

#include "speech/half_precision.hpp"

namespace zarvo::speech {
namespace {

using namespace silero;

constexpr std::uint32_t kMagic = 0x67676d6c;
constexpr std::int32_t kMaxLabelBytes = 64;
constexpr std::int32_t kMaxTensorNameBytes = 128;
constexpr std::int32_t kMaxTensorDims = 4;
constexpr std::int32_t kFloat32 = 0;
constexpr std::int32_t kFloat16 = 1;

class Cursor {
 public:
  explicit Cursor(std::span<const char> bytes) : bytes_(bytes) {}

  template <class T>
  bool take(T& value) {
    if (left() < sizeof value) return false;
    std::memcpy(&value, bytes_.data() + at_, sizeof value);
    at_ += sizeof value;
    return true;
  }
  bool skip(std::size_t n) {
    if (left() < n) return false;
    at_ += n;
    return true;
  }
  std::span<const char> bytes(std::size_t n) {
    if (left() < n) return {};
    const auto out = bytes_.subspan(at_, n);
    at_ += n;
    return out;
  }
  std::size_t left() const { return bytes_.size() - at_; }

 private:
  std::span<const char> bytes_;
  std::size_t at_ = 0;
};

// The header after the magic: a label, the version, the window, the context,
// the four encoder layers and the decoder's sizes; only the network this
// program computes is accepted.
bool header_fits(Cursor& in) {
  std::int32_t label_length = 0;
  if (!in.take(label_length) || label_length < 1 || label_length > kMaxLabelBytes) return false;
  std::array<std::int32_t, 3> version{};
  if (!in.skip(static_cast<std::size_t>(label_length)) || !in.take(version)) return false;
  constexpr std::array<std::int32_t, 19> kSizes{static_cast<std::int32_t>(kSileroChunk),
                                                static_cast<std::int32_t>(kMirrored),
                                                4,
                                                129,
                                                128,
                                                3,
                                                128,
                                                64,
                                                3,
                                                64,
                                                64,
                                                3,
                                                64,
                                                128,
                                                3,
                                                128,
                                                128,
                                                128,
                                                1};
  std::array<std::int32_t, kSizes.size()> sizes{};
  return in.take(sizes) && sizes == kSizes;
}

// Where one tensor of the file goes: its type, its extents (ggml order) and
// what to do with its values.
struct Slot {
  std::int32_t type = kFloat32;
  std::array<std::int32_t, kMaxTensorDims> extents{1, 1, 1, 1};
  std::function<void(std::size_t, float)> store;
  bool seen = false;
};

std::map<std::string, Slot, std::less<>> slots(SileroWeights& w) {
  std::map<std::string, Slot, std::less<>> out;
  auto into = [](std::vector<float>& target) { return [&target](std::size_t i, float v) { target[i] = v; }; };
  out["_model.stft.forward_basis_buffer"] = {kFloat16, {kWindow, 1, 2 * kBins, 1}, into(w.fourier_basis)};
  for (std::size_t i = 0; i < w.encoder.size(); ++i) {
    auto& layer = w.encoder[i];
    const auto name = "_model.encoder." + std::to_string(i) + ".reparam_conv.";
    const auto inputs = static_cast<std::int32_t>(layer.inputs);
    const auto outputs = static_cast<std::int32_t>(layer.outputs);
    // Stored [output][input][tap]; each output's row is padded here.
    auto weight = [&layer](std::size_t i, float v) {
      const std::size_t per_output = layer.inputs * kKernel;
      layer.weights[i / per_output * layer.row + i % per_output] = v;
    };
    out[name + "weight"] = {kFloat16, {kKernel, inputs, outputs, 1}, weight};
    out[name + "bias"] = {kFloat32, {outputs, 1, 1, 1}, into(layer.bias)};
  }
  out["_model.decoder.rnn.weight_ih"] = {kFloat32, {kHidden, kGates, 1, 1}, into(w.input_weights)};
  out["_model.decoder.rnn.weight_hh"] = {kFloat32, {kHidden, kGates, 1, 1}, into(w.hidden_weights)};
  out["_model.decoder.rnn.bias_ih"] = {kFloat32, {kGates, 1, 1, 1}, into(w.input_bias)};
  out["_model.decoder.rnn.bias_hh"] = {kFloat32, {kGates, 1, 1, 1}, into(w.hidden_bias)};
  out["_model.decoder.decoder.2.weight"] = {kFloat16, {kHidden, 1, 1, 1}, into(w.final_weights)};
  out["_model.decoder.decoder.2.bias"] = {kFloat32, {1, 1, 1, 1}, [&w](std::size_t, float v) { w.final_bias = v; }};
  return out;
}

bool read_tensor(Cursor& in, std::map<std::string, Slot, std::less<>>& expected) {
  std::int32_t dims = 0, name_length = 0, type = 0;
  if (!in.take(dims) || !in.take(name_length) || !in.take(type)) return false;
  if (dims < 0 || dims > kMaxTensorDims || name_length < 1 || name_length > kMaxTensorNameBytes) return false;
  std::array<std::int32_t, kMaxTensorDims> extents{1, 1, 1, 1};
  for (std::int32_t i = 0; i < dims; ++i) {
    if (!in.take(extents[static_cast<std::size_t>(i)])) return false;
  }
  const auto name = in.bytes(static_cast<std::size_t>(name_length));
  const auto found = expected.find(std::string_view(name.data(), name.size()));
  if (name.empty() || found == expected.end()) return false;
  Slot& slot = found->second;
  if (slot.seen || slot.type != type || slot.extents != extents) return false;
  slot.seen = true;
  std::size_t count = 1;
  for (const auto extent : extents) count *= static_cast<std::size_t>(extent);
  const auto data = in.bytes(count * (type == kFloat16 ? 2 : 4));
  if (data.empty()) return false;
  for (std::size_t i = 0; i < count; ++i) {
    if (type == kFloat16) {
      std::uint16_t half = 0;
      std::memcpy(&half, data.data() + 2 * i, 2);
      slot.store(i, half_to_float(half));
    } else {
      float value = 0.0F;
      std::memcpy(&value, data.data() + 4 * i, 4);
      slot.store(i, value);
    }
  }
  return true;
}

}  // namespace

std::optional<SileroWeights> read_silero_file(const std::filesystem::path& path) {
  std::ifstream file(path, std::ios::binary);
  if (!file) return std::nullopt;
  const std::vector<char> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  Cursor in(bytes);
  std::uint32_t magic = 0;
  if (!in.take(magic) || magic != kMagic || !header_fits(in)) return std::nullopt;
  SileroWeights weights = silero_shapes();
  auto expected = slots(weights);
  for (std::size_t i = 0; i < expected.size(); ++i) {
    if (!read_tensor(in, expected)) return std::nullopt;
  }
  if (in.left() != 0) return std::nullopt;
  return weights;
}

}  // namespace zarvo::speech
