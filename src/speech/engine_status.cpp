/*
 * Takes a snapshot of the speech state and renders it as the JSON text of the engine status event.
 * Building, rendering and sending are separate steps, so the text depends on the snapshot alone
 * and not on state that changes in the meantime. A missing descriptor or note is written as null,
 * so its key is still there.
 */
#include "speech/engine_status.hpp"

#include "base/json_writer.hpp"

namespace zarvo::speech {
namespace {

void write_descriptor(json::Writer& out, const EngineDescriptor& d) {
  out.begin_object();
  out.key("backend");
  out.string(backend_word(d.backend));
  out.key("modelId");
  out.string(d.model_id);
  out.key("multilingual");
  out.boolean(d.multilingual);
  out.key("whisperCpp");
  out.string(d.whisper_cpp);
  out.key("threads");
  out.number(d.threads);
  out.end_object();
}

}  // namespace

EngineStatus build_engine_status(const SpeechState& speech) {
  EngineStatus status;
  // This one copy serves both the descriptor and the loaded flag, so the two agree even if the
  // model is unloaded meanwhile.
  const auto recognizer = speech.recognizer.copy();
  status.loading = speech.loading.load();
  if (recognizer) status.descriptor = recognizer->descriptor();
  status.loaded = recognizer != nullptr;
  status.compiled_backend = speech.env.compiled_backend;
  status.note = speech.note.copy();
  return status;
}

std::string engine_status_json(const EngineStatus& status) {
  json::Writer out;
  out.begin_object();
  out.key("loaded");
  out.boolean(status.loaded);
  out.key("loading");
  out.boolean(status.loading);
  out.key("descriptor");
  if (status.descriptor) {
    write_descriptor(out, *status.descriptor);
  } else {
    out.null();
  }
  out.key("compiledBackend");
  out.string(backend_word(status.compiled_backend));
  out.key("note");
  if (status.note) {
    out.string(*status.note);
  } else {
    out.null();
  }
  out.end_object();
  return out.take();
}

Result<void> emit_engine_status(EventSink& sink, const EngineStatus& status) {
  return sink.emit("engine_status", engine_status_json(status));
}

}  // namespace zarvo::speech
