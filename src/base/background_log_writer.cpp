/*
 * Moves log lines from the threads that push them to one thread that writes them. push appends
 * under the mutex, run swaps out the whole queue and writes it with the mutex released, and flush
 * compares running totals to learn when its lines are through. The mutex guards the queue, the
 * counters and the stop flag.
 */
#include "base/background_log_writer.hpp"

#include <chrono>
#include <system_error>

#include "base/log.hpp"

namespace zarvo::log {

Result<std::shared_ptr<BackgroundLogWriter>> BackgroundLogWriter::start(std::unique_ptr<LineSink> sink,
                                                                        std::size_t capacity) {
  std::shared_ptr<BackgroundLogWriter> writer(new BackgroundLogWriter(std::move(sink), capacity));
  try {
    // A raw pointer, because a shared one held by the thread would keep the writer alive and its
    // destructor from running. The destructor joins the thread, so the pointer stays valid.
    writer->thread_ = std::thread([raw = writer.get()] { raw->run(); });
  } catch (const std::system_error& e) {
    return fail(AppError::internal(e.what()));
  }
  return writer;
}

BackgroundLogWriter::BackgroundLogWriter(std::unique_ptr<LineSink> sink, std::size_t capacity)
    : sink_(std::move(sink)), capacity_(capacity) {}

BackgroundLogWriter::~BackgroundLogWriter() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  wake_writer_.notify_one();
  if (thread_.joinable()) thread_.join();
}

void BackgroundLogWriter::push(std::string line) {
  {
    std::lock_guard lock(mutex_);
    if (queue_.size() >= capacity_) {
      ++dropped_;
      return;
    }
    queue_.push_back(std::move(line));
    ++pushed_;
  }
  wake_writer_.notify_one();
}

void BackgroundLogWriter::flush() {
  std::unique_lock lock(mutex_);
  // With 10 lines pushed and 7 written this waits for a count of 10; lines pushed later do not
  // prolong it, and dropped lines never enter the total.
  const auto target = pushed_;
  written_.wait(lock, [&] { return written_count_ >= target; });
}

std::uint64_t BackgroundLogWriter::dropped() const {
  std::lock_guard lock(mutex_);
  return dropped_;
}

void BackgroundLogWriter::run() {
  std::unique_lock lock(mutex_);
  while (true) {
    wake_writer_.wait(lock, [&] { return stopping_ || !queue_.empty(); });
    // Stopping alone is not enough to leave: lines still queued are written first.
    if (queue_.empty() && stopping_) return;
    std::deque<std::string> batch;
    batch.swap(queue_);
    const auto newly_dropped = dropped_ - dropped_reported_;
    dropped_reported_ = dropped_;
    lock.unlock();
    write_batch(batch, newly_dropped);
    lock.lock();
    // Counted only after the sink was flushed, as waiting callers rely on it.
    written_count_ += batch.size();
    written_.notify_all();
  }
}

void BackgroundLogWriter::write_batch(std::deque<std::string>& batch, std::uint64_t newly_dropped) {
  for (const auto& line : batch) sink_->write_line(line);
  if (newly_dropped > 0) {
    const Record note{std::chrono::system_clock::now(),
                      Level::warn,
                      std::string(kLibLogTarget),
                      "Protokollzeilen verworfen",
                      {Field("anzahl", newly_dropped)}};
    sink_->write_line(format_line(note));
  }
  sink_->flush();
}

}  // namespace zarvo::log
