/*
 * Turns key lists into input batches and keeps track of combinations that are still down. Every
 * batch goes through send_inputs, which treats a partly accepted one as a failure. press_combo
 * fills a HeldCombo before the downs go out, and release_combo empties it before the ups do, so a
 * guard's keys are released at most once. A guard dropped or overwritten with keys in it releases
 * them itself.
 */
#include "input/send_input.hpp"

#include <utility>

#include "base/log.hpp"
#include "base/result.hpp"
#include "platform/virtual_keys.hpp"

namespace zarvo::input {
namespace {

// Ctrl and Shift with a main key give {Ctrl, Shift, key}; a hotkey whose key is 0 gives its
// modifiers alone.
std::vector<std::uint16_t> combo_keys(const core::Hotkey& hotkey) {
  std::vector<std::uint16_t> keys;
  if (hotkey.modifiers & core::kCtrl) keys.push_back(platform::kVkControl);
  if (hotkey.modifiers & core::kAlt) keys.push_back(platform::kVkMenu);
  if (hotkey.modifiers & core::kShift) keys.push_back(platform::kVkShift);
  if (hotkey.modifiers & core::kWin) keys.push_back(platform::kVkLeftWin);
  if (hotkey.key != 0) keys.push_back(static_cast<std::uint16_t>(hotkey.key));
  return keys;
}

// Walks the press order backwards: {Ctrl, Shift, key} goes up as key, Shift, Ctrl, so the
// modifiers outlast the main key.
Result<void> send_key_ups(platform::KeyInputSender& sender, const std::vector<std::uint16_t>& keys) {
  std::vector<platform::KeyInput> inputs;
  for (auto key = keys.rbegin(); key != keys.rend(); ++key) inputs.push_back(platform::key_up(*key));
  return send_inputs(sender, inputs);
}

}  // namespace

Result<void> send_inputs(platform::KeyInputSender& sender, std::span<const platform::KeyInput> inputs) {
  // An empty list counts as success, which makes releasing an already empty combination do
  // nothing.
  if (inputs.empty()) return {};
  const auto accepted = sender.send(inputs);
  if (accepted != inputs.size()) {
    log::error(kSendInputLogTarget, "Eingaben nicht angenommen", {{"gesendet", accepted}, {"erwartet", inputs.size()}});
    return fail(AppError(ErrorKind::text_injection_failed));
  }
  return {};
}

HeldCombo::HeldCombo(platform::KeyInputSender& sender, std::vector<std::uint16_t> keys)
    : sender_(&sender), keys_(std::move(keys)) {}

// The source is left with an explicitly empty list, so its destructor finds nothing to release.
HeldCombo::HeldCombo(HeldCombo&& other) noexcept : sender_(other.sender_), keys_(std::exchange(other.keys_, {})) {}

HeldCombo& HeldCombo::operator=(HeldCombo&& other) noexcept {
  if (this != &other) {
    // The old keys must go up through the old sender before both members are replaced; afterwards
    // nothing would remember that they are down.
    held_combo_release(*this);
    sender_ = other.sender_;
    keys_ = std::exchange(other.keys_, {});
  }
  return *this;
}

HeldCombo::~HeldCombo() { held_combo_release(*this); }

Result<HeldCombo> press_combo(platform::KeyInputSender& sender, const core::Hotkey& hotkey) {
  HeldCombo held(sender, combo_keys(hotkey));
  std::vector<platform::KeyInput> inputs;
  for (const auto key : held.keys()) inputs.push_back(platform::key_down(key));
  // On failure `held` goes out of scope with every key in it: the system may
  // have taken some of the downs, and ups for keys that are not down do no
  // harm.
  TRY(send_inputs(sender, inputs));
  return held;
}

Result<void> release_combo(HeldCombo& combo) {
  // Emptied before sending: if the ups fail, the caller gets the error and the destructor does not
  // send them a second time.
  const auto keys = std::exchange(combo.keys_, {});
  return send_key_ups(*combo.sender_, keys);
}

void held_combo_release(HeldCombo& combo) {
  if (combo.keys_.empty()) return;
  log::warn(kSendInputLogTarget, "Gehaltene Kombination wird nachträglich gelöst", {{"tasten", combo.keys_.size()}});
  // The destructor comes through here and cannot return an error, so a failure ends in the log.
  if (auto released = release_combo(combo); !released) {
    log::error(kSendInputLogTarget, "Die gehaltene Kombination liess sich nicht lösen", {{"error", released.error()}});
  }
}

Result<void> send_combo(platform::KeyInputSender& sender, const core::Hotkey& hotkey) {
  auto held = press_combo(sender, hotkey);
  TRY(held);
  return release_combo(*held);
}

}  // namespace zarvo::input
