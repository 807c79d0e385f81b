/*
 * Checks the guard against blocking calls on threads that must not wait. A thread carries a role,
 * and check_blocking_allowed reports to an exchangeable handler when the role forbids waiting. The
 * fixture puts in record_fault, which gathers the reports in a list shared by the tests. The last
 * two tests go without the fixture and look at the log line and at the abort.
 */
#include "base/thread_role.hpp"

#include <gtest/gtest.h>

#include <mutex>
#include <string>
#include <vector>

#include "base/log.hpp"
#include "base/runtime/blocking_pool.hpp"
#include "support/runtime_fixture.hpp"
#include "support/waiting.hpp"

namespace zarvo {
namespace {

using zarvo::testing::run_task;

struct Fault {
  std::string what;
  ThreadRole role;
};

// At file level because record_fault is a free function and has no way to the fixture. The mutex
// is needed since reports come from runtime threads too.
std::mutex faults_mutex;
std::vector<Fault> faults;

void record_fault(std::string_view what, ThreadRole role) {
  std::lock_guard lock(faults_mutex);
  faults.push_back({std::string(what), role});
}

// Records the faults instead of aborting, for the test's length.
class ThreadRoleTest : public zarvo::testing::RuntimeFixture {
 protected:
  ThreadRoleTest() : previous_(set_blocking_fault_handler(&record_fault)) {}
  ~ThreadRoleTest() override {
    // Stopped first, so that no task of this test reports to the restored handler or adds to the
    // list after it was cleared for the next test.
    runtime.stop();
    set_blocking_fault_handler(previous_);
    std::lock_guard lock(faults_mutex);
    faults.clear();
  }
  static std::vector<Fault> seen() {
    std::lock_guard lock(faults_mutex);
    return faults;
  }

 private:
  BlockingFaultHandler previous_;
};

TEST_F(ThreadRoleTest, ABlockingCallOnARuntimeThreadIsCaughtAndOnThePoolItIsNot) {
  auto on_runtime = []() -> asio::awaitable<ThreadRole> {
    check_blocking_allowed("Schlüsselbund");
    co_return current_thread_role();
  };
  EXPECT_EQ(run_task(runtime, on_runtime()), ThreadRole::runtime);
  auto on_pool = []() -> asio::awaitable<ThreadRole> {
    auto job = [] {
      check_blocking_allowed("Schlüsselbund");
      return current_thread_role();
    };
    co_return co_await runtime::run_blocking(std::move(job));
  };
  // A pool thread has the role other, where waiting is allowed, so the list below holds only the
  // report from the runtime thread.
  EXPECT_EQ(run_task(runtime, on_pool()), ThreadRole::other);
  const auto caught = seen();
  ASSERT_EQ(caught.size(), 1u);
  EXPECT_EQ(caught[0].what, "Schlüsselbund");
  EXPECT_EQ(caught[0].role, ThreadRole::runtime);
}

TEST_F(ThreadRoleTest, TheMainThreadsMarkHoldsForItsScopeAndAPauseIsCheckedToo) {
  // The test thread has no mark yet, so this call leaves no report.
  check_blocking_allowed("Plattenschreiben");
  {
    const ThreadRoleScope main(ThreadRole::main);
    // Even a pause of zero length is reported: the role counts, not the time.
    pause_this_thread(std::chrono::milliseconds(0));
    {
      const ThreadRoleScope nested(ThreadRole::runtime);
      EXPECT_EQ(current_thread_role(), ThreadRole::runtime);
    }
    // The inner scope gives back the role it found, main, and not the default.
    EXPECT_EQ(current_thread_role(), ThreadRole::main);
  }
  EXPECT_EQ(current_thread_role(), ThreadRole::other);
  const auto caught = seen();
  ASSERT_EQ(caught.size(), 1u);
  EXPECT_EQ(caught[0].what, "Pause");
  EXPECT_EQ(caught[0].role, ThreadRole::main);
}

TEST(BlockingFault, TheProgramLogsItWithWhatWaitedAndWhere) {
  log::LogCapture capture;
  log_blocking_fault("Tondienst", ThreadRole::runtime);
  const auto lines = capture.with_message("Blockierender Aufruf auf einem Faden, der nie warten darf");
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].level, log::Level::error);
  EXPECT_EQ(lines[0].field("aufruf")->value, "Tondienst");
  EXPECT_EQ(lines[0].field("faden")->value, "Laufzeitfaden");
}

TEST(BlockingFaultDeathTest, TestProgramsAbortAtTheCall) {
  // This style starts the test program anew for the death test instead of merely forking it, which
  // matters once a program has threads.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // Needs a plain TEST: with the fixture's handler the call would be recorded and the program
  // would live on.
  EXPECT_DEATH(
      {
        const ThreadRoleScope main(ThreadRole::main);
        check_blocking_allowed("Benachrichtigungsdienst");
      },
      "Blockierender Aufruf \\(Benachrichtigungsdienst\\) auf dem Hauptfaden");
}

}  // namespace
}  // namespace zarvo
