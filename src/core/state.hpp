#pragma once
// The session state of a dictation, the rules for changing it and the
// commands that read and reset it.

#include <array>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <mutex>
#include <optional>
#include <shared_mutex>
#include <string>
#include <string_view>

#include "base/log_targets.hpp"
#include "base/result.hpp"
#include "base/runtime/watch.hpp"

namespace zarvo::core {

enum class SessionState : std::uint8_t { idle, recording, processing, post_processing, inserting, cancelling, error };

inline constexpr std::array<SessionState, 7> kAllSessionStates{
    SessionState::idle,      SessionState::recording,  SessionState::processing, SessionState::post_processing,
    SessionState::inserting, SessionState::cancelling, SessionState::error};

// The name is the text form everywhere: JSON, log fields, error messages.
std::string_view session_state_name(SessionState state);
// Exactly the seven names; anything else is none.
std::optional<SessionState> parse_session_state(std::string_view name);
// The name as a JSON string, e.g. "\"post_processing\"".
std::string serialize_session_state(SessionState state);

// Whether the table lets the session go from `from` to `to`; staying in the
// same state is never a transition.
bool transition_allowed(SessionState from, SessionState to);

struct SessionStatus {
  std::uint64_t rejected_transitions = 0;  // saturating, never reset
  SessionState state = SessionState::idle;

  bool operator==(const SessionStatus&) const = default;
};

// The session lock: held only to read or change the status, never across a
// suspension point.
class SessionStateCell {
 public:
  SessionStatus read() const {
    std::shared_lock lock(mutex_);
    return status_;
  }

  // Runs `change` on the status under the write lock and returns its result.
  template <class Change>
  auto write(Change&& change) {
    std::unique_lock lock(mutex_);
    return change(status_);
  }

 private:
  mutable std::shared_mutex mutex_;
  SessionStatus status_;
};

using StateWatch = runtime::Watch<SessionState>;

// The checked change of state: stores, logs and publishes an allowed
// transition and returns the state left; counts, logs and refuses any other
// with invalid_transition naming the current state. Publication happens
// under the session lock, so two racing transitions reach the watch in the
// order in which they were stored.
Result<SessionState> check_transition(SessionStateCell& cell, StateWatch& state_tx, SessionState target);

// The same, but only while the state is one of `owned`: a task that ran in
// those states cannot move on a state that meanwhile belongs to someone else
// (a cancel and a new dictation). Any other state is left as it is, with a
// DEBUG line, and gives invalid_transition.
Result<SessionState> check_transition_from(SessionStateCell& cell, StateWatch& state_tx,
                                           std::initializer_list<SessionState> owned, SessionState target);

// Forced return to idle on a status its caller has locked; the caller
// publishes.
void force_reset_state(SessionStatus& status);

// Command bodies; each replies with a JSON text. reset_session publishes
// idle under the session lock, for the same reason as check_transition.
Result<std::string> get_session_state(const SessionStateCell& cell);
Result<std::string> reset_session(SessionStateCell& cell, StateWatch& state_tx);
// The argument is parsed by the command dispatcher (an unknown name is its
// argument error); a valid one is refused, the state never changes.
Result<std::string> debug_set_state(SessionState next);

}  // namespace zarvo::core
