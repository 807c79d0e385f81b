#pragma once
// A blocking job on the runtime's pool whose abnormal end (an exception out
// of the job) becomes a text the caller words into its own error. A waiter
// that is cancelled still gets operation_aborted: giving up is not a failure
// of the job.

#include <asio.hpp>

#include <exception>
#include <expected>
#include <string>
#include <system_error>
#include <type_traits>

#include "base/runtime/blocking_pool.hpp"

namespace zarvo::runtime {

template <class Job>
asio::awaitable<std::expected<std::invoke_result_t<Job&>, std::string>> run_blocking_job(Job job) {
  try {
    auto submitted = run_blocking(std::move(job));
    co_return co_await std::move(submitted);
  } catch (const std::system_error& failure) {
    if (failure.code() == asio::error::operation_aborted) throw;
    co_return std::unexpected(std::string(failure.what()));
  } catch (const std::exception& failure) {
    co_return std::unexpected(std::string(failure.what()));
  }
}

}  // namespace zarvo::runtime
