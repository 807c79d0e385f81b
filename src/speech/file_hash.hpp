#pragma once
// SHA-256 of a model file, read in 1 MiB blocks, with optional progress
// reports in the phase "verifying".

#include <asio.hpp>
#include "base/os_error.hpp"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include "base/cancel_token.hpp"
#include "base/clock.hpp"
#include "base/event_sink.hpp"
#include "base/result.hpp"

namespace zarvo::speech {

struct ProgressTarget {
  EventSink& sink;
  std::string model_id;
  std::uint64_t total_bytes = 0;
  const Clock& clock;
  // The bytes of the files before this one in what the reports count.
  std::uint64_t before_bytes = 0;
};

// Blocking; for the blocking pool. The digest is 64 lower-case hexadecimal
// characters. A fired `cancel` stops between two blocks with `cancelled`.
Result<std::string> hash_file_blocking(const std::filesystem::path& path, const std::optional<ProgressTarget>& progress,
                                       const CancelToken* cancel = nullptr);

// The same on the runtime's blocking pool, never on a runtime thread. The
// progress target's sink and clock must outlive the awaiting.
asio::awaitable<Result<std::string>> hash_file_with_progress(std::filesystem::path path,
                                                             std::optional<ProgressTarget> progress);

}  // namespace zarvo::speech
