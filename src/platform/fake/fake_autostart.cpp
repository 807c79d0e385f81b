/*
 * Runs each request through one scripted step: the call is logged, a failure set for it is
 * returned, and only a success reads or changes the remembered state.
 */
#include "platform/fake/fake_autostart.hpp"

namespace zarvo::platform {

// The caller must hold the mutex, which is not recursive. Logging comes before the failure lookup,
// so calls() lists failed calls as well.
Result<void> FakeAutostart::record(Call call) {
  calls_.push_back(call);
  auto failure = failures_.find(call);
  // Qualified because the member named fail would otherwise hide the free function.
  if (failure != failures_.end()) return zarvo::fail(AppError::internal(failure->second));
  return {};
}

Result<void> FakeAutostart::switch_to(Call call, bool enabled) {
  std::lock_guard lock(mutex_);
  auto recorded = record(call);
  if (recorded) enabled_ = enabled;
  return recorded;
}

Result<bool> FakeAutostart::is_enabled() {
  std::lock_guard lock(mutex_);
  TRY(record(Call::is_enabled));
  return enabled_;
}

Result<void> FakeAutostart::enable() { return switch_to(Call::enable, true); }
Result<void> FakeAutostart::disable() { return switch_to(Call::disable, false); }

void FakeAutostart::fail(Call call, std::string description) {
  std::lock_guard lock(mutex_);
  failures_[call] = std::move(description);
}

void FakeAutostart::clear_failures() {
  std::lock_guard lock(mutex_);
  failures_.clear();
}

// Changes the state without leaving an entry in calls().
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
