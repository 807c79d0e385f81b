#pragma once
// Every key event of the desktop session, seen before the focused program
// gets it, from a thread of its own.

#include <cstdint>
#include <functional>
#include <optional>

#include "base/log_targets.hpp"
#include "base/result.hpp"

namespace zarvo::platform {

struct KeyEvent {
  std::uint16_t vk = 0;  // Windows virtual-key code, sided for modifiers
  bool down = false;
  // Synthetic input of this program (the tagged input), not a hardware key.
  bool synthetic = false;
};

// A combination whose main-key events never reach the focused program;
// modifiers as in zarvo::hotkey (Ctrl 1, Alt 2, Shift 4, Win 8).
struct SwallowedCombo {
  std::uint16_t vk = 0;
  std::uint8_t modifiers = 0;
  bool operator==(const SwallowedCombo&) const = default;
};

class KeyboardHook {
 public:
  using Handler = std::function<void(const KeyEvent&)>;
  // Asked between events: the combination to swallow now, if any.
  using SwallowQuery = std::function<std::optional<SwallowedCombo>()>;

  virtual ~KeyboardHook() = default;
  // Installs the hook, calls `on_installed` once, and delivers events on the
  // calling thread until stop(); fails when the hook cannot be set.
  virtual Result<void> run(const Handler& on_key, const SwallowQuery& swallow,
                           const std::function<void()>& on_installed) = 0;
  // From any thread.
  virtual void stop() = 0;
};

}  // namespace zarvo::platform
