/*
 * Compares the JSON as whole strings, so key order, explicit nulls and number format are all
 * fixed, and checks the word and speech-time figures at their edge cases.
 */
#include "session/transcript_payload.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace zarvo::session {
namespace {

TEST(TranscriptPayload, MetricsKeepTheirOrderAndWholeNumbersAFraction) {
  DictationMetrics m;
  m.recording_ms = 1500.0;
  m.audio_ms = 2000.0;
  m.realtime_factor = 0.25;
  // JSON has no infinity, so the value has to come out as null.
  m.total_ms = std::numeric_limits<double>::infinity();
  EXPECT_EQ(metrics_json(m),
            "{\"hotkeyToRecordingMs\":null,\"recordingMs\":1500.0,\"transcriptionMs\":null,\"postProcessingMs\":null,"
            "\"injectionMs\":null,\"totalMs\":null,\"audioMs\":2000.0,\"realtimeFactor\":0.25}");
}

TEST(TranscriptPayload, KeysInOrderWithNulls) {
  TranscriptPayload p{"Grüße \"x\"", std::nullopt, std::nullopt, std::nullopt, false};
  EXPECT_EQ(transcript_json(p),
            "{\"text\":\"Grüße \\\"x\\\"\",\"language\":null,\"metrics\":null,\"nachbearbeitung\":null,"
            "\"inserted\":false}");
}

// Whitespace separates the pieces, including the no-break space in the fifth case. A hyphen does
// not, so "a-b" is one word, and "..." has no letter or digit to count.
TEST(WordCount, CountsPiecesWithALetterOrDigit) {
  const std::pair<std::string_view, std::uint64_t> cases[] = {
      {"", 0}, {"   ", 0}, {"— 42 !", 1}, {"Hallo  Welt", 2}, {"über\u00a0alles\tgut", 3}, {"a-b ... c", 2}};
  for (const auto& [text, words] : cases) EXPECT_EQ(count_words(text), words) << text;
}

TEST(SpeechMilliseconds, DropsTheFractionAndClamps) {
  EXPECT_EQ(speech_milliseconds(std::nullopt), 0u);
  EXPECT_EQ(speech_milliseconds(1999.9), 1999u);
  EXPECT_EQ(speech_milliseconds(-5.0), 0u);
  EXPECT_EQ(speech_milliseconds(std::nan("")), 0u);
  // 1e30 does not fit into 64 bits, where a plain cast would be undefined.
  EXPECT_EQ(speech_milliseconds(1e30), std::numeric_limits<std::uint64_t>::max());
}

}  // namespace
}  // namespace zarvo::session
