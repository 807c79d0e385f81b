/*
 * Turns one speech probability per chunk into speech segments in centiseconds. Walk collects raw
 * spans in sample positions; these are then merged across short gaps, freed of short ones and
 * padded, and only the end result is converted. The order matters: short spans lying close
 * together are joined before their length is judged, and padding must not count as speech.
 */
#include "speech/vad_segments.hpp"

#include <climits>
#include <cstdint>

#include "base/sample_rate.hpp"
#include "speech/silero_net.hpp"

namespace zarvo::speech {
namespace {

constexpr int kRate = static_cast<int>(kSampleRate);
constexpr int kChunk = static_cast<int>(kSileroChunk);
// Segments closer than this are one.
constexpr int kMergeGap = kRate * 200 / 1000;
// A silence longer than this marks where an overlong segment may be split.
constexpr int kSplitSilence = kRate * 98 / 1000;
// Beyond this many seconds a segment is never split for its length.
constexpr float kUnlimitedSeconds = 100000.0F;

struct Span {
  int start = 0;
  int end = 0;
};

int samples_of_ms(int ms) { return kRate * ms / 1000; }

int max_speech_samples(const SegmentRules& rules) {
  // Must come before the conversion below, which could not hold a value such as FLT_MAX. INT_MAX /
  // 2 serves as no limit.
  if (rules.max_speech_s > kUnlimitedSeconds) return INT_MAX / 2;
  // Fractions of a second are cut off: 30.5 s without padding gives 480000 - 512 = 479488 samples.
  // A negative result means no limit.
  const std::int64_t limit =
      std::int64_t{kRate} * static_cast<std::int64_t>(rules.max_speech_s) - kChunk - 2 * samples_of_ms(rules.pad_ms);
  if (limit > INT_MAX || limit < 0) return INT_MAX / 2;
  return static_cast<int>(limit);
}

// The walk over the chunks: a segment opens at the threshold and closes after
// enough silence below the lower threshold.
class Walk {
 public:
  // The lower threshold lies 0.15 below the upper, but not under 0.01: 0.5 gives 0.35. A
  // probability between the two neither opens a segment nor ends a running silence.
  explicit Walk(const SegmentRules& rules)
      : threshold_(rules.threshold), low_threshold_(rules.threshold - 0.15F < 0.01F ? 0.01F : rules.threshold - 0.15F),
        min_speech_(samples_of_ms(rules.min_speech_ms)), min_silence_(samples_of_ms(rules.min_silence_ms)),
        max_speech_(max_speech_samples(rules)) {}

  void step(float probability, int sample) {
    const bool loud = probability >= threshold_;
    if (loud && silence_start_ != 0) {
      silence_start_ = 0;
      // Keeps the first loud chunk after the split point; later ones must not move it.
      if (next_start_ < split_end_) next_start_ = sample;
    }
    if (loud && !in_speech_) {
      in_speech_ = true;
      start_ = sample;
      return;
    }
    // When split returns false, a segment may still be open, so the chunk goes on to the silence
    // check.
    if (in_speech_ && sample - start_ > max_speech_ && split(sample)) return;
    if (in_speech_ && probability < low_threshold_) quiet(sample);
  }

  std::vector<Span> finish(int audio_length) {
    // Speech that runs to the end of the audio has no closing silence and is closed here.
    if (in_speech_ && audio_length - start_ > min_speech_) spans_.push_back({start_, audio_length});
    // Moves the spans out, so this is called once, after the last step.
    return std::move(spans_);
  }

  int min_speech() const { return min_speech_; }

 private:
  // Splits an overlong segment; true when the chunk needs nothing more.
  bool split(int sample) {
    // No silence was long enough to split at, so the cut falls at this chunk; the next loud chunk
    // opens a new segment.
    if (split_end_ == 0) {
      spans_.push_back({start_, sample});
      close();
      return true;
    }
    spans_.push_back({start_, split_end_});
    // Speech has not resumed since the split point, so nothing is left open; otherwise the new
    // segment starts where it resumed.
    if (next_start_ < split_end_) {
      in_speech_ = false;
    } else {
      start_ = next_start_;
    }
    split_end_ = next_start_ = silence_start_ = 0;
    return false;
  }

  void quiet(int sample) {
    // 0 can mean none because the chunk that opens a segment never gets here, so a silence starts
    // at 512 or later.
    if (silence_start_ == 0) silence_start_ = sample;
    // A later silence replaces an earlier one, so a split uses the latest.
    if (sample - silence_start_ > kSplitSilence) split_end_ = silence_start_;
    // With 100 ms or 1600 samples, the fourth chunk after the silence began, 2048 samples on, is
    // the first that can close the segment.
    if (sample - silence_start_ < min_silence_) return;
    // The segment ends where the silence began, not where it was recognised; one that is too short
    // is closed without being stored.
    if (silence_start_ - start_ > min_speech_) spans_.push_back({start_, silence_start_});
    close();
  }

  void close() {
    split_end_ = next_start_ = silence_start_ = 0;
    in_speech_ = false;
  }

  float threshold_;
  float low_threshold_;
  int min_speech_;
  int min_silence_;
  int max_speech_;
  std::vector<Span> spans_;
  bool in_speech_ = false;  // a segment is open; the end of the audio closes it
  int start_ = 0;
  int silence_start_ = 0;  // 0: no silence running
  int split_end_ = 0;      // 0: no place to split yet
  // Where speech resumed after split_end_; a value below split_end_ means it has not.
  int next_start_ = 0;
};

void merge_close(std::vector<Span>& spans) {
  for (std::size_t i = 0; i + 1 < spans.size();) {
    if (spans[i + 1].start - spans[i].end < kMergeGap) {
      // The index stays put so that the grown span is compared with its next neighbour.
      spans[i].end = spans[i + 1].end;
      spans.erase(spans.begin() + static_cast<std::ptrdiff_t>(i) + 1);
    } else {
      ++i;
    }
  }
}

void drop_short(std::vector<Span>& spans, int min_speech) {
  // Also catches spans from split, which stores them without checking their length.
  std::erase_if(spans, [min_speech](const Span& s) { return s.end - s.start < min_speech; });
}

void pad(std::vector<Span>& spans, int pad, int audio_length) {
  auto widened_end = [&](int end) { return end + pad < audio_length ? end + pad : audio_length; };
  auto widened_start = [&](int start) { return start > pad ? start - pad : 0; };
  for (std::size_t i = 0; i < spans.size(); ++i) {
    // Later starts are widened in the turn of the span before them.
    if (i == 0) spans[i].start = widened_start(spans[i].start);
    if (i + 1 == spans.size()) {
      spans[i].end = widened_end(spans[i].end);
      continue;
    }
    const int silence = spans[i + 1].start - spans[i].end;
    // After merging, gaps are at least 3200 samples, so this needs a padding above 100 ms. With a
    // pad of 2000, a gap of 3600 gives each side 1800.
    if (silence < 2 * pad) {
      // Close neighbours share the silence between them.
      spans[i].end += silence / 2;
      spans[i + 1].start = spans[i + 1].start > silence / 2 ? spans[i + 1].start - silence / 2 : 0;
    } else {
      spans[i].end = widened_end(spans[i].end);
      spans[i + 1].start = widened_start(spans[i + 1].start);
    }
  }
}

float centiseconds(int samples) {
  // Rounds to whole centiseconds: 512 samples are 3.2 and give 3, 1536 are 9.6 and give 10.
  return static_cast<float>(static_cast<std::int64_t>(samples / static_cast<double>(kRate) * 100.0 + 0.5));
}

}  // namespace

std::vector<std::pair<float, float>> speech_segments(std::span<const float> probabilities, const SegmentRules& rules) {
  Walk walk(rules);
  for (std::size_t i = 0; i < probabilities.size(); ++i) walk.step(probabilities[i], static_cast<int>(i) * kChunk);
  // Counts whole chunks, so it can exceed the recording when the last chunk was padded.
  const int audio_length = static_cast<int>(probabilities.size()) * kChunk;
  auto spans = walk.finish(audio_length);
  merge_close(spans);
  drop_short(spans, walk.min_speech());
  pad(spans, samples_of_ms(rules.pad_ms), audio_length);
  std::vector<std::pair<float, float>> segments;
  segments.reserve(spans.size());
  for (const auto& s : spans) segments.emplace_back(centiseconds(s.start), centiseconds(s.end));
  return segments;
}

}  // namespace zarvo::speech
