#pragma once
// A keyboard the desktop grants only after asking the user (the
// RemoteDesktop portal's dialog on GNOME): it is asked for on a thread of
// its own, so that nothing waits for the user's answer but the first keys
// that need it.

#include <functional>
#include <memory>

#include "base/result.hpp"
#include "platform/key_input.hpp"

namespace zarvo::platform {

class PendingKeyInput final : public KeyInputSender {
 public:
  using Opener = std::function<Result<std::unique_ptr<KeyInputSender>>()>;
  // Starts `open` at once on a thread of its own.
  explicit PendingKeyInput(Opener open);
  // Waits for the opening to end, then sends through the keyboard it gave;
  // nothing is accepted when it failed.
  std::size_t send(std::span<const KeyInput> inputs) override;

 private:
  struct Opening;
  std::shared_ptr<Opening> opening_;
};

}  // namespace zarvo::platform
