#include "platform/fake/fake_autostart.hpp"

namespace zarvo::platform {

std::expected<void, std::string> FakeAutostart::record(Call call) {
  calls_.push_back(call);
  auto failure = failures_.find(call);
  if (failure != failures_.end()) return std::unexpected(failure->second);
  return {};
}

std::expected<void, std::string> FakeAutostart::switch_to(Call call, bool enabled) {
  std::lock_guard lock(mutex_);
  auto recorded = record(call);
  if (recorded) enabled_ = enabled;
  return recorded;
}

std::expected<bool, std::string> FakeAutostart::is_enabled() {
  std::lock_guard lock(mutex_);
  auto recorded = record(Call::is_enabled);
  if (!recorded) return std::unexpected(recorded.error());
  return enabled_;
}

std::expected<void, std::string> FakeAutostart::enable() { return switch_to(Call::enable, true); }
std::expected<void, std::string> FakeAutostart::disable() { return switch_to(Call::disable, false); }

void FakeAutostart::fail(Call call, std::string description) {
  std::lock_guard lock(mutex_);
  failures_[call] = std::move(description);
}

void FakeAutostart::clear_failures() {
  std::lock_guard lock(mutex_);
  failures_.clear();
}

void FakeAutostart::set_enabled(bool enabled) {
  std::lock_guard lock(mutex_);
  enabled_ = enabled;
}

bool FakeAutostart::enabled() const {
  std::lock_guard lock(mutex_);
  return enabled_;
}

std::vector<FakeAutostart::Call> FakeAutostart::calls() const {
  std::lock_guard lock(mutex_);
  return calls_;
}

}  // namespace zarvo::platform
