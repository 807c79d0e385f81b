#include "speech/models/model_loader.hpp"

#include "base/log.hpp"
#include "base/log_targets.hpp"
#include "base/result.hpp"
#include "base/runtime/blocking_job.hpp"
#include "speech/compute_path.hpp"
#include "speech/file_hash.hpp"
#include "speech/thread_count.hpp"
#include "speech/whisper_recognizer.hpp"

namespace zarvo::speech {
namespace {
using runtime::AsyncMutex;

// Runs `job` on the blocking pool with the load lock travelling along: when
// the waiter gives up, the job keeps the lock until it has ended, so no
// second load starts beside it. On success the lock comes back to `guard`.
// A waiter that gives up fires `stop` for jobs that can end early.
template <class Job>
asio::awaitable<std::expected<std::invoke_result_t<Job&>, std::string>> run_holding_lock(AsyncMutex::Guard& guard,
                                                                                         Job job,
                                                                                         CancelToken stop = {}) {
  auto carried = [held = std::move(guard), job = std::move(job)]() mutable {
    auto value = job();
    return std::pair{std::move(held), std::move(value)};
  };
  std::expected<std::invoke_result_t<decltype(carried)&>, std::string> outcome;
  try {
    outcome = co_await runtime::run_blocking_job(std::move(carried));
  } catch (const std::system_error&) {
    stop.cancel();
    throw;
  }
  CO_TRY(outcome);
  guard = std::move(outcome->first);
  co_return std::move(outcome->second);
}

asio::awaitable<Result<void>> verify_checksum(SpeechState& speech, const ModelEntry& entry, AsyncMutex::Guard& guard) {
  log::info(kSpeechLogTarget, "Prüfsumme noch nicht bestätigt, wird jetzt geprüft", {{"model", entry.id}});
  const auto models_dir = speech.env.folders.models_dir;
  const CancelToken stop;
  auto hash = [path = models_dir / entry.file_name, stop] { return hash_file_blocking(path, std::nullopt, &stop); };
  auto digest = co_await run_holding_lock(guard, std::move(hash), stop);
  if (!digest) co_return fail(AppError::internal("Lesen fehlgeschlagen: " + digest.error()));
  CO_TRY(*digest);
  if (!digest_matches(**digest, entry.sha256)) {
    log::error(kModelsLogTarget, "Prüfsumme stimmt nicht",
               {{"model", entry.id}, {"erwartet", entry.sha256}, {"erhalten", **digest}});
    co_return fail(AppError(ErrorKind::model_corrupt));
  }
  auto write = [models_dir, entry] { return write_check_mark(models_dir, entry); };
  auto written = co_await run_holding_lock(guard, std::move(write));
  if (!written) co_return fail(AppError::internal("Prüfmarke nicht schreibbar: background task failed"));
  CO_TRY(*written);
  log::info(kModelsLogTarget, "Prüfsumme bestätigt", {{"model", entry.id}});
  co_return Result<void>{};
}

Result<void> usable_file_state(ModelState state) {
  switch (state) {
    case ModelState::missing:
    case ModelState::partial: return fail(AppError(ErrorKind::model_missing));
    case ModelState::damaged: return fail(AppError(ErrorKind::model_corrupt));
    case ModelState::unverified:
    case ModelState::ready: break;
  }
  return {};
}

constexpr std::string_view kGpuLoadFailedNote =
    "Das Modell liess sich nicht auf der Grafikkarte laden. Die Erkennung läuft auf dem Prozessor.";

// The library fails a load the card cannot take (too little memory, a
// driver fault) just as it fails a damaged file, so only a file the
// processor cannot load either counts as corrupt.
Result<LoadedWhisper> load_falling_back_to_cpu(SpeechState& speech, WhisperLoadRequest request) {
  auto loaded = speech.env.load_whisper(request);
  if (loaded || !request.use_gpu || loaded.error().kind() != ErrorKind::model_corrupt) return loaded;
  log::warn(kSpeechLogTarget, "Laden auf der Grafikkarte fehlgeschlagen, neuer Versuch auf dem Prozessor",
            {{"model", request.model_id}});
  request.use_gpu = false;
  loaded = speech.env.load_whisper(request);
  if (loaded) speech.note.replace(std::string(kGpuLoadFailedNote));
  return loaded;
}

// Clears `loading` when the blocking load ends, however it ends.
struct LoadingFlag {
  std::atomic<bool>& flag;
  ~LoadingFlag() { flag.store(false); }
};

}  // namespace

LoadKey load_key(const core::Settings& settings) {
  return {settings.whisper.model, thread_count(settings.whisper.threads), settings.whisper.flash_attn,
          settings.whisper.backend};
}

asio::awaitable<Result<std::shared_ptr<Recognizer>>> load_recognizer(std::shared_ptr<SpeechState> speech,
                                                                     core::Settings settings) {
  speech->last_used.replace(speech->env.clock->now());
  const LoadKey key = load_key(settings);
  if (auto found = matching_recognizer(*speech, key)) co_return found;

  AsyncMutex::Guard guard = co_await speech->load_lock.lock();
  if (auto found = matching_recognizer(*speech, key)) co_return found;

  const auto entry = speech->env.catalogue->find_model(key.model_id);
  CO_TRY(entry);
  // whisper.cpp aborts the whole process on the Silero file.
  if (entry->id == speech->env.catalogue->vad_model().id) {
    co_return fail(AppError::config_invalid("„" + entry->id + "“ ist kein Whisper-Modell."));
  }
  speech->env.probes.detect_system();
  const auto gpu = speech->env.probes.detect_gpu();
  const ComputePath path =
      choose_compute_path(speech->env.compiled_backend, settings.whisper.backend, gpu, entry->approx_memory_mb);

  const auto info = model_info(speech->env.folders, *entry);
  CO_TRY(usable_file_state(info.state));
  if (info.state == ModelState::unverified) {
    auto verified = co_await verify_checksum(*speech, *entry, guard);
    CO_TRY(verified);
  }

  unload_model(*speech);
  speech->note.replace(path.note);
  if (path.note) log::warn(kSpeechLogTarget, "Rechenpfad weicht vom Wunsch ab", {{"note", *path.note}});
  speech->loading.store(true);

  WhisperLoadRequest request{speech->env.folders.models_dir / entry->file_name, entry->id, key.threads,
                             settings.whisper.flash_attn, path.use_gpu};
  auto load = [speech, request = std::move(request)]() -> Result<std::shared_ptr<Recognizer>> {
    const LoadingFlag loading{speech->loading};
    auto loaded = load_falling_back_to_cpu(*speech, request);
    TRY(loaded);
    return std::make_shared<WhisperRecognizer>(std::move(*loaded));
  };
  // Only a caller that still waits gets here: a load it gave up on ends on
  // the pool and its recogniser is dropped there, leaving the slot alone.
  auto outcome = co_await run_holding_lock(guard, std::move(load));
  if (!outcome)
    co_return fail(AppError(ErrorKind::transcription, "Das Laden des Modells brach ab: " + outcome.error()));
  CO_TRY(*outcome);
  // A fresh state's first run reads buffers no run has filled yet, and can
  // take a whole dictation for silence; one run on silence fills them before
  // any caller sees the model. The lock is still held, so nobody overtakes.
  if (auto warmed = co_await (**outcome)->warm_up(); !warmed)
    log::warn(kSpeechLogTarget, "Aufwärmen fehlgeschlagen", {{"error", warmed.error()}});
  speech->recognizer.replace(**outcome);
  speech->loaded_key.replace(key);
  co_return std::move(*outcome);
}

}  // namespace zarvo::speech
