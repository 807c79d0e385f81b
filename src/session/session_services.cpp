#include "session/session_services.hpp"

#include "base/json_writer.hpp"
#include "base/log.hpp"

namespace zarvo::session {

void spawn_task(const asio::any_io_executor& executor, asio::awaitable<void> task) {
  asio::co_spawn(asio::make_strand(executor), std::move(task), [](std::exception_ptr failure) {
    if (!failure) return;
    try {
      std::rethrow_exception(failure);
    } catch (const std::exception& lost) {
      log::error(kSessionLogTarget, "Aufgabe der Sitzung brach ab", {{"error", lost.what()}});
    }
  });
}

bool try_transition(const SessionServices& services, core::SessionState target) {
  auto& app = *services.app_state;
  if (auto moved = check_transition(app.session_status, app.state_tx, target); !moved) {
    log::debug(kSessionLogTarget, "Übergang verworfen", {{"error", moved.error()}, {"to", session_state_name(target)}});
    return false;
  }
  return true;
}

AppError invalid_transition(core::SessionState state) {
  return AppError(ErrorKind::invalid_transition, std::string(session_state_name(state)));
}

void emit_auftrag_changed(EventSink& events, llm::Auftrag auftrag) {
  std::string payload;
  json::append_quoted(payload, llm::auftrag_name(auftrag));
  (void)events.emit("auftrag_changed", std::move(payload));
}

}  // namespace zarvo::session
