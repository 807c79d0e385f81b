#include "base/child_process.hpp"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <mutex>
#include <set>
#include <string_view>

#include "base/c_string_list.hpp"
#include "base/os_error.hpp"
#include "base/own_switches.hpp"
#include "base/runtime/blocking_pool.hpp"
#include "base/thread_role.hpp"
#include "base/unique_fd.hpp"

namespace zarvo {

struct ChildProcess::State {
  pid_t pid = -1;
  // The pipes' executor, whose blocking pool reaps a child dropped where
  // nothing may wait.
  asio::any_io_executor executor;
  bool killed = false;
  // Seen to end, but not reaped: until it is, the leader's zombie keeps its
  // number, and so the group's, from being given to another process.
  bool ended = false;
  bool reaped = false;
  std::optional<int> exit_code;
  std::optional<asio::posix::stream_descriptor> input;
  std::optional<asio::posix::stream_descriptor> output;
  std::optional<asio::posix::stream_descriptor> error;
};

namespace {

// The groups of the children not reaped yet, for the end of the program,
// which ends without running any destructor.
struct LiveGroups {
  std::mutex mutex;
  std::set<pid_t> leaders;
};

LiveGroups& live_groups() {
  static LiveGroups groups;
  return groups;
}

// Waits for the child to end; what waitpid gave (below zero when someone
// else reaped it).
pid_t reap_child(pid_t pid, int* status = nullptr) {
  int ignored = 0;
  pid_t waited = 0;
  while ((waited = ::waitpid(pid, status != nullptr ? status : &ignored, 0)) < 0 && errno == EINTR) {}
  return waited;
}

// A write to a child that has gone must come back as an error (EPIPE), not
// end this program. Children get the default action back when they start.
void ignore_broken_pipes() {
  static std::once_flag once;
  std::call_once(once, [] { ::signal(SIGPIPE, SIG_IGN); });
}

struct Pipe {
  UniqueFd ours;
  UniqueFd theirs;
};

// Our end of a pipe for one of the child's streams; both ends close on
// exec, so no other child started meanwhile inherits them.
Result<Pipe> stream_pipe(bool child_reads) {
  auto ends = open_pipe();
  if (!ends) return fail(AppError::internal(os_error_text(ends.error())));
  if (child_reads) return Pipe{std::move(ends->write), std::move(ends->read)};
  return Pipe{std::move(ends->read), std::move(ends->write)};
}

// "NAME=value" texts of the environment a started program gets, with
// `changes` applied.
std::vector<std::string> child_environment(const std::vector<std::pair<std::string, std::string>>& changes) {
  std::set<std::string_view> changed;
  for (const auto& [name, value] : changes) changed.insert(name);
  std::vector<std::string> entries;
  for (auto& text : environment_without_own_switches()) {
    if (!changed.contains(std::string_view(text).substr(0, text.find('=')))) entries.push_back(std::move(text));
  }
  for (const auto& [name, value] : changes) entries.push_back(name + "=" + value);
  return entries;
}

class SpawnSetup {
 public:
  SpawnSetup() {
    ::posix_spawn_file_actions_init(&actions_);
    ::posix_spawnattr_init(&attributes_);
  }
  ~SpawnSetup() {
    ::posix_spawn_file_actions_destroy(&actions_);
    ::posix_spawnattr_destroy(&attributes_);
  }
  SpawnSetup(const SpawnSetup&) = delete;
  SpawnSetup& operator=(const SpawnSetup&) = delete;

  // Wires the child's stream `target` as asked; our end of a pipe comes back.
  Result<std::optional<asio::posix::stream_descriptor>> wire(const asio::any_io_executor& executor, ChildStream how,
                                                             int target) {
    if (how == ChildStream::inherit) return std::nullopt;
    if (how == ChildStream::discard) {
      ::posix_spawn_file_actions_addopen(&actions_, target, "/dev/null", O_RDWR, 0);
      return std::nullopt;
    }
    auto pipe = stream_pipe(target == STDIN_FILENO);
    if (!pipe) return fail(pipe.error());
    ::posix_spawn_file_actions_adddup2(&actions_, pipe->theirs.get(), target);
    child_ends_.push_back(std::move(pipe->theirs));
    return asio::posix::stream_descriptor(executor, pipe->ours.release());
  }

  void change_folder(const std::filesystem::path& folder) {
    ::posix_spawn_file_actions_addchdir_np(&actions_, folder.c_str());
  }

  // Own process group, default signal actions, nothing blocked.
  void isolate() {
    sigset_t defaults;
    ::sigfillset(&defaults);
    sigset_t none;
    ::sigemptyset(&none);
    ::posix_spawnattr_setpgroup(&attributes_, 0);
    ::posix_spawnattr_setsigdefault(&attributes_, &defaults);
    ::posix_spawnattr_setsigmask(&attributes_, &none);
    ::posix_spawnattr_setflags(&attributes_, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
  }

  // The child's pid, or the error number.
  std::expected<pid_t, int> spawn(const std::string& program, char* const argv[], char* const envp[]) {
    pid_t pid = -1;
    const int failed = ::posix_spawnp(&pid, program.c_str(), &actions_, &attributes_, argv, envp);
    child_ends_.clear();
    if (failed != 0) return std::unexpected(failed);
    return pid;
  }

 private:
  posix_spawn_file_actions_t actions_;
  posix_spawnattr_t attributes_;
  std::vector<UniqueFd> child_ends_;
};

// A relative path with a folder part is meant from our working folder, not
// from the child's.
std::string program_text(const std::filesystem::path& program) {
  if (program.is_relative() && program.has_parent_path()) return std::filesystem::absolute(program).string();
  return program.string();
}

}  // namespace

Result<ChildProcess> ChildProcess::start(const asio::any_io_executor& executor, const ChildOptions& options) {
  ignore_broken_pipes();
  auto state = std::make_unique<State>();
  SpawnSetup setup;
  auto input = setup.wire(executor, options.input, STDIN_FILENO);
  if (!input) return fail(input.error());
  auto output = setup.wire(executor, options.output, STDOUT_FILENO);
  if (!output) return fail(output.error());
  auto error = setup.wire(executor, options.error, STDERR_FILENO);
  if (!error) return fail(error.error());
  if (options.working_folder) setup.change_folder(*options.working_folder);
  setup.isolate();

  const std::string program = program_text(options.program);
  std::vector<std::string> argv_texts{program};
  argv_texts.insert(argv_texts.end(), options.arguments.begin(), options.arguments.end());
  std::vector<std::string> env_texts = child_environment(options.environment);
  const auto argv = c_string_list(argv_texts);
  const auto envp = c_string_list(env_texts);
  const auto pid = setup.spawn(program, argv.data(), envp.data());
  if (!pid) return fail(AppError::internal(os_error_text(pid.error())));

  state->pid = *pid;
  state->executor = executor;
  {
    std::lock_guard lock(live_groups().mutex);
    live_groups().leaders.insert(*pid);
  }
  state->input = std::move(*input);
  state->output = std::move(*output);
  state->error = std::move(*error);
  return ChildProcess(std::move(state));
}

ChildProcess::ChildProcess(std::unique_ptr<State> state) : state_(std::move(state)) {}
ChildProcess::ChildProcess(ChildProcess&&) noexcept = default;

ChildProcess& ChildProcess::operator=(ChildProcess&& other) noexcept {
  if (this != &other) {
    end();
    state_ = std::move(other.state_);
  }
  return *this;
}

ChildProcess::~ChildProcess() { end(); }

void ChildProcess::end() {
  if (!state_ || state_->reaped) return;
  if (current_thread_role() == ThreadRole::other) {
    kill_and_wait();
    return;
  }
  kill();
  // The pipes close here, on their own executor's side; the job needs only
  // the number.
  state_->input.reset();
  state_->output.reset();
  state_->error.reset();
  runtime::post_blocking(state_->executor, [pid = state_->pid] { reap_child(pid); });
  state_.reset();
}

std::optional<ChildInput> ChildProcess::take_input() {
  if (!state_->input) return std::nullopt;
  ChildInput input(std::move(*state_->input));
  state_->input.reset();
  return input;
}

std::optional<ChildLineReader> ChildProcess::take_output(std::size_t line_cap) {
  if (!state_->output) return std::nullopt;
  ChildLineReader reader(std::move(*state_->output), line_cap);
  state_->output.reset();
  return reader;
}

std::optional<ChildLineReader> ChildProcess::take_error(std::size_t line_cap) {
  if (!state_->error) return std::nullopt;
  ChildLineReader reader(std::move(*state_->error), line_cap);
  state_->error.reset();
  return reader;
}

int ChildProcess::pid() const { return state_->pid; }

Result<bool> ChildProcess::has_ended() {
  if (state_->ended) return true;
  siginfo_t info{};
  if (::waitid(P_PID, static_cast<id_t>(state_->pid), &info, WEXITED | WNOHANG | WNOWAIT) < 0) {
    return fail(AppError::internal(os_error_text(errno)));
  }
  if (info.si_pid == 0) return false;
  state_->ended = true;
  if (info.si_code == CLD_EXITED) state_->exit_code = info.si_status;
  return true;
}

std::optional<int> ChildProcess::exit_code() const { return state_->exit_code; }

void ChildProcess::kill() {
  if (state_->killed) return;
  state_->killed = true;
  // The group outlives a leader that ended by itself while helpers it
  // started still run; they go too. The leader is reaped only afterwards,
  // so the group's number cannot have passed to someone else.
  ::kill(-state_->pid, SIGKILL);
  // Out of the live groups before the reap, while the number is still ours.
  std::lock_guard lock(live_groups().mutex);
  live_groups().leaders.erase(state_->pid);
}

void ChildProcess::kill_and_wait() {
  if (state_->reaped) return;
  check_blocking_allowed("Kindprozess");
  kill();
  int status = 0;
  const pid_t waited = reap_child(state_->pid, &status);
  state_->reaped = true;
  // Reaped elsewhere (waited < 0): nothing is left to wait for.
  if (!state_->ended && waited > 0 && WIFEXITED(status)) state_->exit_code = WEXITSTATUS(status);
  state_->ended = true;
}

std::size_t end_child_process_groups() {
  std::lock_guard lock(live_groups().mutex);
  // Not reaped: each leader's zombie at least still holds its group's number.
  for (const pid_t leader : live_groups().leaders) ::kill(-leader, SIGKILL);
  return live_groups().leaders.size();
}

}  // namespace zarvo
