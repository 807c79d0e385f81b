/*
 * Runs the writer against a sink that records its lines in memory, to check order, overflow and
 * shutdown. The sink belongs to the writer, so its records sit in a Shared block that the test
 * holds too and can read after the writer is gone. For the overflow test the sink blocks inside
 * its first write until the test releases it, which makes the fill level of the queue predictable.
 */
#include "base/background_log_writer.hpp"

#include <gtest/gtest.h>

#include <future>
#include <mutex>
#include <string>
#include <vector>

namespace zarvo::log {
namespace {

// Records lines; can hold the writer thread inside a write to fill the queue.
class HeldSink final : public LineSink {
 public:
  struct Shared {
    std::mutex mutex;
    std::vector<std::string> lines;
    std::promise<void> entered;
    std::shared_future<void> release;
    // Set before the writer starts; from then on write_line alone touches it, so it needs no lock.
    bool hold_first = false;
  };

  explicit HeldSink(std::shared_ptr<Shared> shared) : shared_(std::move(shared)) {}

  void write_line(std::string_view line) override {
    if (shared_->hold_first) {
      // Cleared first because a promise can be fulfilled once; a second set_value would throw.
      shared_->hold_first = false;
      shared_->entered.set_value();
      shared_->release.wait();
    }
    std::lock_guard lock(shared_->mutex);
    shared_->lines.emplace_back(line);
  }
  void flush() override {}

 private:
  std::shared_ptr<Shared> shared_;
};

TEST(BackgroundLogWriter, WritesEveryLineInOrder) {
  auto shared = std::make_shared<HeldSink::Shared>();
  auto writer = BackgroundLogWriter::start(std::make_unique<HeldSink>(shared));
  ASSERT_TRUE(writer.has_value());
  for (int i = 0; i < 1000; ++i) (*writer)->push(std::to_string(i));
  (*writer)->flush();
  // Read without the mutex: this relies on flush returning after all the queued lines were
  // written.
  ASSERT_EQ(shared->lines.size(), 1000u);
  for (int i = 0; i < 1000; ++i) EXPECT_EQ(shared->lines[static_cast<std::size_t>(i)], std::to_string(i));
  EXPECT_EQ((*writer)->dropped(), 0u);
}

// A stalled writer never makes the logging thread wait: lines beyond the
// queue's capacity are dropped, counted and reported once it goes on.
TEST(BackgroundLogWriter, FullQueueDropsAndReportsTheCount) {
  auto shared = std::make_shared<HeldSink::Shared>();
  std::promise<void> release;
  shared->release = release.get_future().share();
  shared->hold_first = true;
  auto writer = BackgroundLogWriter::start(std::make_unique<HeldSink>(shared), 3);
  ASSERT_TRUE(writer.has_value());

  (*writer)->push("gehalten");
  shared->entered.get_future().wait();
  for (int i = 0; i < 5; ++i) (*writer)->push("Zeile " + std::to_string(i));
  EXPECT_EQ((*writer)->dropped(), 2u);
  release.set_value();
  (*writer)->flush();

  // The held line, three queued ones and the report make five.
  ASSERT_EQ(shared->lines.size(), 5u);
  EXPECT_EQ(shared->lines[0], "gehalten");
  EXPECT_EQ(shared->lines[3], "Zeile 2");
  EXPECT_NE(shared->lines[4].find("WARN zarvo_voice_lib: Protokollzeilen verworfen anzahl=2"), std::string::npos)
      << shared->lines[4];
}

TEST(BackgroundLogWriter, QueuedLinesAreWrittenBeforeTheWriterEnds) {
  auto shared = std::make_shared<HeldSink::Shared>();
  {
    auto writer = BackgroundLogWriter::start(std::make_unique<HeldSink>(shared));
    ASSERT_TRUE(writer.has_value());
    for (int i = 0; i < 100; ++i) (*writer)->push("x");
  }
  // Destroying the writer at the end of the block must finish the queue first, as nothing here
  // calls flush.
  EXPECT_EQ(shared->lines.size(), 100u);
}

}  // namespace
}  // namespace zarvo::log
