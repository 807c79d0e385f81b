#pragma once
// The program itself, started from its executable in a data folder of its
// own (HOME and the XDG folders point into a temporary folder), with its log
// on standard error collected in a file the test reads.

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "base/identifying.hpp"
#include "support/build_paths.hpp"
#include "support/temp_dir.hpp"

extern char** environ;

namespace zarvo::testing {

inline constexpr auto kProgramPatience = std::chrono::seconds(60);

inline std::filesystem::path program_path() {
  return std::filesystem::path(zarvo::testing::paths::build_dir) / "zarvo_voice";
}

class RunningProgram {
 public:
  // `program` is the executable to start: the CPU build unless told.
  explicit RunningProgram(std::filesystem::path program = program_path())
      : program_(std::move(program)), home_(folder_.path() / "home") {
    namespace fs = std::filesystem;
    fs::create_directories(home() / ".config");
    fs::create_directories(home() / ".local" / "share");
  }
  // A start of the same user in the home (and data folder) of `first`, as a
  // second start from the menu would be; its log is its own.
  RunningProgram(std::filesystem::path program, const RunningProgram& first)
      : program_(std::move(program)), home_(first.home()) {}
  RunningProgram(const RunningProgram&) = delete;
  RunningProgram& operator=(const RunningProgram&) = delete;
  ~RunningProgram() {
    if (pid_ > 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
  }

  std::filesystem::path home() const { return home_; }
  std::filesystem::path data_dir() const { return home() / ".config" / "de.zarvo.voice"; }
  std::filesystem::path log_path() const { return folder_.path() / "stderr.log"; }

  void write_settings(const std::string& json) const {
    std::filesystem::create_directories(data_dir());
    std::ofstream(data_dir() / "settings.json") << json;
  }

  // Every log line of the program reaches standard error.
  // `unset` names variables the program does not get, `extra` adds some.
  bool start(std::vector<std::string> args = {}, const std::vector<std::string>& unset = {},
             const std::vector<std::string>& extra = {}) {
    std::vector<std::string> environment{"HOME=" + home().string(), "XDG_CONFIG_HOME=" + (home() / ".config").string(),
                                         "XDG_DATA_HOME=" + (home() / ".local" / "share").string(),
                                         "ZARVO_VOICE_LOG=debug,zarvo_voice_lib=trace"};
    environment.insert(environment.end(), extra.begin(), extra.end());
    for (char** inherited = environ; *inherited != nullptr; ++inherited) {
      const std::string entry(*inherited);
      const auto name = entry.substr(0, entry.find('='));
      if (name != "HOME" && name != "XDG_CONFIG_HOME" && name != "XDG_DATA_HOME" && name != "APPDATA" &&
          name != "LOCALAPPDATA" && name != "ZARVO_VOICE_LOG" && std::ranges::find(unset, name) == unset.end() &&
          std::ranges::none_of(extra, [&](const std::string& added) { return added.starts_with(name + "="); }))
        environment.push_back(entry);
    }
    std::string program = program_.string();
    std::vector<char*> argv{program.data()};
    for (auto& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);
    std::vector<char*> envp;
    for (auto& entry : environment) envp.push_back(entry.data());
    envp.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, log_path().c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    const int spawned = posix_spawn(&pid_, program.c_str(), &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) pid_ = -1;
    return pid_ > 0;
  }

  // As the user reads it: without the marks around identifying values.
  std::string log_text() const {
    std::ifstream in(log_path());
    std::stringstream text;
    text << in.rdbuf();
    return without_identifying_marks(text.str());
  }

  // The log lines that hold every one of `parts`, in order.
  std::vector<std::string> log_lines_with(const std::vector<std::string>& parts) const {
    std::vector<std::string> found;
    std::istringstream lines(log_text());
    for (std::string line; std::getline(lines, line);) {
      bool all = true;
      for (const auto& part : parts) all = all && line.find(part) != std::string::npos;
      if (all) found.push_back(line);
    }
    return found;
  }
  std::vector<std::string> log_lines_with(const std::string& part) const {
    return log_lines_with(std::vector<std::string>{part});
  }

  // How many log lines hold every one of `parts`.
  std::size_t count(const std::vector<std::string>& parts) const { return log_lines_with(parts).size(); }

  // Waits until `at_least` log lines hold every one of `parts`.
  bool wait_for_log(const std::vector<std::string>& parts, std::size_t at_least = 1,
                    std::chrono::milliseconds patience = kProgramPatience) const {
    return wait([&] { return count(parts) >= at_least; }, patience);
  }

  // The exit code once the process ended by itself; none when it did not.
  std::optional<int> wait_for_exit() {
    std::optional<int> code;
    wait([&] {
      int status = 0;
      if (waitpid(pid_, &status, WNOHANG) != pid_) return false;
      pid_ = -1;
      code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
      return true;
    });
    return code;
  }

  pid_t pid() const { return pid_; }

 private:
  std::filesystem::path program_;
  static bool wait(const std::function<bool()>& done, std::chrono::milliseconds patience = kProgramPatience) {
    const auto deadline = std::chrono::steady_clock::now() + patience;
    while (!done()) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
  }

  TempDir folder_;
  std::filesystem::path home_;
  pid_t pid_ = -1;
};

}  // namespace zarvo::testing
