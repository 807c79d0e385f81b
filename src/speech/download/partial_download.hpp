#pragma once
// One attempt at a resumable download into a partial file, as the model
// download and the cuBLAS installation both make it: resume where the server
// allows it, stream piece by piece, report paced progress, stop once the
// body runs past the expected size. Blocking: a job for the blocking pool.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "base/cancel_token.hpp"
#include "base/clock.hpp"
#include "base/event_sink.hpp"
#include "base/result.hpp"

namespace zarvo::speech::download {

// What differs between the servers: how their failures read.
struct ServerWording {
  std::string_view log_target;
  // WARN when a resumed download has to start from zero.
  std::string_view restart_warning;
  // A time-out, and a connection that could not be made.
  std::string_view timeout;
  std::string_view no_connection;
  // Followed by the client's error text.
  std::string_view transfer_failed;
  // Followed by the status code with its reason phrase and a full stop.
  std::string_view status_refused;
};

struct PartialDownload {
  std::string url;
  std::string user_agent;
  std::filesystem::path partial_path;
  // Bytes of an earlier attempt that stay when the server resumes.
  std::uint64_t have = 0;
  std::uint64_t expected_size = 0;
  // The `modelId` of the "downloading" reports.
  std::string progress_id;
  // Where the file sits in what the reports count when it is one of several:
  // the bytes of the files before it, and the whole (0: the expected size).
  std::uint64_t progress_before = 0;
  std::uint64_t progress_total = 0;
};

inline constexpr auto kDownloadConnectTimeout = std::chrono::seconds(20);

struct DownloadEnd {
  // Bytes now in the partial file.
  std::uint64_t done = 0;
  bool cancelled = false;
};

// Ends with the bytes in the file, also after a cancel (seen while the body
// is received) and after a body that ran past the expected size. Failures
// are the wording's, or `internal` for the partial file.
Result<DownloadEnd> download_to_partial_file(const PartialDownload& download, const ServerWording& wording,
                                             const CancelToken& cancel, EventSink& events, const Clock& clock);

// The bytes of an earlier attempt to resume from: the partial file's size,
// or 0. A partial file of the expected size or more is not trusted and is
// deleted (a failure to delete is ignored). Blocking.
std::uint64_t resume_offset(const std::filesystem::path& partial_path, std::uint64_t expected_size);

// `internal` "Der Download ist unvollständig: {done} von {size} Bytes."
// unless exactly the expected bytes arrived.
Result<void> require_complete(std::uint64_t done, std::uint64_t expected_size);

}  // namespace zarvo::speech::download
