/*
 * Fills and empties the voice-activity slot of the shared speech state. Loading looks in the slot,
 * queues on an async lock, looks again and only then loads the model in a blocking job, so callers
 * that arrive together share one load. Unloading takes the model out of the slot without that
 * lock.
 */
#include "speech/vad_slot.hpp"

#include "base/log.hpp"
#include "base/log_targets.hpp"
#include "base/runtime/blocking_job.hpp"

namespace zarvo::speech {
asio::awaitable<std::shared_ptr<VadModel>> load_vad_model(std::shared_ptr<SpeechState> speech,
                                                          core::Settings settings) {
  if (!settings.audio.vad_enabled) co_return nullptr;
  if (auto loaded = speech->vad.copy()) co_return loaded;

  const runtime::AsyncMutex::Guard guard = co_await speech->vad_load_lock.lock();
  // A caller that waited for the lock finds the model its predecessor stored.
  if (auto loaded = speech->vad.copy()) co_return loaded;
  const ModelEntry& entry = speech->env.catalogue->vad_model();
  if (model_info(speech->env.folders, entry).state != ModelState::ready) co_return nullptr;

  auto load = [path = speech->env.folders.models_dir / entry.file_name] { return vad_load(path); };
  auto outcome = co_await runtime::run_blocking_job(std::move(load));
  // The outer result tells whether the job ran, the inner one whether the model loaded.
  if (!outcome) {
    log::warn(kSpeechLogTarget, "Das Laden des VAD-Modells brach ab", {{"error", outcome.error()}});
    co_return nullptr;
  }
  if (!*outcome) {
    log::warn(kSpeechLogTarget, "VAD-Modell nicht ladbar, es wird ohne gearbeitet", {{"error", outcome->error()}});
    co_return nullptr;
  }
  speech->vad.replace(**outcome);
  co_return std::move(**outcome);
}

void unload_vad_model(SpeechState& speech) {
  if (auto model = speech.vad.take()) log::info(kSpeechLogTarget, "Silero-VAD entladen");
}

}  // namespace zarvo::speech
