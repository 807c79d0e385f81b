#include "speech/file_hash.hpp"

#include <fcntl.h>
#include <openssl/evp.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <vector>

#include "speech/blocking_job.hpp"
#include "speech/models/model_progress.hpp"

namespace zarvo::speech {
namespace {

constexpr std::size_t kBlock = 1024 * 1024;

struct FileDescriptor {
  int fd;
  ~FileDescriptor() {
    if (fd >= 0) ::close(fd);
  }
};

std::string hex(const unsigned char* bytes, unsigned length) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string out;
  out.reserve(length * 2);
  for (unsigned i = 0; i < length; ++i) {
    out += kDigits[bytes[i] >> 4];
    out += kDigits[bytes[i] & 0x0F];
  }
  return out;
}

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
  const FileDescriptor file{::open(path.c_str(), O_RDONLY | O_CLOEXEC)};
  if (file.fd < 0) {
    if (errno == ENOENT) return fail(AppError(ErrorKind::model_missing));
    return fail(AppError::internal("Modelldatei nicht lesbar: " + os_error_text(errno)));
  }
  const std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> sha(EVP_MD_CTX_new(), EVP_MD_CTX_free);
  EVP_DigestInit_ex(sha.get(), EVP_sha256(), nullptr);
  std::vector<unsigned char> buffer(kBlock, 0);
  std::uint64_t done = 0;
  std::optional<ProgressPacer> pacer;
  if (progress) pacer.emplace(progress->clock);

  for (;;) {
    if (cancel != nullptr && cancel->is_cancelled()) return fail(AppError::cancelled());
    const ssize_t n = ::read(file.fd, buffer.data(), buffer.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return fail(AppError::internal("Lesen fehlgeschlagen: " + os_error_text(errno)));
    }
    if (n == 0) break;
    EVP_DigestUpdate(sha.get(), buffer.data(), static_cast<std::size_t>(n));
    done += static_cast<std::uint64_t>(n);
    if (pacer && pacer->due()) report(progress, done);
  }
  report(progress, done);
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned length = 0;
  EVP_DigestFinal_ex(sha.get(), digest, &length);
  return hex(digest, length);
}

}  // namespace zarvo::speech

namespace zarvo::speech {

asio::awaitable<Result<std::string>> hash_file_with_progress(std::filesystem::path path,
                                                             std::optional<ProgressTarget> progress) {
  auto job = [path = std::move(path), progress = std::move(progress)] { return hash_file_blocking(path, progress); };
  auto outcome = co_await run_blocking_job(std::move(job));
  if (!outcome) co_return fail(AppError::internal("Lesen fehlgeschlagen: " + outcome.error()));
  co_return std::move(*outcome);
}

}  // namespace zarvo::speech
