#pragma once
// From a finished recording to inserted text: model, voice-activity trim,
// recognition, post-processing, snippets, insertion, the last dictation, the
// "transcript" event, statistics and the add-on event.

#include <asio.hpp>

#include <memory>
#include <optional>

#include "base/cancel_token.hpp"
#include "input/target.hpp"
#include "llm/auftrag.hpp"
#include "session/recording_vad.hpp"
#include "session/session_services.hpp"
#include "session/timings.hpp"

namespace zarvo::session {

struct PipelineJob {
  std::shared_ptr<const SessionServices> services;
  std::optional<core::TargetWindow> target;
  SessionTimings timings;
  Samples samples;
  // The voice-activity detection that followed the recording; null when off.
  std::shared_ptr<RecordingVad> vad;
  CancelToken cancel_token;
  CancelToken skip_token;
  llm::Auftrag auftrag = llm::Auftrag::Korrektur;
};

asio::awaitable<void> processing_pipeline(PipelineJob job);

// Whether snippets apply to the final text of a dictation.
bool snippets_switched_on(const core::Settings& settings);

// The signal to recognise, cut to the speech the recording's detection
// found; none when it found no speech.
asio::awaitable<std::optional<Samples>> trim_to_speech(std::shared_ptr<RecordingVad> vad, Samples samples);

}  // namespace zarvo::session
