/*
 * Keeps notifications as plain title and body pairs, so a test can compare what was shown with
 * what it expected.
 */
#pragma once
// Notifications in memory, for tests.

#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/notifier.hpp"

namespace zarvo::platform {

struct Notification {
  std::string title;
  std::string body;
  bool operator==(const Notification&) const = default;
};

class FakeNotifier final : public Notifier {
 public:
  Result<void> notify(std::string_view title, std::string_view body) override;
  std::vector<Notification> shown() const;

 private:
  // Mutable so that the const `shown` can lock it.
  mutable std::mutex mutex_;
  std::vector<Notification> shown_;
};

}  // namespace zarvo::platform
