/*
 * Builds timings from fixed instants and checks the spans that compute_metrics derives from them.
 * A span with a missing end stays absent instead of becoming zero.
 */
#include "session/timings.hpp"

#include <gtest/gtest.h>

namespace zarvo::session {
namespace {

using namespace std::chrono_literals;

// Only differences between instants reach the metrics, so the one-hour base cancels out.
Instant at(std::chrono::milliseconds ms) { return Instant{} + 1h + ms; }

TEST(DictationMetrics, WithoutPostProcessingInjectionStartsAtTheTranscript) {
  SessionTimings t{at(0ms), at(40ms), at(2040ms), at(2540ms), std::nullopt, at(2600ms), 2s};
  const auto m = compute_metrics(t);
  EXPECT_EQ(m.hotkey_to_recording_ms, 40.0);
  EXPECT_EQ(m.recording_ms, 2000.0);
  EXPECT_EQ(m.transcription_ms, 500.0);
  EXPECT_EQ(m.post_processing_ms, std::nullopt);
  EXPECT_EQ(m.injection_ms, 60.0);
  EXPECT_EQ(m.total_ms, 2600.0);
  EXPECT_EQ(m.audio_ms, 2000.0);
  // Audio length over transcription time: 2000 / 500.
  EXPECT_EQ(m.realtime_factor, 4.0);
}

// With no injection instant the total runs up to the end of post-processing, 70 ms after the
// start.
TEST(DictationMetrics, BlankResultEndsAtThePostProcessing) {
  SessionTimings t{at(0ms), at(10ms), at(20ms), at(30ms), at(70ms), std::nullopt, std::nullopt};
  const auto m = compute_metrics(t);
  EXPECT_EQ(m.injection_ms, std::nullopt);
  EXPECT_EQ(m.post_processing_ms, 40.0);
  EXPECT_EQ(m.total_ms, 70.0);
  EXPECT_EQ(m.audio_ms, std::nullopt);
  EXPECT_EQ(m.realtime_factor, std::nullopt);
}

TEST(DictationMetrics, BackwardSpansAreAbsentButTotalIsZero) {
  SessionTimings t{at(100ms), at(50ms), at(50ms), at(50ms), std::nullopt, std::nullopt, 1s};
  const auto m = compute_metrics(t);
  // The recording starts 50 ms before the hotkey, and a negative span is dropped. The total is
  // also 50 ms backwards but is raised to zero.
  EXPECT_EQ(m.hotkey_to_recording_ms, std::nullopt);
  EXPECT_EQ(m.transcription_ms, 0.0);
  EXPECT_EQ(m.realtime_factor, std::nullopt);  // a zero transcription time gives no ratio
  EXPECT_EQ(m.total_ms, 0.0);
}

TEST(DictationMetrics, SubMillisecondPrecisionIsKept) {
  SessionTimings t{at(0ms), at(0ms) + 1500us, std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt};
  EXPECT_EQ(compute_metrics(t).hotkey_to_recording_ms, 1.5);
  // The total needs at least a transcript as its end, and here there is none.
  EXPECT_EQ(compute_metrics(t).total_ms, std::nullopt);
}

}  // namespace
}  // namespace zarvo::session
