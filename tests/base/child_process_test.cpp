/*
 * Starts small shell scripts as child processes and checks their arguments, environment, pipes,
 * exit codes and end. The fixture writes each script to a temporary folder, starts it on the
 * runtime's executor, and after the test waits until no new child of this process is left. Pipes
 * are taken from the child once and then read or written by coroutines that run_task drives to
 * their end. Tests about killing follow a background helper by its process number, to show that
 * the whole group goes and not just the leader.
 */
#include "base/child_process.hpp"

#include <gtest/gtest.h>
#include <asio/experimental/awaitable_operators.hpp>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "base/own_switches.hpp"
#include "base/runtime/cancel_wait.hpp"
#include "support/child_processes.hpp"
#include "support/runtime_fixture.hpp"
#include "support/temp_dir.hpp"
#include "support/waiting.hpp"

namespace zarvo {
namespace {

using namespace asio::experimental::awaitable_operators;
using namespace std::chrono_literals;
using testing::run_task;

// Everything a reader yields until the end, or the error that stopped it.
struct ReadAll {
  std::vector<std::string> lines;
  // Holds the last error; lines that were read after it are still added above.
  std::optional<std::string> error;
};

// Up to the end, or up to an error that leaves nothing more to read; an
// error for one line is noted and the reading goes on.
asio::awaitable<ReadAll> read_all(ChildLineReader reader) {
  ReadAll result;
  while (true) {
    // There are three outcomes: an error, an empty optional at the end of the output, or a line.
    auto line = co_await reader.next_line();
    if (!line) {
      result.error = line.error().detail();
      if (!reader.spent()) continue;
      co_return result;
    }
    if (!*line) co_return result;
    result.lines.push_back(**line);
  }
}

class ChildProcessTest : public testing::RuntimeFixture {
 protected:
  void SetUp() override {
    RuntimeFixture::SetUp();
    // Children that were there before the test are left out of the check in TearDown.
    earlier_children_ = testing::children_of_this_process();
  }
  void TearDown() override {
    // Polls, because a child dropped on a runtime thread is reaped a little later on the pool.
    EXPECT_TRUE(testing::wait_until([&] { return testing::children_besides(earlier_children_).empty(); }))
        << "a child process was left behind";
  }

  // Replaces options.program with a script made from body. A failed start throws, since an ASSERT
  // cannot be used in a function that returns a value.
  ChildProcess start(const std::string& body, ChildOptions options = {}) {
    options.program = testing::write_script(folder.path(), "tool", body);
    auto child = ChildProcess::start(runtime.executor(), options);
    if (!child) throw std::runtime_error(child.error().detail());
    return std::move(*child);
  }

  // The child must have been started with its output as a pipe, and the output not yet taken;
  // otherwise the optional dereferenced here is empty.
  ReadAll output_of(ChildProcess& child) { return run_task(runtime, read_all(*child.take_output())); }

  testing::TempDir folder;
  std::vector<int> earlier_children_;
};

TEST_F(ChildProcessTest, TheChildGetsItsArgumentsEnvironmentAndFolderWithoutAShell) {
  testing::TempDir work;
  ChildOptions options{
      .arguments = {"-p=", "two words", "$HOME", "'quoted'"},
      .environment = {{"ZARVO_CHILD_SETTING", "true"}, {"HOME", "/nowhere"}},
      .working_folder = work.path(),
      .output = ChildStream::pipe,
  };
  auto child = start(
      "for argument in \"$@\"; do echo \"$argument\"; done\n"
      "echo \"$ZARVO_CHILD_SETTING $HOME\"\npwd\n",
      options);
  // The argument "$HOME" must come back as written, while the script's own $HOME shows the changed
  // value "/nowhere".
  const ReadAll read = output_of(child);
  EXPECT_EQ(read.error, std::nullopt);
  EXPECT_EQ(read.lines, (std::vector<std::string>{"-p=", "two words", "$HOME", "'quoted'", "true /nowhere",
                                                  std::filesystem::canonical(work.path()).string()}));
}

TEST_F(ChildProcessTest, OurEnvironmentIsInheritedBesideTheChanges) {
  ::setenv("ZARVO_INHERITED", "from the parent", 1);
  // The variable is removed right after the start, so the child must have received its environment
  // by then.
  auto child = start("echo \"$ZARVO_INHERITED\"\n", {.output = ChildStream::pipe});
  ::unsetenv("ZARVO_INHERITED");
  EXPECT_EQ(output_of(child).lines, std::vector<std::string>{"from the parent"});
}

// A switch the program sets for its own libraries stays with it; one the
// user set before, under the same name, is the user's and is passed on.
TEST_F(ChildProcessTest, TheProgramsOwnSwitchesAreNotInherited) {
  ::setenv("ZARVO_USERS_SWITCH", "the user's", 1);
  set_own_switch("ZARVO_USERS_SWITCH", "ours");
  set_own_switch("ZARVO_OWN_SWITCH", "ours");
  // The form ${NAME-unset} prints "unset" just when the variable is absent, so one passed on with
  // an empty value would be noticed.
  auto child = start("echo \"${ZARVO_OWN_SWITCH-unset} $ZARVO_USERS_SWITCH\"\n", {.output = ChildStream::pipe});
  const auto lines = output_of(child).lines;
  EXPECT_STREQ(std::getenv("ZARVO_OWN_SWITCH"), "ours");
  ::unsetenv("ZARVO_USERS_SWITCH");
  EXPECT_EQ(lines, std::vector<std::string>{"unset the user's"});
}

TEST_F(ChildProcessTest, WrittenInputReachesTheChildAndClosingEndsIt) {
  auto child = start("cat\necho done\n", {.input = ChildStream::pipe, .output = ChildStream::pipe});
  auto input = child.take_input();
  ASSERT_TRUE(input);
  EXPECT_FALSE(child.take_input()) << "a pipe is handed out once";
  const auto written = run_task(runtime, input->write("erste\nzweite\n"));
  EXPECT_TRUE(written);
  // cat runs until its input ends. Without this close the script would not reach "echo done", and
  // reading its output would not finish.
  input->close();
  EXPECT_EQ(output_of(child).lines, (std::vector<std::string>{"erste", "zweite", "done"}));
}

TEST_F(ChildProcessTest, LinesAreSplitAtLineFeedsAndCheckedAsTheyCome) {
  struct Case {
    const char* name;
    const char* printf_argument;
    std::vector<std::string> lines;
    bool fails;
  };
  // The doubled backslashes reach the script as escapes, which the shell's printf turns into
  // bytes: \303\274 is "ü". \377 cannot occur in UTF-8, and a lone \303 opens a two-byte sequence
  // that the end of the output cuts off.
  const std::vector<Case> cases{
      {"carriage return before the line feed", "a\\r\\nb\\n", {"a", "b"}, false},
      {"last line without a line feed", "a\\nlast", {"a", "last"}, false},
      {"empty lines stay", "\\n\\nx\\n", {"", "", "x"}, false},
      {"lone carriage return is kept", "a\\rb\\n", {"a\rb"}, false},
      {"umlauts are valid", "Gr\\303\\274\\303\\237e\\n", {"Grüße"}, false},
      {"an invalid UTF-8 line fails alone", "ok\\n\\377bad\\nnext\\n", {"ok", "next"}, true},
      {"a cut sequence at the end is invalid", "ok\\n\\303", {"ok"}, true},
  };
  for (const auto& test_case : cases) {
    auto child = start(std::string("printf '") + test_case.printf_argument + "'\n", {.output = ChildStream::pipe});
    const ReadAll read = output_of(child);
    EXPECT_EQ(read.lines, test_case.lines) << test_case.name;
    EXPECT_EQ(read.error.has_value(), test_case.fails) << test_case.name;
  }
}

TEST_F(ChildProcessTest, LongLinesPassUpToTheCapAndALongerOneIsAnError) {
  // 20000 bytes: more than two reads of the buffer.
  const std::string body = "head -c 20000 /dev/zero | tr '\\0' x; echo; echo after\n";
  auto child = start(body, {.output = ChildStream::pipe});
  const ReadAll read = output_of(child);
  ASSERT_EQ(read.lines.size(), 2u);
  EXPECT_EQ(read.lines[0], std::string(20000, 'x'));

  auto capped_child = start(body, {.output = ChildStream::pipe});
  // The cap is one byte below the line's length. Here the "after" line is not delivered either,
  // unlike the line that follows invalid UTF-8.
  const ReadAll capped = run_task(runtime, read_all(std::move(*capped_child.take_output(19999))));
  EXPECT_TRUE(capped.lines.empty());
  EXPECT_TRUE(capped.error);
}

TEST_F(ChildProcessTest, TheWholeOutputIsReadUpToItsCap) {
  const std::string body = "head -c 20000 /dev/zero | tr '\\0' x\n";
  auto child = start(body, {.output = ChildStream::pipe});
  auto output = child.take_output();
  // The cap is inclusive: 20000 bytes pass a cap of 20000 and fail one of 19999.
  EXPECT_EQ(run_task(runtime, output->read_to_end(20000)).value(), std::string(20000, 'x'));

  auto longer = start(body, {.output = ChildStream::pipe});
  auto capped = longer.take_output();
  const auto refused = run_task(runtime, capped->read_to_end(19999));
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().detail(), "Die Prozessausgabe ist länger als 19999 Bytes.");
}

TEST_F(ChildProcessTest, ACancelledWaitLosesNothing) {
  // "first " arrives without a line feed, and the script then pauses for 0.3 seconds, so the read
  // is still waiting for the rest of its line when the 50 ms timer ends.
  auto child = start("printf 'first '\nsleep 0.3\necho half\necho second\n", {.output = ChildStream::pipe});
  ChildLineReader reader = std::move(*child.take_output());
  // The lambda is a temporary, but it lives until run_task returns, so the coroutine can use its
  // captures throughout.
  const auto raced = run_task(runtime, [&]() -> asio::awaitable<bool> {
    const auto winner = co_await (reader.next_line() || runtime::sleep_for(50ms));
    // Index 1 is the second operand, the timer; next_line has then been cancelled.
    co_return winner.index() == 1;
  }());
  EXPECT_TRUE(raced) << "the timer should have won";
  const auto rest = run_task(runtime, read_all(std::move(reader)));
  // The start of the line must have been kept across the cancelled call, or it would read "half".
  EXPECT_EQ(rest.lines, (std::vector<std::string>{"first half", "second"}));
}

TEST_F(ChildProcessTest, StandardErrorIsItsOwnPipe) {
  auto child = start("echo out\necho err >&2\n", {.output = ChildStream::pipe, .error = ChildStream::pipe});
  auto error = child.take_error();
  ASSERT_TRUE(error);
  // Output is read to its end before the error pipe is touched. That works because "err" fits into
  // the pipe's buffer; a child that filled that buffer would block and not end its output.
  EXPECT_EQ(output_of(child).lines, std::vector<std::string>{"out"});
  EXPECT_EQ(run_task(runtime, read_all(std::move(*error))).lines, std::vector<std::string>{"err"});
}

TEST_F(ChildProcessTest, StreamsThatAreNotPipesHaveNoEnd) {
  auto child = start("cat\n");
  EXPECT_FALSE(child.take_input());
  EXPECT_FALSE(child.take_output());
  EXPECT_FALSE(child.take_error());
  // Its input is /dev/null, so cat ends by itself.
  EXPECT_TRUE(testing::wait_until([&] { return child.has_ended().value_or(true); }));
  // An error from has_ended would also end the wait above, through value_or(true); the exit code
  // shows that cat really ended by itself.
  EXPECT_EQ(child.exit_code(), 0);
}

TEST_F(ChildProcessTest, HasEndedAsksWithoutWaitingAndKeepsTheExitCode) {
  auto running = start("sleep 30\n");
  EXPECT_EQ(running.has_ended(), false);
  EXPECT_EQ(running.exit_code(), std::nullopt);
  running.kill_and_wait();
  EXPECT_EQ(running.has_ended(), true);
  EXPECT_EQ(running.exit_code(), std::nullopt) << "a signal ended it";
  // Killing a child that is already gone must do no harm.
  running.kill_and_wait();

  auto exiting = start("exit 3\n");
  EXPECT_TRUE(testing::wait_until([&] { return exiting.has_ended().value_or(false); }));
  EXPECT_EQ(exiting.exit_code(), 3);
}

TEST_F(ChildProcessTest, DroppingTheChildKillsItsWholeGroup) {
  const auto pid_file = folder.path() / "helper.pid";
  // The leader's process number also names its group, so it is kept for the check after the drop.
  int group = 0;
  {
    auto child =
        start("sleep 60 &\necho $! > '" + pid_file.string() + "'\necho started\nwait\n", {.output = ChildStream::pipe});
    group = child.pid();
    auto reader = child.take_output();
    // The script prints "started" after writing the helper's number, so once this line is read the
    // file is complete and the child can be dropped.
    const auto line = run_task(runtime, [&]() -> asio::awaitable<Result<std::optional<std::string>>> {
      co_return co_await reader->next_line();
    }());
    ASSERT_TRUE(line && *line);
  }
  int helper = 0;
  std::ifstream(pid_file) >> helper;
  ASSERT_GT(helper, 0);
  EXPECT_TRUE(testing::wait_until([&] { return testing::process_gone(helper); })) << "the helper outlived its parent";
  EXPECT_TRUE(testing::wait_until([&] { return testing::process_group_gone(group); }));
}

// Reaping a leader that ended by itself would free its number, and so the
// group's, before the drop kills the group: another process could get it.
TEST_F(ChildProcessTest, ALeaderThatEndedKeepsItsNumberUntilItsGroupIsKilled) {
  const auto pid_file = folder.path() / "helper.pid";
  int leader = 0;
  int helper = 0;
  {
    auto child = start("sleep 60 &\necho $! > '" + pid_file.string() + "'\nexit 4\n");
    leader = child.pid();
    // Exiting is the script's last step, so the number file is written by the time the leader has
    // ended.
    ASSERT_TRUE(testing::wait_until([&] { return child.has_ended().value_or(false); }));
    EXPECT_EQ(child.exit_code(), 4);
    std::ifstream(pid_file) >> helper;
    ASSERT_GT(helper, 0);
    // An ended process keeps its /proc entry until it is reaped, so has_ended must have learned
    // the exit code without reaping.
    EXPECT_TRUE(std::filesystem::exists("/proc/" + std::to_string(leader))) << "reaped before its group was killed";
    EXPECT_FALSE(testing::process_gone(helper));
  }
  EXPECT_TRUE(testing::wait_until([&] { return testing::process_gone(helper); }));
  EXPECT_FALSE(std::filesystem::exists("/proc/" + std::to_string(leader)));
}

// A task that drops its child must not wait for it: the group is killed at
// once and the child reaped on the blocking pool (a reap on the runtime
// thread would abort this test).
TEST_F(ChildProcessTest, DroppedOnARuntimeThreadTheChildIsReapedOnThePool) {
  // The child is a local of the coroutine and is therefore dropped on the runtime thread when the
  // coroutine finishes. The lambda has a name so that its captured this outlives the coroutine,
  // which reads it through the lambda object.
  auto drop = [this]() -> asio::awaitable<int> {
    auto child = start("sleep 60\n");
    co_return child.pid();
  };
  const int pid = run_task(runtime, drop());
  // Polls because the reap happens on another thread, possibly after run_task has returned.
  EXPECT_TRUE(testing::wait_until([&] { return !std::filesystem::exists("/proc/" + std::to_string(pid)); }));
}

TEST_F(ChildProcessTest, WritingToAChildThatHasGoneIsAnError) {
  auto child = start("exit 0\n", {.input = ChildStream::pipe});
  auto input = child.take_input();
  ASSERT_TRUE(testing::wait_until([&] { return child.has_ended().value_or(false); }));
  // With the child gone, no one holds the reading end of the pipe. 256 KiB is also more than the
  // 64 KiB a Linux pipe holds by default, so the write could not succeed by merely filling the
  // buffer.
  const auto written = run_task(runtime, input->write(std::string(256 * 1024, 'x')));
  EXPECT_FALSE(written);
}

TEST_F(ChildProcessTest, AProgramThatCannotRunIsAStartError) {
  const auto missing = ChildProcess::start(runtime.executor(), {.program = folder.path() / "missing"});
  ASSERT_FALSE(missing);
  EXPECT_NE(missing.error().detail().find("(os error 2)"), std::string::npos) << missing.error().detail();

  const auto plain = folder.path() / "plain";
  // A file made by a stream has no execute permission, which gives error 13 where the missing
  // program above gave 2.
  std::ofstream(plain) << "#!/bin/sh\n";
  const auto not_executable = ChildProcess::start(runtime.executor(), {.program = plain});
  ASSERT_FALSE(not_executable);
  EXPECT_NE(not_executable.error().detail().find("(os error 13)"), std::string::npos);

  // The program itself exists here; the missing working folder alone must make the start fail.
  const auto no_folder =
      ChildProcess::start(runtime.executor(), {.program = "/bin/true", .working_folder = folder.path() / "absent"});
  EXPECT_FALSE(no_folder);
}

}  // namespace
}  // namespace zarvo
