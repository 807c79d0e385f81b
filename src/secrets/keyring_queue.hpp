#pragma once
// The one queue every call of the credential store goes through. A locked
// keyring holds each call until the user unlocks it; through one queue on
// the blocking pool the first such call holds one thread of the pool and
// the others wait their turn without one, so a page that keeps asking
// cannot take the threads the recognition and the insertion need.

#include <asio.hpp>

#include <type_traits>

#include "base/runtime/blocking_pool.hpp"

namespace zarvo::secrets {

// Lives in the io_context whose blocking pool it uses.
class KeyringQueue final : public asio::execution_context::service {
 public:
  using key_type = KeyringQueue;
  inline static asio::execution_context::id id;

  explicit KeyringQueue(asio::execution_context& context);

  const runtime::BlockingQueue& queue() const { return queue_; }

 private:
  void shutdown() override {}

  runtime::BlockingQueue queue_;
};

// Runs `job` (calls of the store) in the keyring queue of the calling task's
// runtime. Built as a named value first, as run_blocking's arguments are.
template <class Job>
asio::awaitable<std::invoke_result_t<Job&>> ask_keyring(Job job) {
  const auto executor = co_await asio::this_coro::executor;
  auto queue = asio::use_service<KeyringQueue>(asio::query(executor, asio::execution::context)).queue();
  co_return co_await runtime::run_queued(std::move(queue), std::move(job));
}

}  // namespace zarvo::secrets
