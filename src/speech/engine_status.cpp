#include "speech/engine_status.hpp"

#include "speech/json_text.hpp"

namespace zarvo::speech {
namespace {

std::string descriptor_json(const EngineDescriptor& d) {
  return "{\"backend\":" + json_string(backend_word(d.backend)) + ",\"modelId\":" + json_string(d.model_id) +
         ",\"multilingual\":" + json_bool(d.multilingual) + ",\"whisperCpp\":" + json_string(d.whisper_cpp) +
         ",\"threads\":" + std::to_string(d.threads) + "}";
}

}  // namespace

EngineStatus build_engine_status(const SpeechState& speech) {
  EngineStatus status;
  const auto recognizer = speech.recognizer.copy();
  status.loading = speech.loading.load();
  if (recognizer) status.descriptor = recognizer->descriptor();
  status.loaded = recognizer != nullptr;
  status.compiled_backend = speech.env.compiled_backend;
  status.note = speech.note.copy();
  return status;
}

std::string engine_status_json(const EngineStatus& status) {
  return "{\"loaded\":" + json_bool(status.loaded) + ",\"loading\":" + json_bool(status.loading) +
         ",\"descriptor\":" + (status.descriptor ? descriptor_json(*status.descriptor) : "null") +
         ",\"compiledBackend\":" + json_string(backend_word(status.compiled_backend)) +
         ",\"note\":" + json_optional_string(status.note) + "}";
}

Result<void> emit_engine_status(EventSink& sink, const EngineStatus& status) {
  return sink.emit("engine_status", engine_status_json(status));
}

}  // namespace zarvo::speech
