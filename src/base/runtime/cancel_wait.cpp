/*
 * Makes a token's callback and a steady timer awaitable by coroutines.
 */
#include "base/runtime/cancel_wait.hpp"

#include <system_error>

#include "base/runtime/pending_handler.hpp"

namespace zarvo::runtime {

asio::awaitable<void> wait_cancelled(CancelToken token) {
  co_await asio::async_initiate<const asio::use_awaitable_t<>&, void(std::error_code)>(
      [](auto handler, CancelToken token) {
        auto op = detail::make_pending<std::error_code>(std::move(handler));
        const auto id = token.on_cancel([op] { op->complete({}); });
        // Asio cancellation takes the callback off the token, then ends the wait with
        // operation_aborted. If the token fired first, complete() returns false and the first
        // result stands.
        op->on_cancel([op, token, id] {
          token.remove_callback(id);
          op->complete(asio::error::operation_aborted);
        });
      },
      asio::use_awaitable, std::move(token));
}

asio::awaitable<void> sleep_for(std::chrono::steady_clock::duration duration) {
  asio::steady_timer timer(co_await asio::this_coro::executor, duration);
  co_await timer.async_wait(asio::use_awaitable);
}

}  // namespace zarvo::runtime
