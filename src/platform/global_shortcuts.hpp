#pragma once
// Global shortcuts the desktop itself matches (on Wayland the
// GlobalShortcuts portal): the program names what it wants bound, the
// desktop asks the user, watches the keys and reports each shortcut's press
// and release by its id. Where no program may see every key event, this is
// the way to hold-to-talk.

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.hpp"

namespace zarvo::platform {

struct ShortcutBinding {
  std::string id;
  // What the desktop shows the user for it.
  std::string description;
  // The wanted keys in the desktop's notation ("CTRL+ALT+d"); empty: the
  // user picks them in the desktop's dialog.
  std::string preferred_trigger;

  bool operator==(const ShortcutBinding&) const = default;
};

class GlobalShortcuts {
 public:
  // `active`: pressed (true) or let go (false).
  using Handler = std::function<void(std::string_view id, bool active)>;

  virtual ~GlobalShortcuts() = default;
  // Binds `bindings`, calls `on_installed` once the desktop took them and
  // delivers the shortcuts on the calling thread until stop(); fails when
  // the desktop refuses them (at the start or at a rebind) or cannot be
  // reached, with a German sentence saying so.
  virtual Result<void> run(std::vector<ShortcutBinding> bindings, const Handler& on_shortcut,
                           const std::function<void()>& on_installed) = 0;
  // From any thread, while run() runs: binds these instead.
  virtual void rebind(std::vector<ShortcutBinding> bindings) = 0;
  // From any thread.
  virtual void stop() = 0;
};

}  // namespace zarvo::platform
