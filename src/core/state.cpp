/*
 * Guards the life cycle of a session: a fixed table decides which change of state may happen, and
 * an allowed change is stored, logged and published in one step under the write lock of the cell.
 * check_transition and check_transition_from both end in transition_locked, which asks the table
 * before it stores. reset_session goes round the table and so works from any state. A refused
 * change comes back as an error value and leaves the state as it was.
 */
#include "core/state.hpp"

#include <algorithm>
#include <limits>

#include "base/json_writer.hpp"
#include "base/log.hpp"

namespace zarvo::core {
namespace {

// Parallel to kAllSessionStates and to the enum values: session_state_name indexes this array with
// the enum value, parse_session_state uses the position found here in the other array. A new state
// needs the same place in all three, or names and states drift apart.
constexpr std::array<std::string_view, kAllSessionStates.size()> kNames{
    "idle", "recording", "processing", "post_processing", "inserting", "cancelling", "error"};

// Stays at the largest value instead of wrapping to 0, so a full counter cannot look like one that
// never counted.
std::uint64_t saturating_increment(std::uint64_t count) {
  return count == std::numeric_limits<std::uint64_t>::max() ? count : count + 1;
}

}  // namespace

std::string_view session_state_name(SessionState state) { return kNames[static_cast<std::size_t>(state)]; }

std::optional<SessionState> parse_session_state(std::string_view name) {
  const auto found = std::find(kNames.begin(), kNames.end(), name);
  if (found == kNames.end()) return std::nullopt;
  return kAllSessionStates[static_cast<std::size_t>(found - kNames.begin())];
}

std::string serialize_session_state(SessionState state) {
  std::string text;
  json::append_quoted(text, session_state_name(state));
  return text;
}

bool transition_allowed(SessionState from, SessionState to) {
  using enum SessionState;
  if (from == to) return false;
  // Grouped by target. Read the other way, cancelling can be left only for idle or error, and
  // inserting only for idle, cancelling or error.
  switch (to) {
    case idle: return true;
    case recording: return from == idle || from == error;
    case processing: return from == recording;
    case post_processing: return from == idle || from == processing || from == error;
    case inserting: return from == processing || from == post_processing;
    case cancelling: return from == recording || from == processing || from == post_processing || from == inserting;
    case error: return from != idle;
  }
  return false;
}

namespace {

// Works on a bare status, so the caller must already hold the write lock; both callers run it
// inside SessionStateCell::write.
Result<SessionState> transition_locked(SessionStatus& status, StateWatch& state_tx, SessionState target) {
  const auto from = status.state;
  const log::Field from_field("from", session_state_name(from));
  const log::Field to_field("to", session_state_name(target));
  if (!transition_allowed(from, target)) {
    status.rejected_transitions = saturating_increment(status.rejected_transitions);
    log::debug(kStateLogTarget, "Übergang abgelehnt", {from_field, to_field});
    return fail(AppError(ErrorKind::invalid_transition, std::string(session_state_name(from))));
  }
  status.state = target;
  log::info(kStateLogTarget, "Zustandswechsel", {from_field, to_field});
  state_tx.publish(target);
  return from;
}

}  // namespace

Result<SessionState> check_transition(SessionStateCell& cell, StateWatch& state_tx, SessionState target) {
  return cell.write([&](SessionStatus& status) { return transition_locked(status, state_tx, target); });
}

Result<SessionState> check_transition_from(SessionStateCell& cell, StateWatch& state_tx,
                                           std::initializer_list<SessionState> owned, SessionState target) {
  return cell.write([&](SessionStatus& status) -> Result<SessionState> {
    // Tested under the same lock as the change, so the state cannot move between the two. A
    // refusal here leaves rejected_transitions alone; only a refusal by the table counts.
    if (std::ranges::find(owned, status.state) == owned.end()) {
      log::debug(kStateLogTarget, "Übergang einem anderen Vorgang überlassen",
                 {{"from", session_state_name(status.state)}, {"to", session_state_name(target)}});
      return fail(AppError(ErrorKind::invalid_transition, std::string(session_state_name(status.state))));
    }
    return transition_locked(status, state_tx, target);
  });
}

void force_reset_state(SessionStatus& status) {
  if (status.state == SessionState::idle) return;
  log::warn(kStateLogTarget, "Zustand wird erzwungen zurückgesetzt", {{"from", session_state_name(status.state)}});
  status.state = SessionState::idle;
}

Result<std::string> get_session_state(const SessionStateCell& cell) {
  return serialize_session_state(cell.read().state);
}

Result<std::string> reset_session(SessionStateCell& cell, StateWatch& state_tx) {
  // Published also when the state already was idle, so listeners see idle
  // once more; under the lock, like every transition, so a transition racing
  // the reset cannot leave the watch behind the stored state.
  cell.write([&](SessionStatus& status) {
    force_reset_state(status);
    state_tx.publish(SessionState::idle);
  });
  // Read after the write lock is released: the mutex is not recursive, so reading inside the
  // callback would lock it twice. If another thread changes the state in between, the reply shows
  // the newer one.
  return get_session_state(cell);
}

Result<std::string> debug_set_state(SessionState) {
  return fail(AppError::internal("Dieser Befehl steht nur in einer Entwicklungsfassung zur Verfügung."));
}

}  // namespace zarvo::core
