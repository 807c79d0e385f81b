#pragma once
// Outside programs run as child processes: started directly (no shell) with
// their arguments, environment and working folder, their pipes wired to the
// async runtime.
//
// Each child leads a process group of its own, and dropping it kills the
// whole group and reaps the child: tools installed through npm are small
// wrappers around a native child, and killing only the wrapper would leave
// that child running. Dropped on the main thread or a runtime thread, the
// group is killed at once and the reap, which waits for the child, goes to
// the blocking pool.

#include <asio.hpp>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "base/child_pipes.hpp"
#include "base/result.hpp"

namespace zarvo {

// What one of the child's standard streams is connected to.
enum class ChildStream {
  discard,  // /dev/null
  pipe,     // a pipe to us
  inherit,  // ours
};

struct ChildOptions {
  std::filesystem::path program{};
  // The arguments after the program name.
  std::vector<std::string> arguments{};
  // Set in the child on top of our own environment.
  std::vector<std::pair<std::string, std::string>> environment{};
  // None: our own working folder.
  std::optional<std::filesystem::path> working_folder{};
  ChildStream input = ChildStream::discard;
  ChildStream output = ChildStream::discard;
  ChildStream error = ChildStream::discard;
};

class ChildProcess {
 public:
  // Starts the child; its pipes are bound to `executor`. The error's detail
  // is the operating system's text for why it could not be started (also
  // when the program cannot be executed).
  static Result<ChildProcess> start(const asio::any_io_executor& executor, const ChildOptions& options);

  ChildProcess(ChildProcess&&) noexcept;
  ChildProcess& operator=(ChildProcess&&) noexcept;
  // Kills the process group and reaps the child.
  ~ChildProcess();

  // The pipes, each handed out once; none when the stream is not a pipe or
  // was already taken.
  std::optional<ChildInput> take_input();
  std::optional<ChildLineReader> take_output(std::size_t line_cap = ChildLineReader::kDefaultLineCap);
  std::optional<ChildLineReader> take_error(std::size_t line_cap = ChildLineReader::kDefaultLineCap);

  int pid() const;

  // Whether the child has ended, without waiting. An error means the
  // question could not be answered.
  Result<bool> has_ended();
  // The exit code once the child has ended by itself through exit();
  // none while it runs and when a signal ended it.
  std::optional<int> exit_code() const;

  // Kills the process group and reaps the child; nothing happens the second
  // time. Returns once the child is gone: not for the program's own threads.
  void kill_and_wait();
  // Kills the process group at once; the child is reaped when it is dropped.
  void kill();

 private:
  struct State;
  explicit ChildProcess(std::unique_ptr<State> state);
  // What dropping does.
  void end();

  std::unique_ptr<State> state_;
};

// Kills the process group of every child still held, for an end of the
// program that runs no destructor; gives how many there were. The children
// are not reaped: the program is about to end.
std::size_t end_child_process_groups();

}  // namespace zarvo
