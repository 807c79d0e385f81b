/*
 * Checks the conversion from a device's sample rate to 16 kHz, by its known properties and against
 * a slow reference filter. Input goes in through push in chunks of any size, and finished samples
 * are appended to the caller's vector. Each output needs input from both sides of its position, so
 * the last ones come out only when flush declares the input complete.
 */
#include "audio/resampler.hpp"

#include <cmath>
#include <numbers>

#include <gtest/gtest.h>

namespace zarvo::audio {
namespace {

std::vector<float> sine(double hz, std::uint32_t rate, std::size_t count, float amplitude = 0.5f) {
  std::vector<float> out(count);
  for (std::size_t i = 0; i < count; ++i)
    out[i] = amplitude * static_cast<float>(std::sin(2.0 * std::numbers::pi * hz * static_cast<double>(i) / rate));
  return out;
}

std::vector<float> resample_all(std::uint32_t rate, const std::vector<float>& input, std::size_t chunk) {
  Resampler resampler(rate);
  std::vector<float> out;
  // The last chunk is cut to what is left: 12000 samples in chunks of 4096 end with one of 3808. A
  // full-length subspan there would reach past the end.
  for (std::size_t at = 0; at < input.size(); at += chunk)
    resampler.push(std::span(input).subspan(at, std::min(chunk, input.size() - at)), out);
  resampler.flush(out);
  return out;
}

// The span must not be empty, since the sum is divided by its size.
float rms(std::span<const float> samples) {
  double sum = 0;
  for (float s : samples) sum += double{s} * s;
  return static_cast<float>(std::sqrt(sum / static_cast<double>(samples.size())));
}

// The filter written out tap by tap over the whole input at once, without
// any shortcut: the resampler's cached weights and split sums must not move
// its results beyond rounding.
std::vector<float> reference(std::uint32_t rate, const std::vector<float>& input) {
  // Input samples per output sample. Above 1 the filter gets wider and its cutoff lower by the
  // same factor: 48000 gives ratio 3, half width 72 and cutoff 0.15, while 8000 keeps 24 and 0.45.
  const double ratio = rate / 16000.0;
  const double h = 24.0 * std::max(ratio, 1.0);
  const float fc = ratio > 1.0 ? 0.45f / static_cast<float>(ratio) : 0.45f;
  const auto length = static_cast<std::int64_t>(input.size());
  const float pi = std::numbers::pi_v<float>;
  std::vector<float> out;
  for (double p = 0.0; p < static_cast<double>(length); p += ratio) {
    float total = 0, sum = 0;
    for (auto v = static_cast<std::int64_t>(std::ceil(p - h)); v <= static_cast<std::int64_t>(std::floor(p + h)); ++v) {
      // Taps outside the input are left out instead of counted as silence. Dividing by the sum of
      // the weights used then keeps the gain at 1 near both ends.
      if (v < 0 || v >= length) continue;
      const auto d = static_cast<float>(static_cast<double>(v) - p);
      const float x = (fc + fc) * d;
      // At zero the quotient would be 0 / 0; its limit there is 1.
      const float sinc = std::fabs(x) < 0.000001f ? 1.0f : std::sin(pi * x) / (pi * x);
      const auto hf = static_cast<float>(h);
      const float t = (d + hf) / (hf + hf);
      // A Blackman window: 0.42 + 0.5 + 0.08 = 1 at the centre, and 0.42 - 0.5 + 0.08 = 0 at the
      // edges.
      const float window =
          std::fabs(d) > hf ? 0.0f : 0.42f - 0.5f * std::cos(2.0f * pi * t) + 0.08f * std::cos(4.0f * pi * t);
      const float weight = sinc * (fc + fc) * window;
      total += weight;
      sum += weight * input[static_cast<std::size_t>(v)];
    }
    out.push_back(std::fabs(total) > 0.000000001f ? sum / total : 0.0f);
  }
  return out;
}

TEST(Resampler, ParametersFollowTheDeviceRate) {
  struct Case {
    std::uint32_t rate;
    double ratio, half_width;
    float cutoff;
    bool passthrough;
  };
  for (const auto& c : {Case{48000, 3.0, 72.0, 0.15f, false}, Case{8000, 0.5, 24.0, 0.45f, false},
                        Case{16000, 1.0, 24.0, 0.45f, true}, Case{44100, 2.75625, 66.15, 0.45f / 2.75625f, false}}) {
    Resampler resampler(c.rate);
    EXPECT_DOUBLE_EQ(resampler.ratio(), c.ratio) << c.rate;
    EXPECT_DOUBLE_EQ(resampler.half_width(), c.half_width) << c.rate;
    EXPECT_FLOAT_EQ(resampler.cutoff(), c.cutoff) << c.rate;
    EXPECT_EQ(resampler.passthrough(), c.passthrough) << c.rate;
  }
}

// At 48 kHz the half width is 72, so 71 samples yield nothing and the 72nd releases one output.
TEST(Resampler, FirstOutputWaitsForAFullHalfWidthOfInput) {
  Resampler resampler(48000);
  std::vector<float> out;
  resampler.push(std::vector<float>(71, 0.25f), out);
  EXPECT_TRUE(out.empty());
  resampler.push(std::vector<float>(1, 0.25f), out);
  ASSERT_EQ(out.size(), 1u);
  EXPECT_FLOAT_EQ(out[0], 0.25f);  // normalised despite the missing left taps
}

// A ratio that f64 cannot hold exactly (44.1 kHz) may let the position fall
// a hair short of the end and yield one output more.
TEST(Resampler, OneSecondGivesOneSecondAt16kHz) {
  for (std::uint32_t rate : {48000u, 44100u, 8000u, 96000u}) {
    const auto out = resample_all(rate, std::vector<float>(rate, 0.5f), 4096);
    // The ratios 3, 0.5 and 6 are exact in binary, so those rates allow no deviation in the count.
    EXPECT_NEAR(static_cast<double>(out.size()), 16000.0, rate == 44100 ? 1.0 : 0.0) << rate;
    for (float s : out) ASSERT_NEAR(s, 0.5f, 1e-5f) << rate;  // gain 1 at zero frequency, edges included
  }
}

TEST(Resampler, MatchesTheFilterTapByTapWhateverTheChunking) {
  for (std::uint32_t rate : {48000u, 44100u, 8000u, 22050u}) {
    const auto input = sine(440.0, rate, rate / 4);
    const auto expected = reference(rate, input);
    // Both chunk sizes must give the numbers of the uncut input, so the state kept between two
    // pushes may not shift a position.
    for (std::size_t chunk : {std::size_t{4096}, std::size_t{333}}) {
      const auto out = resample_all(rate, input, chunk);
      ASSERT_NEAR(static_cast<double>(out.size()), static_cast<double>(expected.size()), 1.0) << rate;
      for (std::size_t i = 0; i < std::min(out.size(), expected.size()); ++i)
        ASSERT_NEAR(out[i], expected[i], 1e-6f) << rate << " at " << i;
    }
  }
}

TEST(Resampler, PassesSpeechBandAndStopsWhatAliases) {
  const auto passed = resample_all(48000, sine(1000.0, 48000, 48000), 4096);
  // A sine of amplitude 0.5 has an rms of about 0.354. Leaving out 1000 of the 16000 outputs at
  // each end keeps edge effects out of the measurement.
  EXPECT_NEAR(rms(std::span(passed).subspan(1000, 14000)), 0.5f / std::numbers::sqrt2_v<float>, 0.01f);
  // 12 kHz lies above half the output rate and would fold down to 4 kHz if the filter let it
  // through.
  const auto stopped = resample_all(48000, sine(12000.0, 48000, 48000), 4096);
  EXPECT_LT(rms(std::span(stopped).subspan(1000, 14000)), 0.005f);
}

}  // namespace
}  // namespace zarvo::audio
