#pragma once
// Turns the kept segments of one recognition run into the final text:
// bracketed sound notes go, and repetition loops of the decoder (the same
// sentence or word again and again) collapse to their first unit.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace zarvo::speech {

struct TranscriptSegment {
  std::string text;  // valid UTF-8, untrimmed
  float no_speech = 0.0F;
};

std::string clean_transcript(const std::vector<TranscriptSegment>& segments);

// Runs of at least `min_run` directly consecutive units with the same
// non-empty comparison key keep only their first unit.
std::string collapse_repetitions(const std::vector<std::string_view>& units, std::size_t min_run);

}  // namespace zarvo::speech
