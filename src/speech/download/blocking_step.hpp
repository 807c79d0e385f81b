#pragma once
// One fallible file step of a download on the blocking pool. A job that
// cannot be joined fails like the step would, with "background task failed"
// as its reason.

#include <asio.hpp>

#include <filesystem>
#include <string>
#include <string_view>
#include <type_traits>

#include "base/result.hpp"
#include "base/runtime/blocking_job.hpp"

namespace zarvo::speech::download {

inline constexpr std::string_view kBackgroundTaskFailed = "background task failed";

// `job` returns a Result; `failure_prefix` is the step's German text before
// its reason ("Umbenennen fehlgeschlagen: ").
template <class Job>
asio::awaitable<std::invoke_result_t<Job&>> run_blocking_step(Job job, std::string_view failure_prefix) {
  auto joined = co_await runtime::run_blocking_job(std::move(job));
  if (!joined) co_return fail(AppError::internal(std::string(failure_prefix) + std::string(kBackgroundTaskFailed)));
  co_return std::move(*joined);
}

// Deletes a file on the blocking pool; every failure is ignored.
asio::awaitable<void> delete_ignoring_failure(std::filesystem::path path);

}  // namespace zarvo::speech::download
