/*
 * Forwards session states from the watch channel to the pages until next_value yields nothing. A
 * failed send is only logged, and the loop goes on with the next state.
 */
#include "lib/state_bridge.hpp"

#include "base/log.hpp"
#include "lib/logging_setup.hpp"

namespace zarvo::lib {

asio::awaitable<void> state_bridge_task(std::shared_ptr<EventSink> pages, core::StateWatch::Receiver changes) {
  while (const auto state = co_await changes.next_value()) {
    if (auto sent = pages->emit("state_changed", core::serialize_session_state(*state)); !sent) {
      log::warn(kLibLogTarget, "Zustandsereignis konnte nicht gesendet werden", {{"error", sent.error()}});
    }
  }
  log::debug(kLibLogTarget, "Zustandsbrücke beendet");
}

void spawn_state_bridge(runtime::Runtime& runtime, std::shared_ptr<EventSink> pages, const core::StateWatch& state_tx) {
  // The subscription is made here, before the task first runs.
  runtime.spawn(state_bridge_task(std::move(pages), state_tx.subscribe()));
}

}  // namespace zarvo::lib
