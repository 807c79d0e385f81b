#pragma once
// Drives tools/webview_probe from a test: starts it, sends instructions on its
// standard input and collects its output lines. One probe serves a whole test
// group. The waits have generous limits only so that a broken probe fails
// the test instead of hanging it.

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "base/unique_fd.hpp"
#include "support/build_paths.hpp"

namespace zarvo::testing {

inline constexpr auto kProbePatience = std::chrono::seconds(90);

inline std::string probe_path() { return std::string(zarvo::testing::paths::build_dir) + "/tools/zarvo_webview_probe"; }

class WebviewProbe {
 public:
  explicit WebviewProbe(std::vector<std::string> arguments = {}, std::vector<std::string> environment = {}) {
    // Everything the child needs is prepared before the fork: the child may
    // not allocate while other threads of the test run.
    auto path = probe_path();
    std::vector<char*> argv{path.data()};
    for (auto& argument : arguments) argv.push_back(argument.data());
    argv.push_back(nullptr);
    std::vector<char*> envp;
    for (auto& setting : environment) envp.push_back(setting.data());
    for (char** inherited = environ; *inherited != nullptr; ++inherited) envp.push_back(*inherited);
    envp.push_back(nullptr);
    // Every end closes on exec; the child keeps only its copies on standard
    // input and output.
    auto input = zarvo::open_pipe();
    auto output = zarvo::open_pipe();
    if (!input || !output) throw std::runtime_error("pipe");
    pid_ = fork();
    if (pid_ == 0) {
      dup2(input->read.get(), 0);
      dup2(output->write.get(), 1);
      execve(path.c_str(), argv.data(), envp.data());
      _exit(127);
    }
    input_ = std::move(input->write);
    reader_ = std::thread([this, fd = std::move(output->read)]() mutable { read_lines(std::move(fd)); });
  }

  WebviewProbe(const WebviewProbe&) = delete;
  WebviewProbe& operator=(const WebviewProbe&) = delete;

  ~WebviewProbe() { finish(); }

  // Closes the probe's input (it then quits) and waits for its exit code.
  int finish() {
    input_ = {};
    if (pid_ > 0) {
      int status = 0;
      waitpid(pid_, &status, 0);
      pid_ = -1;
      exit_code_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }
    if (reader_.joinable()) reader_.join();
    return exit_code_;
  }

  pid_t pid() const { return pid_; }

  // Sends "<tag> <instruction>" and returns what follows the tag in its answer.
  std::string ask(const std::string& instruction) {
    const auto tag = "T" + std::to_string(++next_tag_);
    const auto line = tag + " " + instruction + "\n";
    if (write(input_.get(), line.data(), line.size()) != static_cast<ssize_t>(line.size())) return "probe gone";
    auto answer = wait_for([&](const std::string& l) { return l.starts_with(tag + " "); });
    return answer ? answer->substr(tag.size() + 1) : "no answer";
  }

  // The first line (seen so far or later) that satisfies `match`.
  std::optional<std::string> wait_for(const std::function<bool(const std::string&)>& match) {
    std::unique_lock lock(mutex_);
    std::optional<std::string> found;
    changed_.wait_for(lock, kProbePatience, [&] {
      for (const auto& line : lines_) {
        if (match(line)) {
          found = line;
          return true;
        }
      }
      return closed_;
    });
    return found;
  }

  std::optional<std::string> wait_for_line(const std::string& start) {
    return wait_for([&](const std::string& l) { return l.starts_with(start); });
  }

  std::vector<std::string> lines() const {
    std::lock_guard lock(mutex_);
    return {lines_.begin(), lines_.end()};
  }

  std::size_t count(const std::string& start) const {
    std::size_t found = 0;
    for (const auto& line : lines()) found += line.starts_with(start) ? 1 : 0;
    return found;
  }

  // Waits until `count` lines start with `start`.
  bool wait_for_count(const std::string& start, std::size_t count) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, kProbePatience, [&] {
      std::size_t found = 0;
      for (const auto& line : lines_) found += line.starts_with(start) ? 1 : 0;
      return found >= count || closed_;
    }) && !closed_;
  }

  bool saw(const std::string& part) const {
    for (const auto& line : lines()) {
      if (line.find(part) != std::string::npos) return true;
    }
    return false;
  }

 private:
  void read_lines(zarvo::UniqueFd fd) {
    std::FILE* stream = fdopen(fd.release(), "r");
    char* buffer = nullptr;
    std::size_t size = 0;
    ssize_t length;
    while ((length = getline(&buffer, &size, stream)) > 0) {
      std::string line(buffer, static_cast<std::size_t>(length));
      if (line.ends_with('\n')) line.pop_back();
      std::lock_guard lock(mutex_);
      lines_.push_back(std::move(line));
      changed_.notify_all();
    }
    free(buffer);
    std::fclose(stream);
    std::lock_guard lock(mutex_);
    closed_ = true;
    changed_.notify_all();
  }

  pid_t pid_ = -1;
  zarvo::UniqueFd input_;
  int exit_code_ = -1;
  int next_tag_ = 0;
  std::thread reader_;
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<std::string> lines_;
  bool closed_ = false;
};

}  // namespace zarvo::testing
