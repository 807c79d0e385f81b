#pragma once
// An autostart facility in memory for tests: it remembers its state and
// every call, and fails where a test tells it to.

#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "platform/autostart.hpp"

namespace zarvo::platform {

class FakeAutostart final : public Autostart {
 public:
  enum class Call { is_enabled, enable, disable };

  Result<bool> is_enabled() override;
  Result<void> enable() override;
  Result<void> disable() override;

  // Every later `call` fails with `description`; a failed enable or disable
  // leaves the state as it was.
  void fail(Call call, std::string description);
  void clear_failures();

  void set_enabled(bool enabled);
  bool enabled() const;
  std::vector<Call> calls() const;

 private:
  Result<void> record(Call call);
  Result<void> switch_to(Call call, bool enabled);

  mutable std::mutex mutex_;
  bool enabled_ = false;
  std::vector<Call> calls_;
  std::map<Call, std::string> failures_;
};

}  // namespace zarvo::platform
