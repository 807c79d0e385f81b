/*
 * Drives one session at a time: handle() turns events into actions, tick() collects samples while
 * a capture is open, and both can end in stop_recording(). A start fills the members for the
 * capture, target, tokens and timings; the stop moves the samples and the detection into a
 * pipeline job that runs on its own. After that the actor reaches the job only through the shared
 * state and the two tokens. The detection reads `samples_` in place, so the buffer may grow only
 * through collect() and be cleared only after drop_vad().
 */
#include "session/session_actor.hpp"

#include <utility>

#include "base/log.hpp"
#include "base/runtime/runtime.hpp"
#include "base/sample_rate.hpp"
#include "session/auftrag_choice.hpp"
#include "session/edit_flow.hpp"
#include "session/pipeline.hpp"

namespace zarvo::session {
namespace {

std::string_view mode_name(core::HotkeyMode mode) { return mode == core::HotkeyMode::toggle ? "Toggle" : "Hold"; }

// Cancels and forgets the token, so each is fired at most once from here; an empty one is left as
// it is.
void fire(std::optional<CancelToken>& token) {
  if (token) token->cancel();
  token.reset();
}

}  // namespace

SessionActor::SessionActor(std::shared_ptr<const SessionServices> services) : services_(std::move(services)) {
  // Reserved ahead so that collecting rarely has to reallocate; the clear() at a start keeps this
  // capacity.
  samples_.reserve(kSampleBufferCapacity);
}

void SessionActor::report(const AppError& error) const { report_error(services_->report, error); }

void SessionActor::announce(llm::Auftrag auftrag) {
  auftrag_ = auftrag;
  emit_auftrag_changed(*services_->events, auftrag);
}

// Returns false only for the shutdown, which first cancels whatever is running; the caller then
// stops feeding events.
asio::awaitable<bool> SessionActor::handle(SessionEvent event) {
  const auto decision = decide_actor_action(event, {.state = services_->state(),
                                                    .start_mode = start_mode_,
                                                    .hotkey_mode = services_->settings().hotkey.mode,
                                                    .release_stops = release_stops_});
  // Stored before the action runs, because cancel_operation() clears the flag and must have the
  // last word.
  release_stops_ = decision.release_stops;
  switch (decision.action) {
    case ActorAction::none:
    // Nothing to do beyond the flag stored above.
    case ActorAction::arm_release_stop: break;
    case ActorAction::skip_post_processing: skip_post_processing(); break;
    case ActorAction::start_recording: co_await start_recording(decision.start_mode); break;
    case ActorAction::stop_recording:
      if (!decision.stop_reason.empty()) log::info(kSessionLogTarget, decision.stop_reason);
      stop_recording();
      break;
    case ActorAction::cancel_operation: co_await cancel_operation(); break;
    case ActorAction::edit_request: edit_request(); break;
    case ActorAction::edit_run: edit_run(); break;
    case ActorAction::shutdown: co_await cancel_operation(); co_return false;
  }
  co_return true;
}

// True whenever post-processing is under way, even if an earlier press already used up the token;
// only the first press fires it.
bool SessionActor::skip_post_processing() {
  if (services_->state() != core::SessionState::post_processing) return false;
  if (skip_token_) {
    log::info(kSessionLogTarget, "Tastendruck während der Nachbearbeitung, der Rohtext wird eingefügt");
    fire(skip_token_);
  }
  return true;
}

void SessionActor::tick() {
  if (!capture_) return;
  // Marks where the new samples begin. With 3,200 before and 4,800 after, the silence detection
  // below is fed only the last 1,600, so no sample is counted twice.
  const auto before = samples_.size();
  if (auto drained = collect(false); !drained) {
    log::error(kSessionLogTarget, "Signal konnte nicht abgeholt werden", {{"error", drained.error()}});
  }
  const auto added = samples_.size() - before;
  if (added > 0) log::trace(kSessionLogTarget, "Signal abgeholt", {{"neu", added}, {"gesamt", samples_.size()}});
  if (silence_ && silence_->feed(std::span(samples_).subspan(before))) {
    log::info(kSessionLogTarget, "Aufnahme endet, weil nichts mehr gesprochen wird",
              {{"stille_ms", silence_->silent_samples() / kSamplesPerMs}});
    stop_recording();
    // The stop has already moved the buffer away, so the length check below must not run and stop
    // a second time.
    return;
  }
  const auto max_secs = services_->settings().audio.max_recording_secs;
  // Reaching the limit exactly already ends the recording. The widening to size_t keeps the
  // product from overflowing a narrower type.
  if (samples_.size() >= std::size_t{max_secs} * kSampleRate) {
    log::warn(kSessionLogTarget, "Höchstdauer erreicht, Aufnahme wird beendet", {{"secs", max_secs}});
    stop_recording();
  }
}

// ---- start ---------------------------------------------------------------

asio::awaitable<void> SessionActor::start_recording(core::HotkeyMode mode) {
  const auto state = services_->state();
  if (session_busy(state)) {
    log::debug(kSessionLogTarget, "Tastendruck während laufender Arbeit verworfen",
               {{"state", session_state_name(state)}});
    co_return;
  }
  // Comes before the new token is stored: once overwritten, the old one could no longer be
  // cancelled from here.
  fire(cancel_token_);
  SessionTimings timings;
  // Taken before the state change and the opening of the microphone, so that the logged delay from
  // hotkey to recording includes both.
  timings.hotkey_at = services_->clock->now();
  if (!try_transition(*services_, core::SessionState::recording)) {
    report(invalid_transition(state));
    co_return;
  }
  const auto settings = services_->settings();
  auto capture = co_await open_capture(settings.audio);
  if (!capture) {
    co_await fail_session_start(capture.error());
    co_return;
  }
  // After the microphone, so that looking at the window and its program
  // costs no word the user starts with.
  target_ = services_->text_target->capture_target();
  CancelToken token;
  timings.recording_started_at = services_->clock->now();
  begin_listening(**capture, settings, mode, token);
  if (settings.discord.enabled && settings.discord.mute_while_dictating) {
    co_await discord_.mute_discord(*services_, settings);
  }
  std::string started(addons::kRecordingStarted);
  const auto addon_mode = co_await services_->addons->deliver_event(std::move(started), settings.addons, std::nullopt);
  log_recording_started(**capture, mode, timings);
  // Assigned after the last wait of the start: until here tick() finds no capture and collects
  // nothing.
  capture_ = std::move(*capture);
  cancel_token_ = token;
  timings_ = timings;
  start_mode_ = mode;
  if (const auto chosen = choose_auftrag(settings, target_, addon_mode); chosen != auftrag_) announce(chosen);
  services_->speech->start_preload(settings);
  if (dictation_post_processing(settings)) services_->llm->vorwaermen_starten(settings);
}

// The chosen microphone, or the default one when the chosen one is gone.
asio::awaitable<Result<std::unique_ptr<audio::Capture>>> SessionActor::open_capture(
    const core::AudioSettings& settings) {
  // A second attempt is made only if a particular device was chosen and is unavailable. The user
  // is told about it even when the default device then works; any other error goes straight back
  // to the caller.
  auto opening = services_->audio->start_capture(settings.input_device, settings.input_gain);
  auto capture = co_await std::move(opening);
  if (!capture && capture.error().kind() == ErrorKind::input_device_unavailable && settings.input_device) {
    log::warn(kSessionLogTarget, "Weiche auf das Standardgerät aus", {{"error", capture.error()}});
    report(capture.error());
    auto fallback = services_->audio->start_capture(std::nullopt, settings.input_gain);
    capture = co_await std::move(fallback);
  }
  co_return capture;
}

// A fresh buffer, speech detection and level display for the new capture.
void SessionActor::begin_listening(audio::Capture& capture, const core::Settings& settings, core::HotkeyMode mode,
                                   const CancelToken& token) {
  if (settings.audio.signal_tones)
    services_->audio->play_signal_tone(audio::SignalToneKind::start, settings.audio.signal_tone_set);
  // The old detection stops reading before the buffer it reads is emptied.
  drop_vad();
  samples_.clear();
  vad_ = RecordingVad::start(services_, settings);
  // Gets the token that the start stores as `cancel_token_` afterwards, so both a stop and a
  // cancel end the level display.
  capture.spawn_level_task(token);
  // Only a toggled recording ends on silence; one held by key lasts until the release, however
  // long the pauses.
  if (mode == core::HotkeyMode::toggle && settings.audio.vad_enabled) {
    silence_.emplace(settings.audio.vad_silence_ms, settings.audio.vad_sensitivity);
  } else {
    silence_.reset();
  }
}

void SessionActor::log_recording_started(const audio::Capture& capture, core::HotkeyMode mode,
                                         const SessionTimings& timings) const {
  const auto metrics = compute_metrics(timings);
  log::info(kSessionLogTarget, "Aufnahme gestartet",
            {{"via", mode_name(mode)},
             {"device", log::Identifying{capture.device_name()}},
             {"rate", capture.sample_rate()},
             {"channels", capture.channels()},
             {"stille_erkennung", silence_.has_value()},
             {"discord_stumm", discord_.muted()},
             {"hotkey_ms", static_cast<std::uint64_t>(metrics.hotkey_to_recording_ms.value_or(0.0))}});
}

// The start fails before it mutes anything itself, but a mute parked by the previous dictation may
// remain; end_session() takes it back. The state goes to error before the first wait, and the
// cleared hotkey time keeps a later stop from measuring against this attempt.
asio::awaitable<void> SessionActor::fail_session_start(AppError error) {
  report(error);
  try_transition(*services_, core::SessionState::error);
  capture_.reset();
  silence_.reset();
  co_await end_session();
  co_await deliver_recording_stopped();
  cancel_token_.reset();
  timings_.hotkey_at.reset();
  start_mode_.reset();
}

// ---- stop, cancel, end ---------------------------------------------------

void SessionActor::stop_recording() {
  // Ends the recording's own tasks, such as the level display; start_pipeline() creates a new
  // token for the processing.
  fire(cancel_token_);
  silence_.reset();
  skip_token_.reset();
  discord_.hand_over_unmute(*services_, services_->settings());
  auto addons = services_->addons;
  auto addon_settings = services_->settings().addons;
  // Spawned, so that slow add-ons do not hold up the text. The values are passed as parameters,
  // not captured: the lambda object is gone at the end of this statement, while parameters live in
  // the coroutine's frame.
  runtime::spawn(services_->executor, [](auto addons, core::AddonSettings settings) -> asio::awaitable<void> {
    std::string stopped(addons::kRecordingStopped);
    (void)co_await addons->deliver_event(std::move(stopped), std::move(settings), std::nullopt);
  }(addons, std::move(addon_settings)));
  // Comes before the stop tone: the capture is closed by then, so the tone cannot end up in the
  // recording.
  collect_last_audio();
  if (const auto settings = services_->settings(); settings.audio.signal_tones) {
    services_->audio->play_signal_tone(audio::SignalToneKind::stopp, settings.audio.signal_tone_set);
  }
  const auto count = samples_.size();
  std::optional<double> recording_ms;
  if (timings_.hotkey_at) {
    if (!timings_.recording_stopped_at) timings_.recording_stopped_at = services_->clock->now();
    // Multiplies first to keep fractions of a second: at a rate of 16,000, 24,000 samples give
    // 1,500,000,000 ns, where dividing first would give one whole second.
    timings_.audio_duration = std::chrono::nanoseconds(count * 1'000'000'000ull / kSampleRate);
    recording_ms = compute_metrics(timings_).recording_ms;
  }
  if (recording_ms) {
    log::info(kSessionLogTarget, "Aufnahme beendet",
              {{"samples", count}, {"audio_ms", count / kSamplesPerMs}, {"recording_ms", *recording_ms}});
  } else {
    log::info(kSessionLogTarget, "Aufnahme beendet", {{"samples", count}, {"audio_ms", count / kSamplesPerMs}});
  }
  start_pipeline(count);
}

// Appends what the capture has gathered, and on the last call also lets it finish, but only if the
// drain worked. With a detection the append runs inside grow(), under its lock, because a
// reallocation would otherwise pull the samples away from under the reader.
Result<std::size_t> SessionActor::collect(bool last) {
  auto append = [this, last](std::vector<float>& samples) {
    auto drained = capture_->drain(samples);
    if (drained && last) capture_->finish(samples);
    return drained;
  };
  return vad_ ? vad_->grow(samples_, append) : append(samples_);
}

void SessionActor::drop_vad() {
  if (auto vad = std::exchange(vad_, nullptr)) vad->drop();
}

void SessionActor::collect_last_audio() {
  if (!capture_) return;
  // Read before the finish: a finished capture has no stream left to ask.
  const auto lost = capture_->lost_samples();
  // At least 1, since the loss below is divided by it.
  const auto rate = std::max<std::uint32_t>(capture_->sample_rate(), 1);
  // After a failure the samples from earlier ticks are still there and go on to the pipeline.
  if (auto drained = collect(true); !drained) {
    log::error(kSessionLogTarget, "Signal konnte nicht abgeholt werden", {{"error", drained.error()}});
    report(drained.error());
  }
  capture_.reset();
  if (lost == 0) return;
  // Rounded down to whole milliseconds: 4,800 samples lost at a rate of 48,000 make 100 ms, and 47
  // make 0.
  const auto verlust_ms = lost * 1000 / rate;
  log::warn(kSessionLogTarget, "Signal ging während der Aufnahme verloren",
            {{"dropped", lost}, {"verlust_ms", verlust_ms}});
  report(AppError(ErrorKind::audio, "Etwa " + std::to_string(verlust_ms) +
                                        " ms der Aufnahme gingen verloren. Das Ergebnis kann lückenhaft sein."));
}

void SessionActor::start_pipeline(std::size_t count) {
  // Moved, not copied: a copy into fresh memory costs milliseconds between
  // the release and the text. The new buffer's reservation touches no page
  // before the next recording fills it.
  auto samples = std::make_shared<const std::vector<float>>(std::exchange(samples_, {}));
  samples_.reserve(kSampleBufferCapacity);
  auto vad = std::exchange(vad_, nullptr);
  start_mode_.reset();
  // Kept for the job before the announcement below sets the member back to the default.
  const auto auftrag = auftrag_;
  if (auftrag_ != llm::Auftrag::Korrektur) announce(llm::Auftrag::Korrektur);
  auto timings = timings_;
  timings_.hotkey_at.reset();
  // With no samples the transition is not even tried. Either way the detection is dropped, the
  // state is asked to go to idle, and no job starts.
  if (count == 0 || !try_transition(*services_, core::SessionState::processing)) {
    if (count == 0) log::debug(kSessionLogTarget, "Kein Signal aufgenommen");
    if (vad) vad->drop();
    try_transition(*services_, core::SessionState::idle);
    return;
  }
  // Must precede the move of `samples` into the job, and the pipeline relies on it: outcome()
  // waits until the detection has been given the complete recording.
  if (vad) vad->finish(samples);
  // Two separate tokens: a skip gives up only the post-processing and still inserts the raw text,
  // a cancel ends the whole run.
  CancelToken cancel;
  CancelToken skip;
  cancel_token_ = cancel;
  skip_token_ = skip;
  PipelineJob job{.services = services_,
                  .target = target_,
                  .timings = timings,
                  .samples = std::move(samples),
                  .vad = std::move(vad),
                  .cancel_token = cancel,
                  .skip_token = skip,
                  .auftrag = auftrag};
  runtime::spawn(services_->executor, processing_pipeline(std::move(job)));
}

asio::awaitable<void> SessionActor::cancel_operation() {
  release_stops_ = false;
  // Both tokens fire before the first wait, so a running job learns of the cancel before Discord
  // and the add-ons are dealt with.
  fire(cancel_token_);
  fire(skip_token_);
  capture_.reset();
  silence_.reset();
  // Before the clear: the detection may still be reading these samples, and dropping it takes its
  // lock and thus waits for the chunk in progress.
  drop_vad();
  samples_.clear();
  co_await end_session();
  co_await deliver_recording_stopped();
  // Read only after the waits above, since a running job may have moved the state in the meantime.
  const auto state = services_->state();
  if (state == core::SessionState::recording || state == core::SessionState::processing ||
      state == core::SessionState::post_processing || state == core::SessionState::inserting) {
    log::info(kSessionLogTarget, "Vorgang wird abgebrochen", {{"state", session_state_name(state)}});
    try_transition(*services_, core::SessionState::cancelling);
    try_transition(*services_, core::SessionState::idle);
  }
  timings_.hotkey_at.reset();
  start_mode_.reset();
}

asio::awaitable<void> SessionActor::end_session() { co_await discord_.take_back_mutes(*services_); }

// Waited for here, on cancel and on a failed start, whereas stop_recording() sends the same event
// from a task of its own.
asio::awaitable<void> SessionActor::deliver_recording_stopped() {
  std::string stopped(addons::kRecordingStopped);
  (void)co_await services_->addons->deliver_event(std::move(stopped), services_->settings().addons, std::nullopt);
}

// ---- edit requests -------------------------------------------------------

void SessionActor::edit_request() { open_edit_window(*services_); }

void SessionActor::edit_run() {
  auto job = prepare_edit_run(services_);
  if (!job) return;
  if (auftrag_ != llm::Auftrag::Bearbeiten) announce(llm::Auftrag::Bearbeiten);
  cancel_token_ = job->cancel_token;
  // The edit has no raw text to fall back on, so both members get the job's one token: a skip
  // during post-processing ends the edit just as a cancel does.
  skip_token_ = job->cancel_token;
  auftrag_ = llm::Auftrag::Korrektur;
  runtime::spawn(services_->executor, run_bearbeiten(std::move(*job)));
}

}  // namespace zarvo::session
