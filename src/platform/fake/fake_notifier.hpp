#pragma once
// Notifications and opened addresses in memory, for tests.

#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/notifier.hpp"
#include "platform/opener.hpp"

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
  // Every later notification fails with `text` (no service), until cleared.
  void fail_with(std::optional<std::string> text);

 private:
  mutable std::mutex mutex_;
  std::vector<Notification> shown_;
  std::optional<std::string> failure_;
};

class FakeOpener final : public Opener {
 public:
  Result<void> open_url(std::string_view url) override;
  std::vector<std::string> opened() const;

 private:
  mutable std::mutex mutex_;
  std::vector<std::string> opened_;
};

}  // namespace zarvo::platform
