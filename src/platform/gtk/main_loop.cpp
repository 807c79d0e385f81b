#include "platform/gtk/main_loop.hpp"

#include <glib.h>

#include <deque>
#include <mutex>

namespace zarvo::platform {
namespace {

struct MainQueue {
  std::mutex mutex;
  std::deque<std::function<void()>> work;
  bool scheduled = false;
};

MainQueue& main_queue() {
  static MainQueue queue;
  return queue;
}

// Takes one job at a time, so that work which itself runs queued work keeps
// the order. A batch is limited to what was queued when it began, so that
// steady senders cannot keep drawing and input waiting.
void run_batch() {
  auto& queue = main_queue();
  std::size_t limit = 0;
  {
    std::lock_guard lock(queue.mutex);
    limit = queue.work.size();
  }
  for (std::size_t done = 0; done < limit; ++done) {
    std::function<void()> job;
    {
      std::lock_guard lock(queue.mutex);
      if (queue.work.empty()) return;
      job = std::move(queue.work.front());
      queue.work.pop_front();
    }
    job();
  }
}

gboolean on_queue_source(gpointer) {
  run_batch();
  auto& queue = main_queue();
  std::lock_guard lock(queue.mutex);
  if (!queue.work.empty()) return G_SOURCE_CONTINUE;
  queue.scheduled = false;
  return G_SOURCE_REMOVE;
}

}  // namespace

void queue_on_main(std::function<void()> work) {
  auto& queue = main_queue();
  std::lock_guard lock(queue.mutex);
  queue.work.push_back(std::move(work));
  if (queue.scheduled) return;
  queue.scheduled = true;
  g_idle_add_full(G_PRIORITY_DEFAULT, on_queue_source, nullptr, nullptr);
}

void run_queued_on_main() { run_batch(); }

}  // namespace zarvo::platform
