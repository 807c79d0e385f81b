#pragma once
// The blocking pool of an io_context and `run_blocking`, which hands one job
// to it and resumes the awaiting task with the job's result.
//
// A cancelled waiter stops waiting at once (so it can lose a race), but the
// job itself always runs to its end: blocking work cannot be interrupted
// half-way, and it owns whatever it must release. Its result is then dropped.

#include <asio.hpp>

#include <cstddef>
#include <exception>
#include <optional>
#include <type_traits>
#include <utility>
#include <variant>

#include "base/runtime/pending_handler.hpp"

namespace zarvo::runtime {

// Lives in the io_context it serves; the Runtime creates it with its thread
// count, any other io_context gets a small default pool on first use.
class BlockingPool final : public asio::execution_context::service {
 public:
  using key_type = BlockingPool;
  inline static asio::execution_context::id id;

  explicit BlockingPool(asio::execution_context& context, std::size_t threads = 2);

  asio::thread_pool& pool() { return pool_; }
  // Waits until every submitted job has finished.
  void join() { pool_.join(); }

 private:
  void shutdown() override { pool_.join(); }

  asio::thread_pool pool_;
};

namespace detail {

BlockingPool& blocking_pool_of(const asio::any_io_executor& executor);

// `where` is the pool's executor or a queue on it.
template <class Executor, class Job>
auto submit_blocking(Executor where, Job job) {
  using Value = std::invoke_result_t<Job&>;
  return asio::async_initiate<const asio::use_awaitable_t<>&, void(std::exception_ptr, std::optional<Value>)>(
      [where](auto handler, Job job) {
        auto op = make_pending<std::exception_ptr, std::optional<Value>>(std::move(handler));
        op->on_cancel([op] { op->complete(aborted_exception(), std::nullopt); });
        asio::post(where, [op, job = std::move(job)]() mutable {
          try {
            op->complete(nullptr, job());
          } catch (...) {
            op->complete(std::current_exception(), std::nullopt);
          }
        });
      },
      asio::use_awaitable, std::move(job));
}

}  // namespace detail

// Hands `job` to the blocking pool of `executor` without waiting for it: for
// a release whose end nobody awaits.
template <class Job>
void post_blocking(const asio::any_io_executor& executor, Job job) {
  asio::post(detail::blocking_pool_of(executor).pool(), std::move(job));
}

// A queue on the blocking pool of `executor`: what is posted to it runs on
// the pool, one job after another in the order posted; the jobs waiting
// their turn hold no thread of the pool.
using BlockingQueue = asio::strand<asio::thread_pool::executor_type>;
inline BlockingQueue blocking_queue(const asio::any_io_executor& executor) {
  return asio::make_strand(detail::blocking_pool_of(executor).pool().get_executor());
}

namespace detail {

template <class Executor, class Job>
asio::awaitable<std::invoke_result_t<Job&>> run_on(Executor where, Job job) {
  if constexpr (std::is_void_v<std::invoke_result_t<Job&>>) {
    auto as_value = [job = std::move(job)]() mutable {
      job();
      return std::monostate{};
    };
    auto submitted = submit_blocking(std::move(where), std::move(as_value));
    co_await std::move(submitted);
  } else {
    auto submitted = submit_blocking(std::move(where), std::move(job));
    auto result = co_await std::move(submitted);
    co_return std::move(*result);
  }
}

}  // namespace detail

// g++ 12.2 destroys a temporary twice when it is created inside an
// expression that holds co_await (`co_await f(Thing{})`, also a lambda with
// captures written in place). Build such arguments as named values first:
//   auto job = [model] { return model->load(); };
//   auto loaded = co_await run_blocking(std::move(job));
template <class Job>
asio::awaitable<std::invoke_result_t<Job&>> run_blocking(Job job) {
  auto where = detail::blocking_pool_of(co_await asio::this_coro::executor).pool().get_executor();
  co_return co_await detail::run_on(std::move(where), std::move(job));
}

// As run_blocking, on `queue`: its jobs run one after another.
template <class Job>
asio::awaitable<std::invoke_result_t<Job&>> run_queued(BlockingQueue queue, Job job) {
  co_return co_await detail::run_on(std::move(queue), std::move(job));
}

}  // namespace zarvo::runtime
