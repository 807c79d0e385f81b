#pragma once
// Awaiting things that end on their own: a cancel token firing, a span of
// time passing. Both give way to Asio cancellation, so they can lose a race.

#include <asio.hpp>

#include <chrono>

#include "base/cancel_token.hpp"

namespace zarvo::runtime {

// Returns once `token` has fired (at once when it already has).
asio::awaitable<void> wait_cancelled(CancelToken token);

asio::awaitable<void> sleep_for(std::chrono::steady_clock::duration duration);

}  // namespace zarvo::runtime
