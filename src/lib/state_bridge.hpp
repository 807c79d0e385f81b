#pragma once
// The pages learn the session state from the event "state_changed", sent
// for every change of the state channel; this task is its only producer.

#include <asio/awaitable.hpp>

#include <memory>

#include "base/event_sink.hpp"
#include "base/runtime/runtime.hpp"
#include "core/state.hpp"

namespace zarvo::lib {

// Runs until the sender is gone. The state that holds when `changes` was
// subscribed is not sent; the payload is the state's name as a bare JSON
// string.
asio::awaitable<void> state_bridge_task(std::shared_ptr<EventSink> pages, core::StateWatch::Receiver changes);

// Subscribes at once, so that no transition after this call is missed.
void spawn_state_bridge(runtime::Runtime& runtime, std::shared_ptr<EventSink> pages, const core::StateWatch& state_tx);

}  // namespace zarvo::lib
