// The saved files under SIGKILL: for each kind of file a child saves it in a
// loop through the program's own code and is killed at random moments; after
// every kill the file must load and hold either the last save the child
// finished or the one it was in. ZARVO_CRASH_KILLS sets the number of kills
// per kind (200 by default).

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <expected>
#include <optional>
#include <random>
#include <string>
#include <thread>

#include "base/read_file.hpp"
#include "base/unique_fd.hpp"
#include "core/config/settings_read.hpp"
#include "core/config/validation.hpp"
#include "lib/saved_file_kinds.hpp"
#include "stats/stats_files.hpp"
#include "support/build_paths.hpp"
#include "support/temp_dir.hpp"
#include "telemetry/telemetry_file.hpp"

extern char** environ;

namespace zarvo::testing {
namespace {

namespace fs = std::filesystem;
using Count = std::expected<std::uint64_t, std::string>;

int kills_wanted() {
  const char* text = std::getenv("ZARVO_CRASH_KILLS");
  return text ? std::atoi(text) : 200;
}

// Reads what the saver reported until a whole line has come; false when
// none comes within ten seconds or the saver ended.
bool first_line(int out, std::string& reported) {
  while (reported.find('\n') == std::string::npos) {
    pollfd ready{out, POLLIN, 0};
    if (::poll(&ready, 1, 10'000) != 1) return false;
    char buffer[4096];
    const ssize_t n = ::read(out, buffer, sizeof buffer);
    if (n <= 0) return false;
    reported.append(buffer, static_cast<std::size_t>(n));
  }
  return true;
}

// One run of the saver, killed `delay` after it reported its first save: the
// kill then falls among its saves, not into its start-up, which can take
// longer than the delays span. Gives the count of the last save it reported
// finished.
std::optional<std::uint64_t> save_until_killed(std::string_view kind, const fs::path& folder,
                                               std::chrono::microseconds delay) {
  auto out = zarvo::open_pipe();
  if (!out) return std::nullopt;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, out->write.get(), STDOUT_FILENO);
  std::string kind_argument(kind);
  char* argv[] = {const_cast<char*>(zarvo::testing::paths::file_saver), kind_argument.data(),
                  const_cast<char*>(folder.c_str()), nullptr};
  pid_t child = 0;
  const int spawned = posix_spawn(&child, zarvo::testing::paths::file_saver, &actions, nullptr, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  (void)out->write.close();  // the child's copy alone keeps it open
  if (spawned != 0) {
    ADD_FAILURE() << "saver not started: " << spawned;
    return std::nullopt;
  }
  std::string reported;
  const bool started = first_line(out->read.get(), reported);
  EXPECT_TRUE(started) << "the saver reported no save";
  if (started) std::this_thread::sleep_for(delay);
  ::kill(child, SIGKILL);
  int status = 0;
  ::waitpid(child, &status, 0);
  EXPECT_TRUE(WIFSIGNALED(status)) << "the saver ended by itself, status " << status;
  char buffer[4096];
  for (ssize_t n; (n = ::read(out->read.get(), buffer, sizeof buffer)) > 0;)
    reported.append(buffer, static_cast<std::size_t>(n));
  // Only whole lines count: the kill may cut the last one.
  const auto end = reported.rfind('\n');
  if (end == std::string::npos) return std::nullopt;
  const auto start = reported.rfind('\n', end - 1);
  return std::stoull(reported.substr(start == std::string::npos ? 0 : start + 1, end));
}

// Each reader gives the count a file holds, or what is wrong with it; a file
// with parts of two saves is wrong.

Count settings_count(std::string_view text) {
  const auto settings = core::deserialize_settings(text);
  if (!settings) return std::unexpected("does not load: " + settings.error());
  if (auto valid = core::validate_settings(*settings); !valid) {
    return std::unexpected("invalid: " + valid.error().message());
  }
  const auto& name = settings->general.user_name.value_or("");
  if (!name.starts_with("Nutzer ")) return std::unexpected("no save number: " + name);
  const auto number = std::stoull(name.substr(7));
  if (settings->whisper.vocabulary.size() != static_cast<std::size_t>(kVocabularyEntries)) {
    return std::unexpected("vocabulary cut short");
  }
  for (const auto& word : settings->whisper.vocabulary) {
    if (!word.starts_with("Wort " + std::to_string(number) + "/")) return std::unexpected("mixed saves: " + word);
  }
  return number;
}

Count stats_count(std::string_view text) {
  const auto file = stats::parse_stats_file(text);
  if (!file) return std::unexpected("does not load: " + file.error());
  if (file->days.size() != 1 || file->hours.size() != 1) return std::unexpected("not one day and one hour");
  const auto& day = file->days.begin()->second;
  if (day.words != 3 * day.dictations || file->hours.begin()->second != day.words) {
    return std::unexpected("mixed saves: " + std::string(text));
  }
  return day.dictations;
}

// Every key of the map holds the same count.
Count even_counts(std::string_view text, std::size_t keys) {
  const auto counts = stats::parse_count_map(text);
  if (!counts) return std::unexpected("does not load: " + counts.error());
  if (counts->size() != keys) return std::unexpected(std::to_string(counts->size()) + " keys");
  const auto count = counts->begin()->second;
  for (const auto& [key, value] : *counts) {
    if (value != count) return std::unexpected("mixed saves: " + key);
  }
  return count;
}

// The installation id of the first save must stay in every later one.
Count telemetry_count(std::string_view text, std::optional<std::string>& id) {
  const auto file = telemetry::parse_telemetry_file(text);
  if (!file) return std::unexpected("does not load");
  if (!file->kennung || (id && *id != *file->kennung)) return std::unexpected("the installation id changed or went");
  id = file->kennung;
  const auto found = file->fehler.find(std::string(kErrorCode));
  return found == file->fehler.end() ? 0 : found->second;
}

class SavedFilesCrash : public ::testing::TestWithParam<SavedFileKind> {
 protected:
  Count count_on_disk(const fs::path& path) {
    const auto text = read_text_file(path);
    if (!text) return std::unexpected("unreadable: " + text.error().text);
    const auto kind = GetParam().name;
    if (kind == "settings") return settings_count(*text);
    if (kind == "stats") return stats_count(*text);
    if (kind == "word_counts") return even_counts(*text, kCountedWords);
    if (kind == "targets") return even_counts(*text, 1);
    return telemetry_count(*text, installation_id);
  }

  std::optional<std::string> installation_id;
};

TEST_P(SavedFilesCrash, EveryKillLeavesTheLastOrTheCurrentSave) {
  TempDir temp;
  const auto path = temp.path() / GetParam().file;
  std::mt19937 random(std::random_device{}());
  std::uniform_int_distribution<int> delay_us(0, 20'000);
  // The newest count known to have reached the disk.
  std::uint64_t last = 0;
  const int kills = kills_wanted();
  for (int kill = 0; kill < kills; ++kill) {
    const auto finished = save_until_killed(GetParam().name, temp.path(), std::chrono::microseconds(delay_us(random)));
    if (finished) last = std::max(last, *finished);
    const auto count = count_on_disk(path);
    ASSERT_TRUE(count) << "after kill " << kill << ": " << count.error();
    ASSERT_TRUE(*count == last || *count == last + 1)
        << "after kill " << kill << ": save " << *count << ", last finished " << last;
    last = *count;
  }
  // Every run saved at least once before its kill.
  EXPECT_GE(last, static_cast<std::uint64_t>(kills));
}

INSTANTIATE_TEST_SUITE_P(Kinds, SavedFilesCrash, ::testing::ValuesIn(kSavedFileKinds),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace zarvo::testing
