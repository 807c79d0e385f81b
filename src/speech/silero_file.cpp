/*
 * Loads the voice-activity network's weights from a ggml file and accepts nothing but the exact
 * layout expected. After the magic and the header, a table maps each tensor name to its type,
 * extents and a function that stores its values. Tensors may come in any order, since each is
 * looked up by name and written straight into the weights. Any deviation ends the read without a
 * result.
 */
#include "speech/silero_file.hpp"

#include <array>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "speech/half_precision.hpp"
#include "speech/models/ggml_file.hpp"

namespace zarvo::speech {
namespace {

using namespace silero;

constexpr std::int32_t kMaxLabelBytes = 64;

// The header after the magic: a label, the version, the window, the context,
// the four encoder layers and the decoder's sizes; only the network this
// program computes is accepted.
bool header_fits(std::istream& in) {
  std::int32_t label_length = 0;
  // The length comes from the file, so it is bounded before that many bytes are skipped.
  if (!read_value(in, label_length) || label_length < 1 || label_length > kMaxLabelBytes) return false;
  std::array<std::int32_t, 3> version{};
  // The version is read only to move past it; its value is not compared. A file that ends inside
  // the label makes this read fail.
  if (!in.ignore(label_length) || !read_value(in, version)) return false;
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
  // All sizes must match in this order; a single different one rejects the file.
  return read_value(in, sizes) && sizes == kSizes;
}

// Where one tensor of the file goes: its type, its extents (ggml order) and
// what to do with its values.
struct Slot {
  std::int32_t type = kGgmlFloat32;
  TensorExtents extents{1, 1, 1, 1};
  std::function<void(std::size_t, float)> store;
  bool seen = false;
};

// The store functions keep references into `w`, so it must outlive the map. They write by index
// without growing anything, so its vectors must already have their final sizes, as silero_shapes
// gives them.
std::map<std::string, Slot, std::less<>> slots(SileroWeights& w) {
  std::map<std::string, Slot, std::less<>> out;
  auto into = [](std::vector<float>& target) { return [&target](std::size_t i, float v) { target[i] = v; }; };
  out["_model.stft.forward_basis_buffer"] = {kGgmlFloat16, {kWindow, 1, 2 * kBins, 1}, into(w.fourier_basis)};
  for (std::size_t i = 0; i < w.encoder.size(); ++i) {
    auto& layer = w.encoder[i];
    const auto name = "_model.encoder." + std::to_string(i) + ".reparam_conv.";
    const auto inputs = static_cast<std::int32_t>(layer.inputs);
    const auto outputs = static_cast<std::int32_t>(layer.outputs);
    // Stored [output][input][tap]; each output's row is padded here.
    auto weight = [&layer](std::size_t i, float v) {
      const std::size_t per_output = layer.inputs * kKernel;
      // Moves a value from the file's dense rows to the padded ones. With 387 values per output
      // and a row of 392, value 400 belongs to output 1, tap position 13, and lands at 392 + 13 =
      // 405. The padding keeps its zeros, so dot products over whole rows are unaffected.
      layer.weights[i / per_output * layer.row + i % per_output] = v;
    };
    out[name + "weight"] = {kGgmlFloat16, {kKernel, inputs, outputs, 1}, weight};
    out[name + "bias"] = {kGgmlFloat32, {outputs, 1, 1, 1}, into(layer.bias)};
  }
  out["_model.decoder.rnn.weight_ih"] = {kGgmlFloat32, {kHidden, kGates, 1, 1}, into(w.input_weights)};
  out["_model.decoder.rnn.weight_hh"] = {kGgmlFloat32, {kHidden, kGates, 1, 1}, into(w.hidden_weights)};
  out["_model.decoder.rnn.bias_ih"] = {kGgmlFloat32, {kGates, 1, 1, 1}, into(w.input_bias)};
  out["_model.decoder.rnn.bias_hh"] = {kGgmlFloat32, {kGates, 1, 1, 1}, into(w.hidden_bias)};
  out["_model.decoder.decoder.2.weight"] = {kGgmlFloat16, {kHidden, 1, 1, 1}, into(w.final_weights)};
  out["_model.decoder.decoder.2.bias"] = {kGgmlFloat32, {1, 1, 1, 1}, [&w](std::size_t, float v) { w.final_bias = v; }};
  return out;
}

// Reads the next tensor, header and values, into its slot. On failure some weights may already be
// overwritten, so the caller has to discard them all.
bool read_tensor(std::istream& in, std::map<std::string, Slot, std::less<>>& expected) {
  const auto header = read_tensor_header(in, 0);
  if (!header) return false;
  const auto found = expected.find(header->name);
  if (found == expected.end()) return false;
  Slot& slot = found->second;
  // Checked before the buffer is allocated: with matching extents, the size follows from the
  // expected network rather than from whatever the file claims, and each stored index fits its
  // target.
  if (slot.seen || slot.type != header->type || slot.extents != header->extents) return false;
  slot.seen = true;
  const std::size_t count = header->elements();
  const std::size_t width = header->type == kGgmlFloat16 ? 2 : 4;
  std::vector<char> data(count * width);
  if (!in.read(data.data(), static_cast<std::streamsize>(data.size()))) return false;
  for (std::size_t i = 0; i < count; ++i) {
    if (header->type == kGgmlFloat16) {
      std::uint16_t half = 0;
      // Copied bytewise because the buffer holds chars, which may not be read through a pointer to
      // another type. The bytes are taken in the machine's own order.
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
  std::ifstream in(path, std::ios::binary);
  std::uint32_t magic = 0;
  if (!in || !read_value(in, magic) || magic != kGgmlMagic || !header_fits(in)) return std::nullopt;
  SileroWeights weights = silero_shapes();
  // The table points into `weights`, which therefore stays in place until the reading is done.
  auto expected = slots(weights);
  // Each successful read fills a slot not seen before, so as many reads as there are slots leave
  // none unfilled; no separate check for missing tensors is needed.
  for (std::size_t i = 0; i < expected.size(); ++i) {
    if (!read_tensor(in, expected)) return std::nullopt;
  }
  // Nothing may follow the last tensor.
  if (in.peek() != std::ifstream::traits_type::eof()) return std::nullopt;
  return weights;
}

}  // namespace zarvo::speech
