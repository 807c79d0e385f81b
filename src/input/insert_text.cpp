/*
 * Runs one insertion as a coroutine: it claims the inserting state, moves the blocking work into a
 * job, waits for it and reports the result. An empty return can mean a refused transition, a job
 * that broke off or a failed insertion.
 */
#include "input/insert_text.hpp"

#include <exception>

#include "base/log.hpp"
#include "base/log_targets.hpp"
#include "base/runtime/blocking_job.hpp"
#include "input/insertion.hpp"

namespace zarvo::input {
asio::awaitable<std::optional<std::string>> insert_text(std::shared_ptr<EventSink> events,
                                                        std::shared_ptr<core::AppState> state,
                                                        platform::InsertionParts parts, Waits waits,
                                                        core::Settings settings, std::string text,
                                                        std::optional<core::TargetWindow> start,
                                                        std::shared_ptr<InsertionGroundwork> groundwork) {
  if (!core::check_transition(state->session_status, state->state_tx, core::SessionState::inserting))
    co_return std::nullopt;
  // The job owns all it uses, the shared groundwork included, so it never reaches back into the
  // coroutine's frame while it runs.
  auto job = [parts = std::move(parts), waits = std::move(waits), text = std::move(text),
              input = std::move(settings.input), start = std::move(start), groundwork = std::move(groundwork)] {
    return insertion_task(parts, waits, text, input, start, groundwork.get());
  };
  auto outcome = co_await runtime::run_blocking_job(std::move(job));
  // Two results are nested here: this one tells whether the job finished, the inner one, passed on
  // below, whether the insertion worked.
  if (!outcome) {
    log::error(kSessionLogTarget, "Der Einfüge-Thread brach ab", {{"error", outcome.error()}});
    co_return std::nullopt;
  }
  co_return report_insertion(*events, *outcome);
}

}  // namespace zarvo::input
