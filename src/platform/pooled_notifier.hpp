#pragma once
// A notifier whose deliveries run on the blocking pool, one after another
// and in order: the notification service is a D-Bus call that waits for its
// answer, and the session's actor and the pages' commands must not wait
// with it.

#include <asio.hpp>

#include <memory>

#include "platform/notifier.hpp"

namespace zarvo::platform {

class PooledNotifier final : public Notifier {
 public:
  // `executor` names the runtime whose pool delivers.
  PooledNotifier(const asio::any_io_executor& executor, std::shared_ptr<Notifier> inner);

  // Returns at once; a delivery that fails is logged.
  Result<void> notify(std::string_view title, std::string_view body) override;

 private:
  std::shared_ptr<Notifier> inner_;
  asio::strand<asio::thread_pool::executor_type> queue_;
};

}  // namespace zarvo::platform
