/*
 * Computes a file's SHA-256 by streaming it through one fixed buffer, so memory use does not grow
 * with the file. The blocking function does the work and looks for a cancel before each read. The
 * coroutine runs it as a blocking job without a cancel token, so a hash started that way goes on
 * to the end or to an error.
 */
#include "speech/file_hash.hpp"

#include <fcntl.h>

#include <cerrno>
#include <vector>

#include "base/runtime/blocking_job.hpp"
#include "base/sha256.hpp"
#include "base/unique_fd.hpp"
#include "speech/models/model_progress.hpp"

namespace zarvo::speech {
namespace {

constexpr std::size_t kBlock = 1024 * 1024;

// The count includes earlier files: with 300 bytes before this one and 50 read here, the report
// says 350.
void report(const std::optional<ProgressTarget>& progress, std::uint64_t done) {
  if (progress) {
    // A report that cannot be delivered never stops the work.
    (void)emit_model_progress(progress->sink, {progress->model_id, ProgressPhase::verifying,
                                               progress->before_bytes + done, progress->total_bytes});
  }
}

}  // namespace

Result<std::string> hash_file_blocking(const std::filesystem::path& path, const std::optional<ProgressTarget>& progress,
                                       const CancelToken* cancel) {
  const UniqueFd file(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (!file) {
    if (errno == ENOENT) return fail(AppError(ErrorKind::model_missing));
    return fail(AppError::internal("Modelldatei nicht lesbar: " + os_error_text(errno)));
  }
  Sha256 sha;
  std::vector<char> buffer(kBlock, 0);
  std::uint64_t done = 0;
  std::optional<ProgressPacer> pacer;
  if (progress) pacer.emplace(progress->clock);

  for (;;) {
    if (cancel != nullptr && cancel->is_cancelled()) return fail(AppError::cancelled());
    const auto n = read_some(file.get(), buffer);
    if (!n) return fail(AppError::internal("Lesen fehlgeschlagen: " + os_error_text(n.error())));
    if (*n == 0) break;
    // A read may fill only part of the buffer; the bytes after the first *n are left over from
    // earlier reads.
    sha.add(std::string_view(buffer.data(), *n));
    done += *n;
    if (pacer && pacer->due()) report(progress, done);
  }
  // This report bypasses the pacer, so the final count goes out even when the last block was not
  // due.
  report(progress, done);
  return sha.finish();
}

}  // namespace zarvo::speech

namespace zarvo::speech {

asio::awaitable<Result<std::string>> hash_file_with_progress(std::filesystem::path path,
                                                             std::optional<ProgressTarget> progress) {
  auto job = [path = std::move(path), progress = std::move(progress)] { return hash_file_blocking(path, progress); };
  auto outcome = co_await runtime::run_blocking_job(std::move(job));
  // The outer result tells whether the job ran, the inner one whether the hashing worked.
  if (!outcome) co_return fail(AppError::internal("Lesen fehlgeschlagen: " + outcome.error()));
  co_return std::move(*outcome);
}

}  // namespace zarvo::speech
