/*
 * Loads the speech model ahead of use, releases it when idle and sends the engine status around
 * these steps. Warm-up reports once before it decides about loading and again after a load
 * attempt, failed or not, while the idle loop reports only after an unload. The tasks take sink
 * and state as shared pointers by value, so both live as long as the coroutine.
 */
#include "speech/engine_tasks.hpp"

#include "base/log.hpp"
#include "base/log_targets.hpp"
#include "base/runtime/cancel_wait.hpp"
#include "speech/engine_status.hpp"
#include "speech/models/model_loader.hpp"
#include "speech/vad_slot.hpp"

namespace zarvo::speech {
namespace {

void send_status(EventSink& sink, const SpeechState& speech) {
  // An undeliverable status is dropped.
  (void)emit_engine_status(sink, build_engine_status(speech));
}

}  // namespace

bool unload_if_idle(SpeechState& speech, const core::Settings& settings) {
  if (!speech.recognizer.copy()) return false;
  if (speech.loading.load()) return false;
  const auto last_used = speech.last_used.copy();
  const auto& whisper = settings.whisper;
  // A model to be kept loaded goes only when a last use and a limit are both known. Otherwise
  // neither matters, and the first check that finds it loaded and no load running releases it.
  if (whisper.keep_model_loaded) {
    if (!last_used || !whisper.unload_after_idle_mins) return false;
    const auto now = speech.env.clock->now();
    // A clock reading before the last use counts as no idle time, since a negative count would
    // become huge in the unsigned comparison. With a limit of 5 minutes, 299.9 s is cut to 299 and
    // stays below 300.
    const auto idle_seconds =
        now < *last_used ? 0 : std::chrono::duration_cast<std::chrono::seconds>(now - *last_used).count();
    if (static_cast<std::uint64_t>(idle_seconds) < std::uint64_t{*whisper.unload_after_idle_mins} * 60) return false;
  }
  if (whisper.unload_after_idle_mins) {
    log::info(kSpeechLogTarget, "Modell wird nach Leerlauf freigegeben",
              {{"geladen_halten", whisper.keep_model_loaded}, {"frist_min", *whisper.unload_after_idle_mins}});
  } else {
    log::info(kSpeechLogTarget, "Modell wird nach Leerlauf freigegeben",
              {{"geladen_halten", whisper.keep_model_loaded}});
  }
  unload_model(speech);
  return true;
}

asio::awaitable<void> warm_up_task(std::shared_ptr<EventSink> sink, SettingsSnapshot settings,
                                   std::shared_ptr<SpeechState> speech) {
  const core::Settings copy = settings();
  send_status(*sink, *speech);
  if (!copy.whisper.keep_model_loaded) {
    log::info(kLibLogTarget, "Modell wird erst mit der Aufnahme geladen — „geladen halten“ ist aus");
    co_return;
  }
  auto recognizer = co_await load_recognizer(speech, copy);
  if (!recognizer) {
    log::info(kLibLogTarget, "Erkennung noch nicht bereit", {{"error", recognizer.error()}});
    send_status(*sink, *speech);
    co_return;
  }
  send_status(*sink, *speech);
}

asio::awaitable<void> idle_unload_task(std::shared_ptr<EventSink> sink, SettingsSnapshot settings,
                                       std::shared_ptr<SpeechState> speech) {
  for (;;) {
    co_await runtime::sleep_for(kIdleCheckInterval);
    // Settings are fetched anew for each check, so a changed limit applies without restarting the
    // task.
    if (unload_if_idle(*speech, settings())) send_status(*sink, *speech);
  }
}

asio::awaitable<void> preload_task(std::shared_ptr<EventSink> sink, std::shared_ptr<SpeechState> speech,
                                   core::Settings settings) {
  {
    // The inner scope drops this hold on the recogniser before the next load is awaited; a failure
    // here does not stop that load.
    const auto recognizer = co_await load_recognizer(speech, settings);
    if (!recognizer)
      log::debug(kSpeechLogTarget, "Vorladen des Modells nicht möglich", {{"error", recognizer.error()}});
  }
  co_await load_vad_model(speech, settings);
  send_status(*sink, *speech);
}

}  // namespace zarvo::speech
