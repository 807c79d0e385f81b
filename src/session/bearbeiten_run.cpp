/*
 * Carries out one edit of selected text: brings the target to the front, has the language model
 * work on the selection and the instruction, and inserts the accepted result. The model call races
 * against the job's cancel token. Whichever way that ends, the run then tries to return the
 * session to idle and announces the correction task again.
 */
#include "session/bearbeiten_run.hpp"

#include <asio/experimental/awaitable_operators.hpp>

#include "base/log.hpp"
#include "base/runtime/cancel_wait.hpp"

namespace zarvo::session {

using namespace asio::experimental::awaitable_operators;

asio::awaitable<void> run_bearbeiten(BearbeitenJob job) {
  const auto& services = *job.services;
  auto settings = services.settings();
  auto bringing = services.text_target->bring_to_front(job.target);
  // A failure here is only logged; the edit goes on and insert_text gets the same target later.
  if (auto brought = co_await std::move(bringing); !brought) {
    log::warn(kSessionLogTarget, "Zielfenster liess sich nicht nach vorn holen",
              {{"ziel", log::Identifying{job.target.exe}}});
  }
  auto work = services.llm->nachbearbeiten_auftrag(llm::Auftrag::Bearbeiten, job.auswahl, job.anweisung, settings);
  auto cancelled = runtime::wait_cancelled(job.cancel_token);
  // The first to finish cancels the other. Index 0 is the model's result and index 1 the cancel,
  // after which nothing is inserted or added to the history.
  auto first = co_await (std::move(work) || std::move(cancelled));
  if (first.index() == 1) {
    log::info(kSessionLogTarget, "Bearbeiten abgebrochen, der markierte Text bleibt");
  } else {
    auto& result = std::get<0>(first);
    const bool accepted = result.ausgang == llm::Ausgang::uebernommen;
    log::info(kSessionLogTarget, "Bearbeitung",
              {{"auftrag", llm::auftrag_name(llm::Auftrag::Bearbeiten)},
               {"ergebnis", llm::ausgang_name(result.ausgang)},
               {"grund", !accepted && result.grund ? *result.grund : std::string("-")}});
    // Added before the insertion and for rejected results too, so the entry does not depend on
    // whether the text reaches the window.
    services.llm->verlauf_anhaengen(result.eintrag);
    if (accepted) {
      (void)co_await services.text_target->insert_text(settings, std::move(result.text), job.target);
    } else {
      report_error(services.report,
                   AppError(ErrorKind::bearbeiten_nicht_uebernommen, result.grund.value_or("keine Antwort")));
    }
  }
  // Only from the run's own states: a cancel may have gone to idle already,
  // and a dictation started since then owns the state.
  (void)try_transition(services, core::SessionState::idle,
                       {core::SessionState::post_processing, core::SessionState::inserting});
  emit_auftrag_changed(*services.events, llm::Auftrag::Korrektur);
}

}  // namespace zarvo::session
