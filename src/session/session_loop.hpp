#pragma once
// How the session actor runs and how the rest of the program reaches it: one
// loop takes the events from its channel and the ticks, one at a time, and
// the handle sends to that channel from any thread.

#include <asio.hpp>

#include <chrono>
#include <utility>

#include "base/cancel_token.hpp"
#include "base/runtime/unbounded_channel.hpp"
#include "session/session_actor.hpp"
#include "session/session_event.hpp"

namespace zarvo::session {

// The actor's loop: events and ticks, one at a time, until the channel
// closes or Shutdown arrives; then `ended` fires.
asio::awaitable<void> session_actor(SessionActor actor, runtime::UnboundedChannel<SessionEvent> events,
                                    CancelToken ended = {});
// Starts the loop detached on `executor`; the handles of `events` reach it.
void spawn_session_actor(const asio::any_io_executor& executor, SessionActor actor,
                         runtime::UnboundedChannel<SessionEvent> events, CancelToken ended = {});

// The sending side of the actor's channel; usable from any thread.
class SessionHandle {
 public:
  // `ended` is the token the actor's loop fires when it ends.
  explicit SessionHandle(runtime::UnboundedChannel<SessionEvent> channel, CancelToken ended = {})
      : channel_(std::move(channel)), ended_(std::move(ended)) {}
  // Never blocks; an event for an ended actor is logged and dropped.
  void send_session_event(SessionEvent event) const;
  // For the end of the program: sends Shutdown (whatever runs is cancelled,
  // Discord mutes and held mute keys are taken back) and waits, at most
  // `patience`, for the actor to end. False when it did not end in time.
  bool shut_down(std::chrono::milliseconds patience) const;

 private:
  runtime::UnboundedChannel<SessionEvent> channel_;
  CancelToken ended_;
};

}  // namespace zarvo::session
