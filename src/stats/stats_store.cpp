/*
 * Holds the day totals, word counts and target counts in memory and mirrors each to its own JSON
 * file. `load` fills the store; `record` then folds a dictation into the word and target counts
 * first and the usage totals last, saving after each change, and returns a summary of all three.
 * Saves write from a copy made under the data lock, so readers wait for the copying but not for
 * the disk. Where both locks of a file are needed, the save lock comes first and the data lock
 * second; mixing the order could deadlock.
 */
#include "stats/stats_store.hpp"

#include <sys/stat.h>

#include "base/atomic_file.hpp"
#include "base/log.hpp"
#include "base/os_error.hpp"
#include "base/read_file.hpp"
#include "platform/data_folders.hpp"
#include "stats/saturating.hpp"
#include "stats/word_counting.hpp"

namespace zarvo::stats {
namespace {

namespace fs = std::filesystem;

// A null `damaged` means the caller of `load` wants nothing kept; the damage then shows up in the
// log alone.
void keep_damaged(DamagedFiles* damaged, const fs::path& path, std::string error) {
  if (damaged != nullptr) damaged->keep(kStatsLogTarget, path, std::move(error));
}

StatsFile load_usage(const fs::path& path, DamagedFiles* damaged) {
  auto text = read_text_file(path);
  if (!text) {
    // A missing file is the normal first start and stays silent. One that exists but can't be read
    // is logged and handed to `damaged`.
    if (!text.error().not_found) {
      log::warn(kStatsLogTarget, "Nutzungszahlen nicht lesbar", {{"error", text.error().text}});
      keep_damaged(damaged, path, text.error().text);
    }
    return {};
  }
  auto parsed = parse_stats_file(*text);
  if (!parsed) {
    log::warn(kStatsLogTarget, "Nutzungszahlen beschädigt, beginne neu", {{"error", parsed.error().detail()}});
    keep_damaged(damaged, path, parsed.error().detail());
    return {};
  }
  log::info(kStatsLogTarget, "Nutzungszahlen geladen", {{"tage", parsed->days.size()}});
  return std::move(*parsed);
}

// Any read failure, a missing file included, starts empty without a word.
CountMap load_counts(const fs::path& path, std::string_view damaged_line, DamagedFiles* damaged) {
  auto text = read_text_file(path);
  if (!text) return {};
  auto parsed = parse_count_map(*text);
  if (!parsed) {
    log::warn(kStatsLogTarget, damaged_line, {{"error", parsed.error().detail()}});
    keep_damaged(damaged, path, parsed.error().detail());
    return {};
  }
  return std::move(*parsed);
}

}  // namespace

// Without a data folder the paths stay empty: nothing is read, and every
// save fails instead of writing into the working folder.
StatsStore::StatsStore(const fs::path& data_folder, const Clock& clock) : clock_(clock) {
  if (data_folder.empty()) return;
  usage_.path = data_folder / "stats.json";
  words_.path = data_folder / "word_counts.json";
  targets_.path = data_folder / "ziele.json";
}

std::shared_ptr<StatsStore> StatsStore::load(const fs::path& data_folder, const Clock& clock, DamagedFiles* damaged) {
  // The constructor is private, so `std::make_shared` could not reach it.
  std::shared_ptr<StatsStore> store(new StatsStore(data_folder, clock));
  if (data_folder.empty()) return store;
  store->usage_.data = load_usage(store->usage_.path, damaged);
  store->words_.data = load_counts(store->words_.path, "Wortzählung beschädigt, beginne neu", damaged);
  store->targets_.data = load_counts(store->targets_.path, "Zielzählung beschädigt, beginne neu", damaged);
  return store;
}

// Callers must hold neither lock of `file`, because both are taken here and `std::mutex` is not
// recursive. `write` turns the data into the file's bytes, which lets the usage totals and the two
// count maps share these steps.
template <class Data>
Result<void> StatsStore::save(StoredFile<Data>& file, std::string (*write)(const Data&)) {
  std::lock_guard saving(file.save_lock);
  if (file.path.empty()) return fail(AppError::config_write(std::string(platform::kNoDataFolderText)));
  if (auto folder = create_parent_folders(file.path); !folder) return fail(AppError::config_write(folder.error()));
  std::string bytes;
  {
    // Locked just while the bytes are made: the slow write below works on `bytes`, so a new
    // dictation can be counted meanwhile.
    std::lock_guard lock(file.data_lock);
    bytes = write(file.data);
  }
  if (auto saved = save_file_atomically(file.path, bytes); !saved) return fail(AppError::config_write(saved.error()));
  return {};
}

Result<void> StatsStore::save_stats_file() { return save(usage_, &write_stats_file); }

// Applies `count` to the data and then saves. A failed save is logged and the new counts stay in
// memory, so the next save that succeeds writes them too.
void StatsStore::record_counts(StoredFile<CountMap>& file, const std::function<void(CountMap&)>& count,
                               std::string_view not_saved) {
  {
    // This lock has to end before `save`, which takes it again. Counts another thread adds in
    // between simply go out with this save.
    std::lock_guard lock(file.data_lock);
    count(file.data);
  }
  if (auto saved = save(file, &write_count_map); !saved) {
    log::warn(kStatsLogTarget, not_saved, {{"error", saved.error()}});
  }
}

// Text and target are optional and skipped when absent, but the usage totals grow by one dictation
// on every call. A save that fails in one step does not keep the later steps from running.
UsageSummary StatsStore::record(const DictationCounts& counts) {
  if (counts.text) {
    record_counts(
        words_, [&](CountMap& words) { count_words(words, *counts.text); }, "Wortzählung nicht speicherbar");
  }
  if (counts.target) {
    record_counts(
        targets_, [&](CountMap& targets) { count_target(targets, counts.target); }, "Zielzählung nicht speicherbar");
  }
  // The clock is read once, so day and hour belong to the same moment: a dictation counted just
  // before midnight gets the old day and hour 23, not a mix of two days.
  const LocalMoment now = local_moment(clock_.wall_now());
  {
    std::lock_guard lock(usage_.data_lock);
    StatsFile& usage = usage_.data;
    // Set on each record, so data that started empty after a missing or damaged file carries the
    // version as well.
    usage.version = 1;
    // The first dictation of a day creates its entry here. A day holding 120 words that gets a
    // dictation of 30 ends at 150 words and one more dictation.
    DayEntry& day = usage.days[day_key(now.day)];
    day.words = saturating_add(day.words, counts.word_count);
    day.dictations = saturating_add(day.dictations, 1);
    day.speech_ms = saturating_add(day.speech_ms, counts.spoken_ms);
    auto& bucket = usage.hours[now.hour];
    bucket = saturating_add(bucket, counts.word_count);
  }
  if (auto saved = save_stats_file(); !saved) {
    log::warn(kStatsLogTarget, "Nutzungszahlen nicht speicherbar", {{"error", saved.error()}});
  }
  return compute_usage_summary();
}

std::string StatsStore::record_dictation(const DictationCounts& counts) {
  return serialize_usage_summary(record(counts));
}

// Takes the three data locks one after another and holds no two at once, so it can't deadlock with
// a writer. The price is that the parts may stem from slightly different moments when another
// thread records in between.
UsageSummary StatsStore::compute_usage_summary() const {
  const DayNumber today = local_moment(clock_.wall_now()).day;
  UsageSummary summary;
  {
    std::lock_guard lock(usage_.data_lock);
    summary = day_summary(usage_.data, today);
  }
  {
    std::lock_guard lock(words_.data_lock);
    add_word_summary(summary, words_.data);
  }
  std::lock_guard lock(targets_.data_lock);
  add_target_summary(summary, targets_.data);
  return summary;
}

void StatsStore::reset() {
  {
    std::lock_guard lock(usage_.data_lock);
    usage_.data.days.clear();
    usage_.data.hours.clear();
  }
  // A failure here is logged and the two deletions below still run.
  if (auto saved = save_stats_file(); !saved) {
    log::warn(kStatsLogTarget, "Zurückgesetzte Zahlen nicht speicherbar", {{"error", saved.error()}});
  }
  delete_word_counts();
  delete_target_counts();
  log::info(kStatsLogTarget, "Nutzungszahlen zurückgesetzt");
}

void StatsStore::delete_counts(StoredFile<CountMap>& file, std::string_view deleted, std::string_view not_deleted) {
  // The save lock keeps a save that copied the old counts from landing
  // after the deletion.
  std::lock_guard saving(file.save_lock);
  {
    std::lock_guard lock(file.data_lock);
    struct stat metadata {};
    // Leaves without a log line when there is nothing in memory and no file to be found. The file
    // is checked too because a damaged one loads as empty counts but still lies on the disk and
    // has to go.
    if (file.data.empty() && ::stat(file.path.c_str(), &metadata) != 0) return;
    file.data.clear();
  }
  std::error_code error;
  // `fs::remove` returns false without an error when the file was not there, for instance when
  // counts were never saved; that case is neither logged as a deletion nor as a failure.
  if (fs::remove(file.path, error)) {
    log::info(kStatsLogTarget, deleted);
  } else if (error && error != std::errc::no_such_file_or_directory) {
    log::warn(kStatsLogTarget, not_deleted, {{"error", os_error_text(error.value())}});
  }
}

void StatsStore::delete_word_counts() { delete_counts(words_, "Wortzählung gelöscht", "Wortzählung nicht löschbar"); }

void StatsStore::delete_target_counts() {
  delete_counts(targets_, "Zielzählung gelöscht", "Zielzählung nicht löschbar");
}

// The copy is made before the guard is released, so the caller can read it without any lock.
StatsFile StatsStore::usage() const {
  std::lock_guard lock(usage_.data_lock);
  return usage_.data;
}

CountMap StatsStore::word_counts() const {
  std::lock_guard lock(words_.data_lock);
  return words_.data;
}

CountMap StatsStore::target_counts() const {
  std::lock_guard lock(targets_.data_lock);
  return targets_.data;
}

}  // namespace zarvo::stats
