#pragma once
// The single instance in memory, for tests: the first claim takes the seat;
// a later claim reaches the seat's handler at once, or fails like a program
// that does not answer while the seat serves nobody yet.

#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/single_instance.hpp"

namespace zarvo::platform {

class FakeSingleInstance final : public SingleInstance {
 public:
  FakeSingleInstance();
  Result<InstanceClaim> claim_or_send(std::string_view request) override;
  Result<std::optional<std::string>> send_to_running(std::string_view request) override;
  // The requests the seat's handler answered, in order.
  std::vector<std::string> answered() const;
  bool seated() const;

  // What the instance and its seat share.
  struct Shared;

 private:
  std::shared_ptr<Shared> shared_;
};

}  // namespace zarvo::platform
