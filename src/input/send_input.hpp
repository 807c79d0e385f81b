#pragma once
// Sending synthetic key input: a batch in one call, and key combinations
// pressed, held, released or tapped.

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "base/log_targets.hpp"
#include "base/result.hpp"
#include "core/config/hotkey.hpp"
#include "platform/key_input.hpp"

namespace zarvo::input {

// The whole list in one system call; text_injection_failed (with an ERROR
// line) when the system takes fewer than given. What it took stays sent.
Result<void> send_inputs(platform::KeyInputSender& sender, std::span<const platform::KeyInput> inputs);

// The keys of a pressed combination that are still down, in press order.
// Dropping it with keys still in it releases them (held_combo_release). It
// must not outlive its sender.
class HeldCombo {
 public:
  HeldCombo(platform::KeyInputSender& sender, std::vector<std::uint16_t> keys);
  HeldCombo(HeldCombo&& other) noexcept;
  HeldCombo& operator=(HeldCombo&& other) noexcept;
  HeldCombo(const HeldCombo&) = delete;
  HeldCombo& operator=(const HeldCombo&) = delete;
  ~HeldCombo();

  const std::vector<std::uint16_t>& keys() const { return keys_; }

 private:
  friend Result<void> release_combo(HeldCombo& combo);
  friend void held_combo_release(HeldCombo& combo);

  platform::KeyInputSender* sender_;
  std::vector<std::uint16_t> keys_;
};

// Key downs for Ctrl, Alt, Shift, Win (those set), then the main key, in one
// batch. On failure every key is released again before the error returns.
Result<HeldCombo> press_combo(platform::KeyInputSender& sender, const core::Hotkey& hotkey);
// Key ups in reverse press order; the guard is empty afterwards.
Result<void> release_combo(HeldCombo& combo);
// What dropping a guard with keys in it does: a WARN line, the key ups, and
// an ERROR line when they fail. An empty guard does nothing.
void held_combo_release(HeldCombo& combo);
// Press and release at once: two batches, downs then ups.
Result<void> send_combo(platform::KeyInputSender& sender, const core::Hotkey& hotkey);

}  // namespace zarvo::input
