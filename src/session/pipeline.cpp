/*
 * Runs one dictation as a single coroutine whose intermediate results collect in a `Run`. The
 * signal is recognised, then the text is post-processed, expanded and inserted, and only
 * afterwards come the event, the statistics and the add-ons, so that none of them delays the
 * insertion. The cancel token is checked after the recognition, before the insertion and before
 * the return to idle. A cancelled run leaves the state alone, because whoever cancelled it owns
 * that state.
 */
#include "session/pipeline.hpp"

#include <asio/experimental/awaitable_operators.hpp>

#include <algorithm>
#include <variant>

#include "base/json_writer.hpp"
#include "base/log.hpp"
#include "base/log_targets.hpp"
#include "base/result.hpp"
#include "base/runtime/blocking_job.hpp"
#include "base/runtime/cancel_wait.hpp"
#include "base/sample_rate.hpp"
#include "base/text.hpp"
#include "core/snippets.hpp"
#include "session/auftrag_choice.hpp"
#include "session/speech_trim.hpp"
#include "session/transcript_payload.hpp"
#include "speech/recognition_options.hpp"

namespace zarvo::session {
namespace {

using namespace asio::experimental::awaitable_operators;

// What one run produced so far.
struct Run {
  PipelineJob job;
  core::Settings settings;
  // The recogniser's words, never rewritten: the last dictation stores them, and a skipped
  // post-processing falls back to them.
  std::string raw;
  // Starts as a copy of `raw`; post-processing and then the snippets replace it, and the result is
  // what gets inserted.
  std::string text;
  // The text as it was before the snippets; set whenever they are switched on, even if none
  // matched.
  std::optional<std::string> pre_snippet;
  std::optional<std::string> language;
  std::optional<llm::VerlaufEintrag> entry;
  // What insert_text() returned; empty when nothing was inserted.
  std::optional<std::string> inserted_into;

  const SessionServices& services() const { return *job.services; }
  // Writes a time only once and only for runs that have a hotkey time, so a later call with the
  // same field keeps the first value.
  void stamp(std::optional<Instant> SessionTimings::*field) {
    if (job.timings.hotkey_at && !(job.timings.*field)) job.timings.*field = services().clock->now();
  }
};

// The pipeline moves the state only on from its own states; a refusal is
// dropped.
void move_on_from_pipeline(const SessionServices& services, core::SessionState target) {
  (void)try_transition(
      services, target,
      {core::SessionState::processing, core::SessionState::post_processing, core::SessionState::inserting});
}

void log_trim(double removed_ms, std::size_t remaining) {
  log::debug(kSessionLogTarget, "Signal zugeschnitten",
             {{"entfernt_ms", static_cast<std::uint64_t>(removed_ms)}, {"verbleibend_ms", remaining / kSamplesPerMs}});
}

void emit_engine_status_if_unloaded(const SessionServices& services, const core::Settings& settings) {
  if (!services.speech->unload_if_idle(settings)) return;
  if (auto sent = services.events->emit("engine_status", services.speech->engine_status_json()); !sent) {
    log::warn(kSessionLogTarget, "Zustand der Erkennung nicht meldbar", {{"error", sent.error()}});
  }
}

// The recogniser is loaded before the trim, so a missing model ends the run without waiting for
// the detection. A signal without speech gives an empty transcription, which counts as a success:
// the run then passes through finish_dictation() with blank text and inserts nothing.
asio::awaitable<Result<Transcription>> recognise(Run& run) {
  const auto& services = run.services();
  auto recognizer = co_await services.speech->load_recognizer(run.settings);
  CO_TRY(recognizer);
  auto signal = co_await trim_to_speech(run.job.vad, run.job.samples);
  if (!signal) co_return Transcription{};
  auto options = speech::recognition_options(run.settings);
  co_return co_await (*recognizer)->transcribe(std::move(*signal), std::move(options), run.job.cancel_token);
}

asio::awaitable<void> post_process(Run& run) {
  const auto& services = run.services();
  move_on_from_pipeline(services, core::SessionState::post_processing);
  auto work = services.llm->nachbearbeiten_diktat(run.raw, run.settings, run.job.auftrag);
  auto skip = runtime::wait_cancelled(run.job.skip_token);
  // Whichever finishes first wins and the other is cancelled: index 0 means the post-processing
  // delivered, index 1 that the skip token fired. The cancel token takes no part here; it is
  // looked at once this function has returned.
  auto first = co_await (std::move(work) || std::move(skip));
  llm::Nachbearbeitung result;
  if (first.index() == 0) {
    result = std::move(std::get<0>(first));
  } else {
    log::info(kSessionLogTarget, "Nachbearbeitung auf Tastendruck übersprungen, der Rohtext gilt");
    services.llm->vorheizen_nach_diktat(services.settings());
    constexpr std::string_view kReason = "Tastendruck";
    // Built to look like an ordinary result, so that the steps below treat a skip and a finished
    // post-processing alike.
    result = {.ausgang = llm::Ausgang::uebersprungen,
              .grund = std::string(kReason),
              .text = run.raw,
              .eintrag = services.llm->eintrag_uebersprungen(run.settings, run.job.auftrag, kReason)};
  }
  run.text = std::move(result.text);
  run.stamp(&SessionTimings::post_processed_at);
  // The reason is logged only when the reworked text was not adopted; otherwise the line shows
  // "-".
  const bool with_reason = result.ausgang != llm::Ausgang::uebernommen && result.grund;
  log::info(kSessionLogTarget, "Nachbearbeitung",
            {{"auftrag", llm::auftrag_name(run.job.auftrag)},
             {"ergebnis", llm::ausgang_name(result.ausgang)},
             {"grund", with_reason ? *result.grund : std::string("-")}});
  // The history gets the entry before the move below empties it; the run keeps it for the
  // "transcript" event.
  services.llm->verlauf_anhaengen(result.eintrag);
  run.entry = std::move(result.eintrag);
}

void apply_snippets(Run& run) {
  if (!snippets_switched_on(run.settings)) return;
  auto expanded = expand_snippets(run.text, run.settings.integrations.snippets);
  // Compares lengths only, so a replacement of exactly the same length is made without this log
  // line.
  if (text::char_count(expanded) != text::char_count(run.text)) {
    log::debug(kSessionLogTarget, "Textbausteine eingesetzt");
  }
  run.pre_snippet = std::exchange(run.text, std::move(expanded));
}

// A blank recognition stores none and thereby clears the previous dictation. The program is the
// one the text went into, else that of the window captured at the start, else an empty string.
void store_last_dictation(Run& run) {
  std::optional<core::LetztesDiktat> last;
  if (!text::is_blank(run.raw)) {
    auto target = run.inserted_into;
    if (!target && run.job.target) target = run.job.target->exe;
    last = core::LetztesDiktat{.rohtext = run.raw, .zielprogramm = target.value_or("")};
  }
  run.services().app_state->letztes_diktat.replace(std::move(last));
}

// The spoken text reaches the log only when the setting allows it; otherwise just its length, the
// language and, if known, the realtime factor are written.
void log_result(const Run& run, const std::optional<DictationMetrics>& metrics) {
  if (run.settings.advanced.log_transcripts) {
    log::info(kSessionLogTarget, "Erkannter Text", {{"text", run.text}});
    return;
  }
  const auto chars = text::char_count(run.text);
  const auto language = run.language.value_or("?");
  if (metrics && metrics->realtime_factor) {
    log::info(kSessionLogTarget, "Erkennung fertig",
              {{"chars", chars}, {"language", language}, {"rtf", *metrics->realtime_factor}});
  } else {
    log::info(kSessionLogTarget, "Erkennung fertig", {{"chars", chars}, {"language", language}});
  }
}

// Text and target program are passed on only when their privacy settings are on. The word
// frequency is taken from the text before the snippets, so inserted boilerplate does not count as
// spoken, while `words` was counted on the final text.
asio::awaitable<void> record_statistics(const Run& run, std::uint64_t words,
                                        const std::optional<DictationMetrics>& metrics) {
  const auto& services = run.services();
  stats::DictationCounts counts;
  counts.word_count = words;
  counts.spoken_ms = speech_milliseconds(metrics ? metrics->audio_ms : std::nullopt);
  if (run.settings.privacy.count_word_frequency) counts.text = run.pre_snippet.value_or(run.text);
  if (run.settings.privacy.count_target_apps) counts.target = run.inserted_into.value_or("");
  auto recorder = services.stats;
  // Captures copies of the recorder and the counts, so the blocking job does not reach into the
  // run.
  auto job = [recorder, counts] { return recorder->record_dictation(counts); };
  auto summary = co_await runtime::run_blocking_job(std::move(job));
  if (!summary) {
    log::error(kSessionLogTarget, "Das Verbuchen der Zählwerte brach ab", {{"error", summary.error()}});
    co_return;
  }
  if (auto sent = services.events->emit("usage_updated", std::move(*summary)); !sent) {
    log::warn(kSessionLogTarget, "Zählwerte konnten nicht gesendet werden", {{"error", sent.error()}});
  }
}

// Add-ons receive the text after post-processing and snippets. Their answer is dropped, since the
// insertion is already done by now.
asio::awaitable<void> tell_addons(const Run& run, std::uint64_t words) {
  json::Writer payload;
  payload.begin_object();
  payload.member("text", run.text);
  payload.member("language", run.language);
  payload.member("words", words);
  payload.end_object();
  std::string event(addons::kTranscriptFinal);
  (void)co_await run.services().addons->deliver_event(std::move(event), run.settings.addons, payload.take());
}

// Steps after a successful recognition; false when a cancel ended the run.
asio::awaitable<bool> finish_dictation(Run& run) {
  const auto& services = run.services();
  if (!text::is_blank(run.raw) && dictation_post_processing(run.settings)) co_await post_process(run);
  apply_snippets(run);
  // The last check before the text goes out: insert_text() is given no token, so a later cancel
  // does not reach it from here.
  if (run.job.cancel_token.is_cancelled()) {
    log::debug(kSessionLogTarget, "Nach der Nachbearbeitung abgebrochen");
    co_return false;
  }
  if (!text::is_blank(run.text)) {
    // A failure here is only logged; the text is inserted all the same.
    if (auto released = services.discord->release_held_keys(); !released) {
      log::error(kSessionLogTarget, "Discord liess sich nicht wieder lautstellen", {{"error", released.error()}});
    }
    run.inserted_into = co_await services.text_target->insert_text(run.settings, run.text, run.job.target);
    run.stamp(&SessionTimings::injected_at);
  }
  store_last_dictation(run);
  std::optional<DictationMetrics> metrics;
  // Without a hotkey time there is nothing to measure from, and the log, the event and the
  // statistics all go without metrics.
  if (run.job.timings.hotkey_at) metrics = compute_metrics(run.job.timings);
  log_result(run, metrics);
  const auto words = count_words(run.text);
  const TranscriptPayload payload{.text = run.text,
                                  .language = run.language,
                                  .metrics = metrics,
                                  .nachbearbeitung_json = run.entry ? std::optional(run.entry->json) : std::nullopt,
                                  .inserted = run.inserted_into.has_value()};
  if (auto sent = services.events->emit("transcript", transcript_json(payload)); !sent) {
    log::warn(kSessionLogTarget, "Ergebnis konnte nicht gesendet werden", {{"error", sent.error()}});
  }
  emit_engine_status_if_unloaded(services, run.settings);
  // A cancel during the insertion already went to idle, and a dictation
  // started since then owns the state now.
  if (!run.job.cancel_token.is_cancelled()) move_on_from_pipeline(services, core::SessionState::idle);
  if (words > 0) co_await record_statistics(run, words, metrics);
  if (!text::is_blank(run.text)) co_await tell_addons(run, words);
  co_return true;
}

}  // namespace

bool snippets_switched_on(const core::Settings& settings) {
  return !settings.integrations.snippets.empty() &&
         std::ranges::find(settings.integrations.enabled, "snippets") != settings.integrations.enabled.end();
}

// Returns the signal unchanged when there is no detection, when it failed or when it had no model,
// so a broken detection costs no spoken words. None is returned only when a working detection
// found no speech.
asio::awaitable<std::optional<Samples>> trim_to_speech(std::shared_ptr<RecordingVad> vad, Samples samples) {
  if (!vad) co_return samples;
  const auto outcome = co_await vad->outcome();
  if (outcome.failure) {
    log::warn(kSpeechLogTarget, "Der VAD-Thread brach ab", {{"error", *outcome.failure}});
    co_return samples;
  }
  if (!outcome.detected) co_return samples;
  if (!outcome.range) {
    log::info(kSpeechLogTarget, "Keine Sprache im Signal, die Erkennung entfällt");
    log_trim(static_cast<double>(samples->size()) / kSamplesPerMs, 0);
    co_return std::nullopt;
  }
  const auto decision = decide_trim(samples->size(), *outcome.range);
  if (!decision.trimmed) co_return samples;
  log_trim(static_cast<double>(decision.removed) / kSamplesPerMs, decision.stop - decision.start);
  // Copies the half-open range from start to stop: with start 1,600 and stop 8,000 the new buffer
  // holds the 6,400 samples 1,600 to 7,999. The original is shared and const, so it is not cut in
  // place.
  co_return std::make_shared<const std::vector<float>>(samples->begin() + static_cast<std::ptrdiff_t>(decision.start),
                                                       samples->begin() + static_cast<std::ptrdiff_t>(decision.stop));
}

asio::awaitable<void> processing_pipeline(PipelineJob job) {
  Run run{.job = std::move(job),
          .settings = {},
          .raw = {},
          .text = {},
          .pre_snippet = {},
          .language = {},
          .entry = {},
          .inserted_into = {}};
  const auto& services = run.services();
  // One snapshot for the whole run: settings changed while it works do not alter its later steps,
  // apart from the warm-up after a skip, which reads the current ones.
  run.settings = services.settings();
  services.text_target->prepare_insertion(run.settings);
  auto recognised = co_await recognise(run);
  // Checked before the result, so that even a finished recognition is discarded after a cancel,
  // and a cancelled one does not show up as an error.
  if (run.job.cancel_token.is_cancelled()) {
    log::debug(kSessionLogTarget, "Erkennung abgebrochen");
    co_return;
  }
  if (!recognised) {
    // A recognition that reports itself cancelled although this run's token did not fire: back to
    // idle, with no error shown.
    if (recognised.error().kind() == ErrorKind::cancelled) {
      move_on_from_pipeline(services, core::SessionState::idle);
    } else {
      log::error(kSessionLogTarget, "Erkennung fehlgeschlagen", {{"error", recognised.error()}});
      (void)emit_error_event(*services.events, to_ipc_error(recognised.error()));
      move_on_from_pipeline(services, core::SessionState::error);
    }
  } else {
    run.stamp(&SessionTimings::transcribed_at);
    run.raw = std::move(recognised->text);
    run.text = run.raw;
    run.language = std::move(recognised->language);
    if (!co_await finish_dictation(run)) co_return;
  }
  emit_engine_status_if_unloaded(services, run.settings);
}

}  // namespace zarvo::session
