#include "speech/silero_net.hpp"

#include <algorithm>
#include <cmath>

#include "speech/half_precision.hpp"

namespace zarvo::speech {
namespace {

using namespace silero;

constexpr std::size_t kLanes = 8;

constexpr std::size_t whole_lanes(std::size_t n) { return (n + kLanes - 1) / kLanes * kLanes; }

// Eight running sums side by side, so that the compiler turns the loop into
// vector instructions without reordering a single sum.
[[gnu::always_inline]] inline float dot(const float* a, const float* b, std::size_t n) {
  std::array<float, kLanes> sums{};
  for (std::size_t i = 0; i < n; i += kLanes) {
    for (std::size_t lane = 0; lane < kLanes; ++lane) sums[lane] += a[i + lane] * b[i + lane];
  }
  return ((sums[0] + sums[4]) + (sums[1] + sums[5])) + ((sums[2] + sums[6]) + (sums[3] + sums[7]));
}

[[gnu::always_inline]] inline float sigmoid(float x) { return 1.0F / (1.0F + std::exp(-x)); }

// The chunk with 64 samples mirrored at each edge (the edge sample itself
// not repeated), rounded to half precision.
[[gnu::always_inline]] inline void mirror_chunk(std::span<const float, kSileroChunk> chunk,
                                                std::array<float, kFrame>& frame) {
  for (std::size_t i = 0; i < kSileroChunk; ++i) frame[kMirrored + i] = round_to_half(chunk[i]);
  for (std::size_t i = 1; i <= kMirrored; ++i) {
    frame[kMirrored - i] = frame[kMirrored + i];
    frame[kMirrored + kSileroChunk - 1 + i] = frame[kMirrored + kSileroChunk - 1 - i];
  }
}

// Magnitudes [bin][frame] of the Fourier transform, rounded to half
// precision for the first convolution.
[[gnu::always_inline]] inline void magnitudes(const SileroWeights& weights, const std::array<float, kFrame>& frame,
                                              std::array<float, kBins * kFourierFrames>& out) {
  for (std::size_t bin = 0; bin < kBins; ++bin) {
    const float* real_basis = &weights.fourier_basis[bin * kWindow];
    const float* imaginary_basis = &weights.fourier_basis[(bin + kBins) * kWindow];
    for (std::size_t t = 0; t < kFourierFrames; ++t) {
      const float* window = &frame[t * kHop];
      const float real = dot(real_basis, window, kWindow);
      const float imaginary = dot(imaginary_basis, window, kWindow);
      out[bin * kFourierFrames + t] = round_to_half(std::sqrt(real * real + imaginary * imaginary));
    }
  }
}

constexpr std::size_t output_length(std::size_t length, std::size_t stride) { return (length - 1) / stride + 1; }

// One convolution with bias and ReLU over `in` [channel][length]; gives
// [channel][output length]. The inputs must already be rounded.
[[gnu::always_inline]] inline std::size_t convolve(const ConvLayer& layer, const float* in, std::size_t length,
                                                   float* out) {
  std::array<float, whole_lanes(kBins * kKernel)> column{};
  const std::size_t out_length = output_length(length, layer.stride);
  for (std::size_t t = 0; t < out_length; ++t) {
    for (std::size_t c = 0; c < layer.inputs; ++c) {
      for (std::size_t k = 0; k < kKernel; ++k) {
        // Padding 1: tap k reads position t * stride + k - 1.
        const std::size_t position = t * layer.stride + k;
        const bool inside = position >= 1 && position <= length;
        column[c * kKernel + k] = inside ? in[c * length + position - 1] : 0.0F;
      }
    }
    for (std::size_t o = 0; o < layer.outputs; ++o) {
      const float sum = dot(&layer.weights[o * layer.row], column.data(), layer.row) + layer.bias[o];
      out[o * out_length + t] = std::max(sum, 0.0F);
    }
  }
  return out_length;
}

[[gnu::always_inline]] inline void lstm_step(const SileroWeights& weights, const std::array<float, kHidden>& input,
                                             SileroState& state) {
  std::array<float, kGates> gates{};
  for (std::size_t r = 0; r < kGates; ++r) {
    const float from_input = dot(&weights.input_weights[r * kHidden], input.data(), kHidden) + weights.input_bias[r];
    const float from_hidden =
        dot(&weights.hidden_weights[r * kHidden], state.hidden.data(), kHidden) + weights.hidden_bias[r];
    gates[r] = from_input + from_hidden;
  }
  for (std::size_t i = 0; i < kHidden; ++i) {
    const float input_gate = sigmoid(gates[i]);
    const float forget_gate = sigmoid(gates[kHidden + i]);
    const float cell_gate = std::tanh(gates[2 * kHidden + i]);
    const float output_gate = sigmoid(gates[3 * kHidden + i]);
    state.cell[i] = forget_gate * state.cell[i] + input_gate * cell_gate;
    state.hidden[i] = output_gate * std::tanh(state.cell[i]);
  }
}

}  // namespace

SileroWeights silero_shapes() {
  SileroWeights weights;
  weights.fourier_basis.resize(2 * kBins * kWindow);
  constexpr std::array<std::array<std::size_t, 3>, 4> kLayers{
      {{kBins, 128, 1}, {128, 64, 2}, {64, 64, 2}, {64, 128, 1}}};
  for (std::size_t i = 0; i < kLayers.size(); ++i) {
    auto& layer = weights.encoder[i];
    layer.inputs = kLayers[i][0];
    layer.outputs = kLayers[i][1];
    layer.stride = kLayers[i][2];
    layer.row = whole_lanes(layer.inputs * kKernel);
    layer.weights.assign(layer.outputs * layer.row, 0.0F);
    layer.bias.assign(layer.outputs, 0.0F);
  }
  weights.input_weights.resize(kGates * kHidden);
  weights.hidden_weights.resize(kGates * kHidden);
  weights.input_bias.resize(kGates);
  weights.hidden_bias.resize(kGates);
  weights.final_weights.resize(kHidden);
  return weights;
}

// The program builds for the baseline x86-64; processors with AVX2 (nearly
// all in use) get a second build of the whole chunk with the wider vector
// registers, a fifth faster here (bench/). Products of half-precision values
// are exact in single precision, so the two differ only in the order of the
// sums of the final weighting and the LSTM.
[[gnu::target_clones("arch=x86-64-v3", "default")]] float silero_probability(
    const SileroWeights& weights, SileroState& state, std::span<const float, kSileroChunk> chunk) {
  std::array<float, kFrame> frame{};
  mirror_chunk(chunk, frame);
  std::array<float, kBins * kFourierFrames> first{};
  magnitudes(weights, frame, first);
  std::array<float, kBins * kFourierFrames> second{};
  std::size_t length = convolve(weights.encoder[0], first.data(), kFourierFrames, second.data());
  for (std::size_t i = 1; i < weights.encoder.size(); ++i) {
    const auto& layer = weights.encoder[i];
    const auto& previous = weights.encoder[i - 1];
    for (std::size_t j = 0; j < previous.outputs * length; ++j) first[j] = round_to_half(second[j]);
    length = convolve(layer, first.data(), length, second.data());
  }
  // The network reads the first time step of the last convolution.
  std::array<float, kHidden> encoded{};
  for (std::size_t c = 0; c < kHidden; ++c) encoded[c] = second[c * length];
  lstm_step(weights, encoded, state);
  std::array<float, kHidden> decoded{};
  for (std::size_t i = 0; i < kHidden; ++i) decoded[i] = round_to_half(std::max(state.hidden[i], 0.0F));
  return sigmoid(dot(weights.final_weights.data(), decoded.data(), kHidden) + weights.final_bias);
}

}  // namespace zarvo::speech
