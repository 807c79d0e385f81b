#pragma once
// The one long-lived thread that runs every recognition of a loaded model.
//
// whisper.cpp makes the calling thread one of its compute threads and
// allocates its per-run buffers from that thread's malloc arena. A pool
// thread that sat idle (every dictation follows idle time) or a different
// one each time starts cold: the same short dictation took 9-17 % longer
// than on a thread that ran the previous one. Keeping every run of a model
// on one thread keeps its arena, stack and caches warm.

#include <condition_variable>
#include <deque>
#include <functional>
#include <future>
#include <mutex>
#include <thread>
#include <type_traits>

namespace zarvo::speech {

class RecognitionThread {
 public:
  RecognitionThread();
  // Waits for the thread, which is idle then: every run holds the owner of
  // this thread while it waits for its work.
  ~RecognitionThread();
  RecognitionThread(const RecognitionThread&) = delete;
  RecognitionThread& operator=(const RecognitionThread&) = delete;

  // Blocking, for the blocking pool: runs `work` on this thread after the
  // work handed over before it and gives back its result. An exception out
  // of `work` comes out of run.
  template <class Work>
  std::invoke_result_t<Work&> run(Work& work) {
    std::packaged_task<std::invoke_result_t<Work&>()> task([&work] { return work(); });
    auto done = task.get_future();
    hand_over([&task] { task(); });
    return done.get();
  }

 private:
  void hand_over(std::function<void()> work);
  void serve();

  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<std::function<void()>> queue_;
  bool stopping_ = false;
  std::thread thread_;
};

}  // namespace zarvo::speech
