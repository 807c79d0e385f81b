#pragma once
// The log writer thread: logging threads hand formatted lines to a bounded
// queue and go on; this thread alone writes the log files.
//
// A full queue drops the line rather than make the logging thread wait: a
// stalled disk must never stall the keyboard hook or the session. Dropped
// lines are counted and reported in the file once the writer catches up.

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>

#include "base/result.hpp"

namespace zarvo::log {

inline constexpr std::size_t kLogQueueCapacity = 128'000;

// Where the writer thread puts the lines: the daily log file.
class LineSink {
 public:
  virtual ~LineSink() = default;
  virtual void write_line(std::string_view line) = 0;
  virtual void flush() = 0;
};

class BackgroundLogWriter {
 public:
  // Fails when the thread cannot be started.
  static Result<std::shared_ptr<BackgroundLogWriter>> start(std::unique_ptr<LineSink> sink,
                                                            std::size_t capacity = kLogQueueCapacity);
  // Writes out what is still queued, then ends the thread.
  ~BackgroundLogWriter();
  BackgroundLogWriter(const BackgroundLogWriter&) = delete;
  BackgroundLogWriter& operator=(const BackgroundLogWriter&) = delete;

  void push(std::string line);
  // Waits until every line pushed before the call is in the file.
  void flush();
  std::uint64_t dropped() const;

 private:
  BackgroundLogWriter(std::unique_ptr<LineSink> sink, std::size_t capacity);
  void run();
  void write_batch(std::deque<std::string>& batch, std::uint64_t newly_dropped);

  std::unique_ptr<LineSink> sink_;
  const std::size_t capacity_;
  mutable std::mutex mutex_;
  std::condition_variable wake_writer_;
  std::condition_variable written_;
  std::deque<std::string> queue_;
  std::uint64_t pushed_ = 0;
  std::uint64_t written_count_ = 0;
  std::uint64_t dropped_ = 0;
  std::uint64_t dropped_reported_ = 0;
  bool stopping_ = false;
  std::thread thread_;
};

}  // namespace zarvo::log
