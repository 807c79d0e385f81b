/*
 * Appends each notification under the lock and reports success; `shown` returns a copy in the
 * order of the calls.
 */
#include "platform/fake/fake_notifier.hpp"

namespace zarvo::platform {

Result<void> FakeNotifier::notify(std::string_view title, std::string_view body) {
  std::lock_guard lock(mutex_);
  shown_.push_back({std::string(title), std::string(body)});
  return {};
}

std::vector<Notification> FakeNotifier::shown() const {
  std::lock_guard lock(mutex_);
  return shown_;
}

}  // namespace zarvo::platform
