#pragma once
// Synthetic key input through XTest; Unicode units are gathered into
// characters (a surrogate pair may span two batches) and typed.

#include <memory>
#include <optional>

#include "platform/key_input.hpp"
#include "platform/x11/x11_synthetic_keys.hpp"

namespace zarvo::platform {

class X11KeyInputSender final : public KeyInputSender {
 public:
  explicit X11KeyInputSender(X11SyntheticKeys keys) : keys_(std::move(keys)) {}
  static Result<std::unique_ptr<X11KeyInputSender>> open();
  std::size_t send(std::span<const KeyInput> inputs) override;
  void prepare() override { keys_.prepare(); }

 private:
  X11SyntheticKeys keys_;
  std::optional<char16_t> pending_high_;
};

}  // namespace zarvo::platform
