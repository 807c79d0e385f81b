#pragma once
// The engine status the pages see, built fresh from SpeechState, and the
// event "engine_status" that carries it.

#include <optional>
#include <string>

#include "base/event_sink.hpp"
#include "speech/recognizer.hpp"
#include "speech/speech_state.hpp"

namespace zarvo::speech {

struct EngineStatus {
  bool loaded = false;
  bool loading = false;
  std::optional<EngineDescriptor> descriptor;
  ComputeBackend compiled_backend = ComputeBackend::cpu;
  std::optional<std::string> note;
};

EngineStatus build_engine_status(const SpeechState& speech);
std::string engine_status_json(const EngineStatus& status);
// Every caller ignores the result.
Result<void> emit_engine_status(EventSink& sink, const EngineStatus& status);

}  // namespace zarvo::speech
