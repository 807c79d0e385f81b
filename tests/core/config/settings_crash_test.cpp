// The settings file under SIGKILL: a child saves it in a loop and is killed at
// random moments; after every kill the file must load and hold either the
// last save the child finished or the one it was in. ZARVO_CRASH_KILLS sets
// the number of kills (a few hundred by default).

#include <fcntl.h>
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
#include "core/config/settings_read.hpp"
#include "core/config/validation.hpp"
#include "support/temp_dir.hpp"

extern char** environ;

namespace zarvo::core {
namespace {

int kills_wanted() {
  const char* text = std::getenv("ZARVO_CRASH_KILLS");
  return text ? std::atoi(text) : 300;
}

// One run of the saver, from save `first` on, killed after `delay`; gives
// the number of the last save it reported finished.
std::optional<unsigned long> save_until_killed(const std::filesystem::path& path, unsigned long first,
                                               std::chrono::microseconds delay) {
  int out[2];
  if (::pipe2(out, O_CLOEXEC) != 0) return std::nullopt;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
  const std::string number = std::to_string(first);
  char* argv[] = {const_cast<char*>(ZARVO_SETTINGS_SAVER), const_cast<char*>(path.c_str()),
                  const_cast<char*>(number.c_str()), nullptr};
  pid_t child = 0;
  const int spawned = posix_spawn(&child, ZARVO_SETTINGS_SAVER, &actions, nullptr, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(out[1]);
  if (spawned != 0) {
    ::close(out[0]);
    ADD_FAILURE() << "saver not started: " << spawned;
    return std::nullopt;
  }
  std::this_thread::sleep_for(delay);
  ::kill(child, SIGKILL);
  int status = 0;
  ::waitpid(child, &status, 0);
  EXPECT_TRUE(WIFSIGNALED(status)) << "the saver ended by itself, status " << status;
  std::string reported;
  char buffer[4096];
  for (ssize_t n; (n = ::read(out[0], buffer, sizeof buffer)) > 0;)
    reported.append(buffer, static_cast<std::size_t>(n));
  ::close(out[0]);
  // Only whole lines count: the kill may cut the last one.
  const auto end = reported.rfind('\n');
  if (end == std::string::npos) return std::nullopt;
  const auto start = reported.rfind('\n', end - 1);
  return std::stoul(reported.substr(start == std::string::npos ? 0 : start + 1, end));
}

// The save number the file holds, or an explanation of what is wrong with it.
std::expected<unsigned long, std::string> saved_number(const std::filesystem::path& path) {
  const auto text = read_text_file(path);
  if (!text) return std::unexpected("unreadable: " + text.error().text);
  const auto settings = deserialize_settings(*text);
  if (!settings) return std::unexpected("does not load: " + settings.error());
  if (auto valid = validate_settings(*settings); !valid) return std::unexpected("invalid: " + valid.error().message());
  const auto& name = settings->general.user_name.value_or("");
  if (!name.starts_with("Nutzer ")) return std::unexpected("no save number: " + name);
  const auto number = std::stoul(name.substr(7));
  for (const auto& word : settings->whisper.vocabulary) {
    if (!word.starts_with("Wort " + std::to_string(number) + "/")) return std::unexpected("mixed saves: " + word);
  }
  return number;
}

TEST(SettingsCrash, EveryKillLeavesTheLastOrTheCurrentSave) {
  testing::TempDir temp;
  const auto path = temp.path() / "settings.json";
  std::mt19937 random(std::random_device{}());
  std::uniform_int_distribution<int> delay_us(0, 20'000);
  std::optional<unsigned long> last_finished;
  unsigned long next = 1;
  const int kills = kills_wanted();
  for (int kill = 0; kill < kills; ++kill) {
    const auto finished = save_until_killed(path, next, std::chrono::microseconds(delay_us(random)));
    if (finished) last_finished = finished;
    const auto in_progress = finished ? *finished + 1 : next;
    if (!last_finished && !std::filesystem::exists(path)) continue;  // killed before the first save was in place
    const auto number = saved_number(path);
    ASSERT_TRUE(number) << "after kill " << kill << ": " << number.error();
    ASSERT_TRUE(*number == in_progress || (last_finished && *number == *last_finished))
        << "after kill " << kill << ": save " << *number << ", last finished "
        << (last_finished ? std::to_string(*last_finished) : "none") << ", in progress " << in_progress;
    // The file's save is the newest on disk, reported or not.
    last_finished = *number;
    next = in_progress + 1;
  }
}

}  // namespace
}  // namespace zarvo::core
