/*
 * Ends the session first, waiting up to the given patience, and only then the child process
 * groups, so that work still finishing in the session keeps its helpers until then.
 */
#include "lib/program_end.hpp"

#include "base/child_process.hpp"
#include "base/log.hpp"

namespace zarvo::lib {

void end_program_work(const session::SessionHandle* session, std::chrono::milliseconds patience) {
  log::info(kLibLogTarget, "Programm endet");
  if (session != nullptr && !session->shut_down(patience)) {
    log::warn(kLibLogTarget, "Der laufende Vorgang endete nicht rechtzeitig",
              {{"ms", static_cast<std::uint64_t>(patience.count())}});
  }
  if (const auto ended = end_child_process_groups(); ended > 0) {
    log::info(kLibLogTarget, "Hilfsprogramme beendet", {{"anzahl", ended}});
  }
}

}  // namespace zarvo::lib
