#pragma once
// The statistics kept on this machine: stats.json, word_counts.json and
// ziele.json in the data folder, loaded once at start and saved after every
// change. Shared by the commands, the settings save and every recording.
//
// Each file has two locks: one around its data, held only to change or copy
// it, and one around its save, held from the copy through the rename, so an
// older copy can never land on the disk after a newer one.

#include <filesystem>
#include <functional>
#include <mutex>
#include <string>

#include "base/clock.hpp"
#include "base/damaged_file.hpp"
#include "base/result.hpp"
#include "stats/count_deletion.hpp"
#include "stats/dictation_recorder.hpp"
#include "stats/stats_files.hpp"
#include "stats/usage_summary.hpp"

namespace zarvo::stats {

class StatsStore final : public DictationRecorder, public CountDeletion {
 public:
  // Reads the three files of `data_folder`; never fails (a missing or
  // damaged file starts empty and stays on the disk until its next save).
  // A damaged one is kept beside itself in `damaged` when one is given.
  static std::shared_ptr<StatsStore> load(const std::filesystem::path& data_folder, const Clock& clock = system_clock(),
                                          DamagedFiles* damaged = nullptr);

  UsageSummary record(const DictationCounts& counts);
  // The summary as JSON, for the pipeline's "usage_updated".
  std::string record_dictation(const DictationCounts& counts) override;

  UsageSummary compute_usage_summary() const;
  // Empties days and hours (the version stays), saves, deletes both count
  // files; logs its own failures.
  void reset();

  void delete_word_counts() override;
  void delete_target_counts() override;

  // The failure is config_write with the system's text.
  Result<void> save_stats_file();

  // Copies, for tests and the telemetry.
  StatsFile usage() const;
  CountMap word_counts() const;
  CountMap target_counts() const;

 private:
  template <class Data>
  struct StoredFile {
    std::filesystem::path path;
    mutable std::mutex data_lock;
    Data data;
    std::mutex save_lock;
  };

  StatsStore(const std::filesystem::path& data_folder, const Clock& clock);

  template <class Data>
  Result<void> save(StoredFile<Data>& file, std::string (*write)(const Data&));
  void delete_counts(StoredFile<CountMap>& file, std::string_view deleted, std::string_view not_deleted);
  void record_counts(StoredFile<CountMap>& file, const std::function<void(CountMap&)>& count,
                     std::string_view not_saved);

  const Clock& clock_;
  StoredFile<StatsFile> usage_;
  StoredFile<CountMap> words_;
  StoredFile<CountMap> targets_;
};

}  // namespace zarvo::stats
