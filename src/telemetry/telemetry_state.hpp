#pragma once
// The local half of the usage telemetry, shared by the commands, the error
// report and the upload task; kept in telemetrie.json in the data folder.
//
// Every save copies the state while the save lock is held from the copy
// through the rename (the data lock only for the change and the copy), so
// the file always ends with the newest state; the file is replaced
// atomically, so a torn write can never lose the installation id.

#include <asio.hpp>

#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "base/damaged_file.hpp"
#include "core/error_counts.hpp"
#include "telemetry/telemetry_file.hpp"

namespace zarvo::telemetry {

class TelemetryState final : public core::ErrorCounts, public std::enable_shared_from_this<TelemetryState> {
 public:
  // Never fails: a missing or unusable file is the empty state, and stays on
  // the disk until the next save. An unusable one is kept beside itself in
  // `damaged` when one is given.
  static std::shared_ptr<TelemetryState> load(const std::filesystem::path& data_folder,
                                              DamagedFiles* damaged = nullptr);

  const std::filesystem::path& path() const { return path_; }
  // From now on every save runs on the blocking pool of `executor`, in the
  // order of the changes: the file is flushed to the disk, and the error
  // report and the commands run where nothing may wait. Until then a
  // change saves at once.
  void save_on(const asio::any_io_executor& executor);

  std::optional<std::string> clone_kennung() const;
  std::optional<std::string> zuletzt_gesendet() const;
  ErrorCountMap error_counts() const;
  TelemetryFile snapshot() const;

  void count_and_save(std::string_view code) override;
  // The id, created when there is none yet; none when none could be made.
  std::optional<std::string> start_telemetry();
  // After the service deleted the data of `kennung`: forgets the id, the
  // last upload and the counts, unless another id took its place meanwhile.
  void forget(const std::string& kennung);
  // After the service accepted an upload for `kennung` at `gesendet`:
  // counts only what was sent, so reports made meanwhile stay. Ignored when
  // the id changed meanwhile (deleted, or deleted and created anew).
  void accept_upload(const std::string& kennung, const std::string& gesendet, const ErrorCountMap& sent);

 private:
  explicit TelemetryState(std::filesystem::path path) : path_(std::move(path)) {}

  template <class Change>
  void change_and_save(Change&& change);
  void save();

  std::filesystem::path path_;
  std::optional<asio::strand<asio::thread_pool::executor_type>> save_queue_;
  mutable std::mutex data_lock_;
  TelemetryFile data_;
  std::mutex save_lock_;
};

// Writes the copy atomically; a failure is logged (WARN
// "Telemetriedatei nicht schreibbar: {}") and goes no further.
void save_telemetry_file(const std::filesystem::path& path, const TelemetryFile& snapshot);

}  // namespace zarvo::telemetry
