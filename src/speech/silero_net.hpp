#pragma once
// The Silero voice-activity network as whisper.cpp 1.8.3 computes it, so
// that its speech probabilities are the library's within float rounding: a
// short-time Fourier transform of each 512-sample chunk (its edges mirrored),
// four convolutions, one LSTM step whose state carries over to the next chunk
// and a final weighting. Like the library's convolutions, every convolution
// here sees its inputs and kernels rounded to half precision.

#include <array>
#include <cstddef>
#include <span>
#include <vector>

namespace zarvo::speech {

inline constexpr std::size_t kSileroChunk = 512;

namespace silero {

inline constexpr std::size_t kMirrored = 64;  // samples mirrored on each side of a chunk
inline constexpr std::size_t kFrame = kSileroChunk + 2 * kMirrored;
inline constexpr std::size_t kWindow = 256;  // samples per Fourier frame
inline constexpr std::size_t kHop = 128;
inline constexpr std::size_t kFourierFrames = (kFrame - kWindow) / kHop + 1;
inline constexpr std::size_t kBins = 129;
inline constexpr std::size_t kHidden = 128;
inline constexpr std::size_t kGates = 4 * kHidden;  // input, forget, cell, output
inline constexpr std::size_t kKernel = 3;

// One convolution over time with kernel 3 and padding 1.
struct ConvLayer {
  std::size_t inputs = 0;
  std::size_t outputs = 0;
  std::size_t stride = 1;
  // Per output channel one row of inputs x kernel taps (input-major), padded
  // with zeros to `row` values so that dot products run in whole lanes.
  std::size_t row = 0;
  std::vector<float> weights;
  std::vector<float> bias;
};

}  // namespace silero

struct SileroWeights {
  // Per output (129 real parts, then 129 imaginary parts) the 256 taps.
  std::vector<float> fourier_basis;
  std::array<silero::ConvLayer, 4> encoder;
  // Row-major [gate row][128].
  std::vector<float> input_weights;
  std::vector<float> hidden_weights;
  std::vector<float> input_bias;
  std::vector<float> hidden_bias;
  std::vector<float> final_weights;
  float final_bias = 0.0F;
};

// The shapes of the model file; the loader fills the weights.
SileroWeights silero_shapes();

// The recurrent state; zero at the start of a detection.
struct SileroState {
  std::array<float, silero::kHidden> hidden{};
  std::array<float, silero::kHidden> cell{};
};

// The speech probability of one chunk; advances the state.
float silero_probability(const SileroWeights& weights, SileroState& state, std::span<const float, kSileroChunk> chunk);

}  // namespace zarvo::speech
