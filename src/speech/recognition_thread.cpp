/*
 * Runs queued work one item at a time, in the order of arrival, on a thread that lives as long as
 * its object. A mutex guards the queue and the stop flag, and a condition variable wakes the
 * thread for either.
 */
#include "speech/recognition_thread.hpp"

#include <pthread.h>

namespace zarvo::speech {

RecognitionThread::RecognitionThread() : thread_([this] { serve(); }) {}

RecognitionThread::~RecognitionThread() {
  {
    const std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_one();
  thread_.join();
}

void RecognitionThread::hand_over(std::function<void()> work) {
  {
    const std::lock_guard lock(mutex_);
    queue_.push_back(std::move(work));
  }
  wake_.notify_one();
}

void RecognitionThread::serve() {
  // Linux allows 15 characters here, which this name uses up; a longer one would be refused.
  pthread_setname_np(pthread_self(), "zarvo-erkennung");
  std::unique_lock lock(mutex_);
  while (true) {
    wake_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
    // Stopping takes effect only on an empty queue, so work already handed over still runs before
    // the destructor's join returns.
    if (queue_.empty()) return;
    auto work = std::move(queue_.front());
    queue_.pop_front();
    // Unlocked while working, so that hand_over can queue more without waiting for the run.
    lock.unlock();
    work();
    lock.lock();
  }
}

}  // namespace zarvo::speech
