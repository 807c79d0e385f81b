#include "base/runtime/blocking_pool.hpp"

namespace zarvo::runtime {

BlockingPool::BlockingPool(asio::execution_context& context, std::size_t threads)
    : asio::execution_context::service(context), pool_(threads) {}

namespace detail {

BlockingPool& blocking_pool_of(const asio::any_io_executor& executor) {
  return asio::use_service<BlockingPool>(asio::query(executor, asio::execution::context));
}

}  // namespace detail
}  // namespace zarvo::runtime
