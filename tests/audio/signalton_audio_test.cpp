// Signal tones through the private sound server's test speaker.
#include <cmath>

#include <gtest/gtest.h>

#include "audio/signalton.hpp"
#include "audio/sound_server.hpp"

namespace zarvo::audio {
namespace {

using namespace std::chrono_literals;
using SoundServerSignalTone = zarvo::testing::SoundServerTest;

// Sample indexes of the first and last audible sample, both inclusive, and the largest magnitude
// between them.
struct Burst {
  std::size_t first, last;
  int peak;
};

// Stretches of sound separated by at least 100 ms of silence (48 kHz).
std::vector<Burst> bursts(const std::vector<std::int16_t>& samples) {
  // Quieter samples count as silence, so a soft beginning or end shortens the measured length a
  // little.
  constexpr int kAudible = 40;
  constexpr std::size_t kGap = 4800;
  std::vector<Burst> found;
  for (std::size_t i = 0; i < samples.size(); ++i) {
    const int magnitude = std::abs(int{samples[i]});
    if (magnitude < kAudible) continue;
    // A tone also falls below the threshold wherever its wave crosses zero. Only a pause of more
    // than 4800 samples since the last audible one begins a new burst.
    if (found.empty() || i - found.back().last > kGap) found.push_back({i, i, 0});
    found.back().last = i;
    found.back().peak = std::max(found.back().peak, magnitude);
  }
  return found;
}

TEST_F(SoundServerSignalTone, AToneArrivesWithItsLengthAndPeak) {
  zarvo::testing::SpeakerRecorder speaker;
  auto played =
      play_wav_clip(platform::system_audio_host(), system_clock(), SignalToneKind::start, SignalToneSet::plain);
  ASSERT_TRUE(played) << played.error().detail();
  std::this_thread::sleep_for(300ms);

  const auto heard = bursts(speaker.left());
  ASSERT_EQ(heard.size(), 1u);
  const double ms = static_cast<double>(heard[0].last - heard[0].first) / 48.0;
  // The plain clip holds 4944 samples, which last 103 ms at 48 kHz.
  EXPECT_NEAR(ms, 103.0, 15.0);
  EXPECT_NEAR(heard[0].peak, 720, 10);
}

TEST_F(SoundServerSignalTone, PreviewPlaysStartThenStopOneAndAHalfSecondsApart) {
  zarvo::testing::SpeakerRecorder speaker;
  play_signal_tone_set(platform::system_audio_host(), SignalToneSet::chord);
  // Long enough for both tones even if the call returns at once: the second begins near 1500 ms
  // and lasts about 126 ms.
  std::this_thread::sleep_for(2500ms);

  const auto heard = bursts(speaker.left());
  ASSERT_EQ(heard.size(), 2u);
  // The different peaks tell the start tone from the stop tone and so prove their order.
  EXPECT_NEAR(heard[0].peak, 720, 10);
  EXPECT_NEAR(heard[1].peak, 524, 10);
  const double apart_ms = static_cast<double>(heard[1].first - heard[0].first) / 48.0;
  EXPECT_NEAR(apart_ms, 1500.0, 200.0);
}

}  // namespace
}  // namespace zarvo::audio
