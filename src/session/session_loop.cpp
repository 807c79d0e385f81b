/*
 * Runs the session actor as one coroutine that takes either a due tick or a queued event, so the
 * two never overlap inside the actor. A handle puts events into the channel; the loop waits until
 * the actor has finished one before it takes the next. Leaving the loop cancels the `ended` token,
 * and that is what a waiting shutdown listens for.
 */
#include "session/session_loop.hpp"

#include <asio/experimental/awaitable_operators.hpp>

#include <future>
#include <utility>

#include "base/log.hpp"
#include "base/runtime/runtime.hpp"
#include "session/tick_schedule.hpp"

namespace zarvo::session {

using namespace asio::experimental::awaitable_operators;

asio::awaitable<void> session_actor(SessionActor actor, runtime::UnboundedChannel<SessionEvent> events,
                                    CancelToken ended) {
  log::debug(kSessionLogTarget, "Session-Actor gestartet");
  asio::steady_timer timer(co_await asio::this_coro::executor);
  TickSchedule ticks(std::chrono::steady_clock::now(), kTickPeriod);
  const auto take_tick = [&] {
    // Set before the tick runs, so its own duration counts towards the period: a tick taken at
    // 1000 ms that needs 40 ms is followed by one due at 1250, not 1290.
    ticks.taken(std::chrono::steady_clock::now());
    actor.tick();
  };
  for (;;) {
    // Checked before waiting: with events queued the wait below would always
    // end with an event.
    if (ticks.is_due(std::chrono::steady_clock::now())) {
      take_tick();
      continue;
    }
    timer.expires_at(ticks.due());
    auto next_event = events.receive();
    auto next_tick = timer.async_wait(asio::use_awaitable);
    // The first wait to finish cancels the other; index 0 is the event, index 1 the timer.
    auto first = co_await (std::move(next_event) || std::move(next_tick));
    if (first.index() == 1) {
      take_tick();
      continue;
    }
    const auto& event = std::get<0>(first);
    // An empty event means the channel is closed, so it is tested before being dereferenced.
    if (!event || !co_await actor.handle(*event)) break;
  }
  log::debug(kSessionLogTarget, "Session-Actor beendet");
  ended.cancel();
}

void spawn_session_actor(const asio::any_io_executor& executor, SessionActor actor,
                         runtime::UnboundedChannel<SessionEvent> events, CancelToken ended) {
  runtime::spawn(executor, session_actor(std::move(actor), std::move(events), std::move(ended)));
}

void SessionHandle::send_session_event(SessionEvent event) const {
  if (!channel_.send(event)) {
    log::warn(kSessionLogTarget, "Kommando konnte nicht zugestellt werden", {{"command", session_event_name(event)}});
  }
}

bool SessionHandle::shut_down(std::chrono::milliseconds patience) const {
  // Shared with the callback, so the promise outlives this call if the wait gives up first.
  auto done = std::make_shared<std::promise<void>>();
  auto ended = done->get_future();
  // Registered before Shutdown is sent, so that an actor ending at once still finds the callback.
  const auto id = ended_.on_cancel([done] { done->set_value(); });
  send_session_event(SessionEvent::Shutdown);
  // Blocks the calling thread; if the loop depends on that thread to run, the wait can only time
  // out.
  const bool in_time = ended.wait_for(patience) == std::future_status::ready;
  ended_.remove_callback(id);
  return in_time;
}

}  // namespace zarvo::session
