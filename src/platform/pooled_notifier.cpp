/*
 * Hands each notification to a strand on the blocking pool, so the caller goes on at once and the
 * deliveries keep their order.
 */
#include "platform/pooled_notifier.hpp"

#include <string>

#include "base/log.hpp"
#include "base/log_targets.hpp"
#include "base/runtime/blocking_pool.hpp"

namespace zarvo::platform {

PooledNotifier::PooledNotifier(const asio::any_io_executor& executor, std::shared_ptr<Notifier> inner)
    : inner_(std::move(inner)), queue_(runtime::blocking_queue(executor)) {}

Result<void> PooledNotifier::notify(std::string_view title, std::string_view body) {
  // The task owns copies of both texts and a share of the inner notifier, since the caller's views
  // and this object may be gone when it runs.
  asio::post(queue_, [inner = inner_, title = std::string(title), body = std::string(body)] {
    if (auto shown = inner->notify(title, body); !shown) {
      log::debug(kNotifyLogTarget, "Benachrichtigung nicht anzeigbar", {{"error", shown.error()}});
    }
  });
  // Success here means queued, not shown.
  return {};
}

}  // namespace zarvo::platform
