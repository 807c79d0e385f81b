/*
 * Checks that notifications handed over from a runtime thread do not wait for a service that
 * blocks. The service is held shut until the test calls answer, so a report that returns before
 * then proves the handover. Afterwards the order of the titles and the log entry for the refused
 * one are checked.
 */
#include "platform/pooled_notifier.hpp"

#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

#include "base/log.hpp"
#include "base/thread_role.hpp"
#include "support/runtime_fixture.hpp"
#include "support/waiting.hpp"

namespace zarvo::platform {
namespace {

// A notification service that answers only when the test lets it, and
// refuses the notifications titled "kaputt".
class SlowService final : public Notifier {
 public:
  Result<void> notify(std::string_view title, std::string_view) override {
    check_blocking_allowed("Benachrichtigungsdienst");
    std::unique_lock lock(mutex);
    answering.wait(lock, [this] { return open; });
    // Recorded before the refusal, so seen also counts a title that fails.
    shown.emplace_back(title);
    if (title == "kaputt") return fail(AppError::internal("kein Dienst"));
    return {};
  }
  void answer() {
    {
      // Changed under the mutex, or the waiter could check open, miss the notify and sleep on.
      std::lock_guard lock(mutex);
      open = true;
    }
    answering.notify_all();
  }
  std::vector<std::string> seen() {
    std::lock_guard lock(mutex);
    return shown;
  }

  std::mutex mutex;
  std::condition_variable answering;
  bool open = false;
  std::vector<std::string> shown;
};

using PooledNotifierTest = zarvo::testing::RuntimeFixture;

TEST_F(PooledNotifierTest, ARuntimeThreadHandsOverAtOnceAndTheServiceGetsThemInOrder) {
  log::LogCapture capture;
  auto service = std::make_shared<SlowService>();
  auto notifier = std::make_shared<PooledNotifier>(runtime.executor(), service);
  auto report = [notifier]() -> asio::awaitable<bool> {
    bool all = true;
    // notify stands left of &&, so a failed one does not skip the rest.
    for (const char* title : {"eins", "kaputt", "drei"}) all = notifier->notify(title, "Text").has_value() && all;
    co_return all;
  };
  // Returns while the service still holds the first one.
  EXPECT_TRUE(zarvo::testing::run_task(runtime, report()));
  service->answer();
  ASSERT_TRUE(zarvo::testing::wait_until([&] { return service->seen().size() == 3; }));
  EXPECT_EQ(service->seen(), (std::vector<std::string>{"eins", "kaputt", "drei"}));
  // The refusal comes after the title is recorded, so its log entry needs a wait of its own.
  ASSERT_TRUE(
      zarvo::testing::wait_until([&] { return capture.with_message("Benachrichtigung nicht anzeigbar").size() == 1; }));
}

}  // namespace
}  // namespace zarvo::platform
