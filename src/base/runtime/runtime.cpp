/*
 * Couples one io_context with the threads that run it and with a blocking pool registered as a
 * service of that context. A work guard keeps the threads inside run() while no task is queued;
 * stop() drops it, halts the context, joins the threads and last waits for the pool. An exception
 * that leaves a detached task arrives as an exception_ptr and is turned into a log line.
 */
#include "base/runtime/runtime.hpp"

#include <optional>
#include <string>
#include <system_error>

#include "base/log.hpp"
#include "base/log_targets.hpp"
#include "base/runtime/blocking_pool.hpp"
#include "base/thread_role.hpp"

namespace zarvo::runtime {
namespace {

// None for a task that was cancelled: it ended as asked.
std::optional<std::string> failure_text(std::exception_ptr failure) {
  try {
    std::rethrow_exception(failure);
  } catch (const std::system_error& e) {
    if (e.code() == asio::error::operation_aborted) return std::nullopt;
    return e.what();
  } catch (const std::exception& e) {
    return e.what();
  } catch (...) {
    return "unbekannt";
  }
}

}  // namespace

Runtime::Runtime(std::size_t runtime_threads, std::size_t blocking_threads)
    : keep_running_(io_.get_executor()), thread_count_(runtime_threads == 0 ? 1 : runtime_threads) {
  // make_service hands the thread count to the pool's constructor; use_service in stop() then
  // finds this same instance.
  asio::make_service<BlockingPool>(io_, blocking_threads == 0 ? 1 : blocking_threads);
}

Runtime::~Runtime() { stop(); }

void Runtime::start() {
  if (started_) return;
  started_ = true;
  for (std::size_t i = 0; i < thread_count_; ++i)
    threads_.emplace_back([this] {
      const ThreadRoleScope role(ThreadRole::runtime);
      io_.run();
    });
}

void Runtime::stop() {
  if (stopped_) return;
  stopped_ = true;
  keep_running_.reset();
  io_.stop();
  for (auto& thread : threads_) thread.join();
  threads_.clear();
  asio::use_service<BlockingPool>(io_).join();
}

void report_task_end(std::exception_ptr failure) {
  if (!failure) return;
  if (auto text = failure_text(failure)) {
    log::error(kRuntimeLogTarget, "Hintergrundaufgabe mit Ausnahme beendet", {{"error", *text}});
  }
}

}  // namespace zarvo::runtime
