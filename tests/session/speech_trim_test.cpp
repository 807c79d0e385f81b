#include "session/speech_trim.hpp"

#include <gtest/gtest.h>

namespace zarvo::session {
namespace {

TEST(SpeechTrim, MarginsAndTheMinimumCut) {
  struct Case {
    std::size_t count, first, end;
    bool trimmed;
    std::size_t start, stop;
  } cases[] = {
      {48000, 16000, 32000, true, 12800, 35200},    // margins on both sides
      {48000, 1000, 32000, true, 0, 35200},         // starts before the margin: from 0
      {48000, 16000, 46000, true, 12800, 48000},    // ends near the end: kept to the end
      {8000, 3200 + 1600, 8000, true, 1600, 8000},  // removes exactly 1600
      {8000, 3200 + 1599, 8000, false, 0, 8000},    // 1599 would go: unchanged
      {8000, 12000, 12500, false, 0, 8000},         // range past the end: start >= stop
  };
  for (const auto& c : cases) {
    const auto d = decide_trim(c.count, {c.first, c.end});
    SCOPED_TRACE(testing::Message() << c.first << ".." << c.end);
    EXPECT_EQ(d.trimmed, c.trimmed);
    EXPECT_EQ(d.start, c.start);
    EXPECT_EQ(d.stop, c.stop);
    if (d.trimmed) {
      EXPECT_EQ(d.removed, c.count - (c.stop - c.start));
    }
  }
}

}  // namespace
}  // namespace zarvo::session
