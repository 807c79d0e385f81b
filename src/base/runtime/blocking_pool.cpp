#include "base/runtime/blocking_pool.hpp"

#include "base/runtime/pending_registry.hpp"

namespace zarvo::runtime {
namespace {

// A context shuts its services down in the reverse order of their making.
// The pool must end first: a job that completes while the strands shut down
// would post into a strand queue that the shutdown is emptying. So the
// services its jobs complete into are made before the pool.
asio::execution_context& with_services_the_pool_outlives(asio::execution_context& context) {
  (void)asio::use_service<asio::detail::strand_executor_service>(context);
  (void)detail::pending_registry_of(context);
  return context;
}

}  // namespace

BlockingPool::BlockingPool(asio::execution_context& context, std::size_t threads)
    : asio::execution_context::service(with_services_the_pool_outlives(context)), pool_(threads) {}

namespace detail {

BlockingPool& blocking_pool_of(const asio::any_io_executor& executor) {
  return asio::use_service<BlockingPool>(asio::query(executor, asio::execution::context));
}

}  // namespace detail
}  // namespace zarvo::runtime
