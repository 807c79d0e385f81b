/*
 * Feeds the detector blocks of constant amplitude, whose loudness is known exactly, and checks
 * when it reports a stop. Samples are judged in frames of 320, and at 16 samples per millisecond
 * the pause of 900 ms is 45 frames. State carries over from one feed to the next, so the order of
 * the calls in each test matters.
 */
#include "session/silence_detector.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace zarvo::session {
namespace {

std::vector<float> tone(std::size_t n, float amplitude) { return std::vector<float>(n, amplitude); }

// The quiet threshold grows by a constant ratio, 0.002 to 0.01 to 0.05, and the speaking one is
// 0.6 of it. Sensitivities outside 0 to 1 are clamped, so 7 gives the same pair as 1.
TEST(SilenceDetector, ThresholdsFollowTheSensitivity) {
  struct Case {
    float sensitivity, quiet, speaking;
  } cases[] = {{0.5f, 0.01f, 0.006f},
               {0.0f, 0.002f, 0.0012f},
               {1.0f, 0.05f, 0.03f},
               {7.0f, 0.05f, 0.03f},
               {-1.0f, 0.002f, 0.0012f}};
  for (const auto& c : cases) {
    SilenceDetector detector(900, c.sensitivity);
    EXPECT_NEAR(detector.threshold_quiet(), c.quiet, 1e-6) << c.sensitivity;
    EXPECT_NEAR(detector.threshold_speaking(), c.speaking, 1e-6) << c.sensitivity;
  }
}

TEST(SilenceDetector, NeverStopsBeforeSpeechWasHeard) {
  SilenceDetector detector(200, 0.5f);
  EXPECT_FALSE(detector.feed(tone(16000 * 30, 0.0f)));
  EXPECT_FALSE(detector.heard());
}

TEST(SilenceDetector, StopsAfterFortyFiveQuietFramesAtTheDefaultPause) {
  SilenceDetector detector(900, 0.5f);
  EXPECT_FALSE(detector.feed(tone(3200, 0.1f)));
  EXPECT_FALSE(detector.feed(tone(44 * 320, 0.0f)));
  // 44 quiet frames are 14080 samples; this one reaches 14400, which is 900 ms.
  EXPECT_TRUE(detector.feed(tone(320, 0.0f)));
  EXPECT_EQ(detector.silent_samples(), 14400u);
}

TEST(SilenceDetector, SpeakingUsesTheLowerThresholdSoSpeechTailsCount) {
  SilenceDetector detector(200, 0.5f);
  detector.feed(tone(320, 0.02f));                 // loud: starts speaking
  EXPECT_FALSE(detector.feed(tone(320, 0.007f)));  // under 0.01 but over 0.006: still speech
  EXPECT_EQ(detector.silent_samples(), 0u);
  detector.feed(tone(320, 0.005f));  // quiet: speaking ends
  detector.feed(tone(320, 0.007f));  // now judged against 0.01: quiet
  EXPECT_EQ(detector.silent_samples(), 640u);
}

TEST(SilenceDetector, CarriesPartialFramesOver) {
  SilenceDetector detector(900, 0.5f);
  detector.feed(tone(200, 0.1f));
  EXPECT_EQ(detector.carried_samples(), 200u);
  EXPECT_FALSE(detector.heard());
  detector.feed(tone(220, 0.1f));  // completes one frame, keeps 100
  EXPECT_TRUE(detector.heard());
  EXPECT_EQ(detector.carried_samples(), 100u);
}

}  // namespace
}  // namespace zarvo::session
