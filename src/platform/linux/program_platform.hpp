#pragma once
// The program's platform on Linux, for the start-up: every real part behind
// its interface, with no desktop library's header in sight.

#include <functional>
#include <memory>

#include "base/result.hpp"
#include "platform/autostart.hpp"
#include "platform/credential_store.hpp"
#include "platform/desktop.hpp"
#include "platform/desktop_setup.hpp"
#include "platform/global_shortcuts.hpp"
#include "platform/insertion_parts.hpp"
#include "platform/key_input.hpp"
#include "platform/key_way.hpp"
#include "platform/keyboard_hook.hpp"
#include "platform/notifier.hpp"
#include "platform/opener.hpp"
#include "platform/shortcut_commands.hpp"
#include "platform/tray.hpp"

namespace zarvo::platform {

struct ProgramDesktop {
  std::shared_ptr<Desktop> desktop;
  // Creates the windows, calls the set-up and runs the main loop on the
  // calling thread (the one that opened it); gives the loop's exit code.
  std::function<int(const std::function<void()>& setup)> run;
};

// GTK and WebKitGTK; fails when there is no graphical session.
Result<ProgramDesktop> open_program_desktop(DesktopSetup setup);

std::shared_ptr<CredentialStore> system_credential_store();
// The XDG autostart entry in the user's autostart folder.
std::shared_ptr<Autostart> system_autostart();
std::shared_ptr<Opener> system_opener();
std::shared_ptr<Notifier> system_notifier();
// Whether text goes out through the RemoteDesktop portal's keyboard, which
// the desktop may grant only after asking the user.
bool typing_through_portal();
// GNOME's custom shortcuts.
std::shared_ptr<ShortcutCommands> system_shortcut_commands();
// Where the global keys come from: the desktop's shortcuts when set, the
// X11 hook otherwise (beside the shortcuts, the hook to go on with should
// the desktop refuse them), and the way the user has.
struct GlobalKeys {
  std::shared_ptr<KeyWayState> way;
  std::shared_ptr<KeyboardHook> hook;
  std::shared_ptr<GlobalShortcuts> shortcuts;
  // Whether any program's keys reach the hook: not on a Wayland desktop
  // without XWayland, whose bindings alone call the remote control.
  bool hook_reaches_programs = true;
};
// From the session: under Wayland KDE's own shortcuts where they run, else
// the portal's when the session bus offers them; the X11 hook, which still
// sees XWayland programs, in every session.
GlobalKeys system_keyboard_hook();
std::shared_ptr<TrayHost> system_tray_host();
// The compositor's virtual keyboard in a Wayland session that offers one,
// XTest otherwise.
Result<std::shared_ptr<KeyInputSender>> system_key_input();

// What text insertion and the edit window work with: on the X display, or
// in a Wayland session with the compositor's protocols; Wayland's parts in
// a Wayland session whose compositor answers, X11's otherwise. Fails with
// the first part that cannot be opened.
Result<InsertionParts> open_insertion_parts();

}  // namespace zarvo::platform
