#pragma once
// The asynchronous runtime: an io_context run by a few runtime threads for
// the program's tasks (coroutines), and a blocking pool for work that must
// not hold a runtime thread (model load, recognition, file writes).
//
// Every spawned task runs on its own strand, so the parts of one task (and
// of a race inside it) never run at the same time, while different tasks
// spread over the runtime threads.
//
// Destroying the runtime destroys every task still suspended, whatever it
// waits on, and with it all the task holds. A channel, watch or token that
// outlives the runtime can still be used: its waiter is gone.

#include <asio.hpp>

#include <cstddef>
#include <exception>
#include <thread>
#include <type_traits>
#include <utility>
#include <vector>

namespace zarvo::runtime {

// Logs a task that ended with an exception.
void report_task_end(std::exception_ptr failure);

// Runs a task detached on its own strand of `executor`: `task` is an
// awaitable<void> or a callable that returns one (its captures live as long
// as the task). A task that ends with an exception is logged.
template <class Task>
void spawn(const asio::any_io_executor& executor, Task&& task) {
  asio::co_spawn(asio::make_strand(executor), std::forward<Task>(task), &report_task_end);
}

class Runtime {
 public:
  explicit Runtime(std::size_t runtime_threads = 2, std::size_t blocking_threads = 4);
  ~Runtime();
  Runtime(const Runtime&) = delete;
  Runtime& operator=(const Runtime&) = delete;

  // Starts the runtime threads; a second call does nothing.
  void start();
  // Stops the runtime threads, then waits for running blocking jobs. Tasks
  // that are still suspended are not resumed again; they are destroyed with
  // the runtime. A second call does nothing.
  void stop();

  asio::io_context& context() { return io_; }
  // For timers and posting. A coroutine that races (||) or awaits channels
  // belongs on a strand, as spawn() places it, not on this executor itself.
  asio::any_io_executor executor() { return io_.get_executor(); }

  // Runs a task detached, as runtime::spawn does.
  template <class Task>
  void spawn(Task&& task) {
    runtime::spawn(executor(), std::forward<Task>(task));
  }

  // Runs `work` on a runtime thread; callable from any thread.
  template <class Work>
  void post(Work&& work) {
    asio::post(io_, std::forward<Work>(work));
  }

 private:
  asio::io_context io_;
  asio::executor_work_guard<asio::io_context::executor_type> keep_running_;
  std::size_t thread_count_;
  std::vector<std::thread> threads_;
  bool started_ = false;
  bool stopped_ = false;
};

}  // namespace zarvo::runtime
