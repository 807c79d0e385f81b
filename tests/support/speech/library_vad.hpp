/*
 * Runs whisper.cpp's Silero detection and hands the results back as plain vectors. A single
 * context, loaded on construction, serves all the calls and owns the probability table that a
 * detection fills. Segments come either from samples directly or from probabilities written over
 * that table, so a call replaces what an earlier one left there.
 */
#pragma once
// whisper.cpp's own voice-activity detection over the same Silero file, on
// one thread: what the program's detection is held against.

#include <algorithm>
#include <span>
#include <utility>
#include <vector>

#include "speech/library_log.hpp"
#include "speech/vad.hpp"
#include "speech/whisper_api.hpp"
#include "support/speech/speech_assets.hpp"

namespace zarvo::testing {

inline whisper_vad_params library_vad_params(const speech::SegmentRules& rules) {
  whisper_vad_params params = whisper_vad_default_params();
  params.threshold = rules.threshold;
  params.min_speech_duration_ms = rules.min_speech_ms;
  params.min_silence_duration_ms = rules.min_silence_ms;
  params.max_speech_duration_s = rules.max_speech_s;
  params.speech_pad_ms = rules.pad_ms;
  return params;
}

using VadSegments = std::vector<std::pair<float, float>>;

class LibraryVad {
 public:
  LibraryVad() {
    speech::route_library_log();
    whisper_vad_context_params params = whisper_vad_default_context_params();
    params.n_threads = 1;
    params.use_gpu = false;
    context_ = whisper_vad_init_from_file_with_params(silero_model().c_str(), params);
  }
  // The context has one owner, which is why copying is deleted below: a copy would free it a
  // second time.
  ~LibraryVad() { whisper_vad_free(context_); }
  LibraryVad(const LibraryVad&) = delete;
  LibraryVad& operator=(const LibraryVad&) = delete;

  bool loaded() const { return context_ != nullptr; }

  // Empty when the detection failed.
  std::vector<float> probabilities(std::span<const float> samples) {
    if (!whisper_vad_detect_speech(context_, samples.data(), static_cast<int>(samples.size()))) return {};
    // The table belongs to the context and the next detection rewrites it, so the values are
    // copied out.
    const float* p = whisper_vad_probs(context_);
    return {p, p + whisper_vad_n_probs(context_)};
  }

  VadSegments segments(std::span<const float> samples, const speech::SegmentRules& rules) {
    return take(whisper_vad_segments_from_samples(context_, library_vad_params(rules), samples.data(),
                                                  static_cast<int>(samples.size())));
  }

  // The library's segment rules over probabilities of the caller's choosing:
  // a detection over silence sizes the table (unless it has the size
  // already), which is then overwritten.
  VadSegments segments_of_probabilities(std::span<const float> probabilities, const speech::SegmentRules& rules) {
    // The table has one entry per chunk. For 10 wanted probabilities, 10 * kSileroChunk silent
    // samples are detected; any other resulting size gives an empty list.
    if (static_cast<std::size_t>(whisper_vad_n_probs(context_)) != probabilities.size()) {
      const std::vector<float> silence(probabilities.size() * speech::kSileroChunk, 0.0F);
      // `this->` is needed because the parameter hides the method of the same name.
      if (this->probabilities(silence).size() != probabilities.size()) return {};
    }
    // Writes straight into the context's table, so the sizes must already be equal or the copy
    // would run past its end.
    std::copy(probabilities.begin(), probabilities.end(), whisper_vad_probs(context_));
    return take(whisper_vad_segments_from_probs(context_, library_vad_params(rules)));
  }

 private:
  static VadSegments take(whisper_vad_segments* list) {
    VadSegments out;
    if (list == nullptr) return out;
    for (int i = 0; i < whisper_vad_segments_n_segments(list); ++i) {
      out.emplace_back(whisper_vad_segments_get_segment_t0(list, i), whisper_vad_segments_get_segment_t1(list, i));
    }
    // The list is owned here and freed once its times are copied; a null list has returned above.
    whisper_vad_free_segments(list);
    return out;
  }

  whisper_vad_context* context_ = nullptr;
};

}  // namespace zarvo::testing
