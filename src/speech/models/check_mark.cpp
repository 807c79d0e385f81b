/*
 * Writes and deletes a model's check mark in blocking jobs while the calling coroutine waits. Each
 * job owns copies of the path and digest it needs, so it does not touch the caller's references.
 * Failure has two layers, a job that did not run and a file operation that failed, and both reach
 * the caller as internal errors.
 */
#include "speech/models/check_mark.hpp"

#include <cerrno>
#include <unistd.h>

#include "base/atomic_file.hpp"
#include "base/os_error.hpp"
#include "speech/blocking_job.hpp"

namespace zarvo::speech::models {
namespace {

constexpr std::string_view kUnwritable = "Prüfmarke nicht schreibbar: ";

}  // namespace

asio::awaitable<Result<void>> write_check_mark(const std::filesystem::path& models_dir, const ModelEntry& entry) {
  auto job = [path = check_mark_path(models_dir, entry), digest = entry.sha256] {
    return save_file_atomically(path, digest);
  };
  auto written = co_await run_blocking_job(std::move(job));
  if (!written) co_return fail(AppError::internal(std::string(kUnwritable) + "background task failed"));
  if (!*written) co_return fail(AppError::internal(std::string(kUnwritable) + written->error()));
  co_return Result<void>{};
}

asio::awaitable<Result<void>> remove_check_mark(const std::filesystem::path& models_dir, const ModelEntry& entry) {
  auto job = [path = check_mark_path(models_dir, entry)]() -> Result<void> {
    // A missing mark counts as success, so removing twice does no harm.
    if (::unlink(path.c_str()) == 0 || errno == ENOENT) return {};
    return fail(AppError::internal("Löschen fehlgeschlagen: " + os_error_text(errno)));
  };
  auto removed = co_await run_blocking_job(std::move(job));
  if (!removed) co_return fail(AppError::internal("Löschen fehlgeschlagen: background task failed"));
  co_return *removed;
}

}  // namespace zarvo::speech::models
