#pragma once
// One blocking recognition run over a loaded Whisper model, and the rules it
// applies around the library call.

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "base/cancel_token.hpp"
#include "base/result.hpp"
#include "speech/recognizer.hpp"
#include "speech/transcript_cleanup.hpp"
#include "speech/whisper_api.hpp"
#include "speech/whisper_model.hpp"

namespace zarvo::speech {

inline constexpr float kQuietLevel = 0.004F;

float rms_level(std::span<const float> samples);
// Encoder positions for a recording: 1.5 times its length on the processor,
// the full window on the graphics card.
int audio_context(std::size_t samples, bool gpu);
int library_threads(std::uint32_t requested);
std::string library_failure_text(int return_code);

struct KeptSegments {
  std::vector<TranscriptSegment> kept;
  std::size_t dropped = 0;
  float highest_no_speech = 0.0F;  // over all segments, NaN ignored
};
KeptSegments drop_no_speech(std::vector<TranscriptSegment> segments);

// The library parameters of a run; `cancel` must outlive the run.
whisper_full_params recognition_parameters(const WhisperHandle& handle, std::size_t samples,
                                           const RecognitionOptions& options, const CancelToken& cancel);

// Blocking. `quiet_skip` skips recordings below the quiet level without
// calling the library.
Result<Transcription> recognize_blocking(const WhisperHandle& handle, std::span<const float> samples,
                                         const RecognitionOptions& options, const CancelToken& cancel, bool quiet_skip);

}  // namespace zarvo::speech
