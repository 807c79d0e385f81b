#pragma once
// KDE Plasma's own global shortcuts (org.kde.kglobalaccel, inside KWin on
// Plasma 5.27 Wayland): the program registers a component with one action
// per shortcut, sets its keys, and the desktop reports each action's press
// and release on the component's object. Every program may do so, whether
// sandboxed or not, and the user can change the keys in System Settings;
// the GlobalShortcuts portal of Plasma 5.27 binds nothing for a program
// outside a sandbox or an app scope.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/shortcut_loop.hpp"

namespace zarvo::platform {

inline constexpr const char* kKdeShortcutsService = "org.kde.kglobalaccel";
// The component the actions belong to; System Settings lists it by the
// friendly name.
inline constexpr const char* kKdeShortcutsComponent = "zarvo-dedev";
inline constexpr const char* kKdeShortcutsComponentName = "Zarvo Dedev";

class KdeGlobalShortcuts final : public ShortcutLoop {
 public:
  Result<void> run(std::vector<ShortcutBinding> bindings, const Handler& on_shortcut,
                   const std::function<void()>& on_installed) override;
};

// Whether the session bus has KDE's shortcut service running.
bool kde_offers_global_shortcuts();

// A trigger in the portal's notation ("CTRL+ALT+d", "CTRL+Super_L") as the
// key code kglobalaccel takes (Qt's modifiers ORed with Qt's key); none for
// a key it cannot name.
std::optional<std::int32_t> kde_key_code(std::string_view trigger);
// The other way, for the log: what the desktop bound; "?" for a key outside
// the settings' vocabulary.
std::string kde_key_text(std::int32_t code);

}  // namespace zarvo::platform
