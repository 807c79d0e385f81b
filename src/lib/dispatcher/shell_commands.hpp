#pragma once
// Registers the handlers of the shell's own commands: the session and
// window commands, the information and audio commands, the hotkey commands
// and the update. Their managed states: "session" is the
// session::SessionHandle, "zone" the overlay::KlickzoneSlot,
// "monitor" the audio::MonitorSlot and "state" the core::AppState.

#include <functional>
#include <memory>
#include <string>

#include "base/runtime/runtime.hpp"
#include "commands/update.hpp"
#include "core/update/http_update_transport.hpp"
#include "core/update/update_transport.hpp"
#include "hotkey/hook_status.hpp"
#include "hotkey/remote_control.hpp"
#include "lib/app_config.hpp"
#include "lib/dispatcher/dispatcher.hpp"
#include "platform/audio_host.hpp"
#include "platform/desktop.hpp"
#include "platform/insertion_abilities.hpp"
#include "platform/key_way.hpp"
#include "platform/shortcut_commands.hpp"

namespace zarvo::lib {

// What the handlers need that is not a managed state. Everything here lives
// for the whole run.
struct ShellCommandServices {
  // The application: the main and edit windows, and the events to the pages
  // (monitor_level, update_progress).
  std::shared_ptr<platform::Desktop> desktop;
  // Runs the listen-in monitor's task.
  runtime::Runtime& runtime;
  // Input devices, the listen-in monitor and the tone previews.
  platform::AudioHost& audio;
  // Ends the program once the update's installer has started: the tray's
  // "Beenden" (tray::ProgramQuit).
  std::function<void()> quit;
  // The program's package version, for the app information and the update.
  std::string version = app_config().identity.version;
  // Where the update manifest and packages come from.
  std::shared_ptr<core::update::UpdateTransport> update_transport =
      std::make_shared<core::update::HttpUpdateTransport>(kDefaultUpdateEndpoint);
  // Base64 of the minisign public-key file every package must be signed with.
  std::string update_public_key = kDefaultUpdatePubkey;
  // Starts a verified installer.
  std::shared_ptr<commands::InstallerLauncher> installer = std::make_shared<commands::SpawningLauncher>();
  // The keyboard hook's process-wide counters and capture switch.
  hotkey::HookStatus& hook_status = hotkey::hook_status();
  // How the dictation keys reach the program on this desktop, and the
  // command word with which the desktop's key bindings reach it.
  std::shared_ptr<const platform::KeyWayState> key_way =
      std::make_shared<platform::KeyWayState>(platform::KeyWay::x11_hook);
  std::string remote_program = std::string(hotkey::kRemoteProgram);
  // What the desktop lets the program do, for the settings page.
  platform::InsertionAbilities abilities{};
  // The desktop's own command shortcuts (GNOME's) and the running program
  // by its absolute path, as they call it; none where the desktop has none.
  std::shared_ptr<platform::ShortcutCommands> desktop_shortcuts = nullptr;
  std::string shortcut_program = std::string(hotkey::kRemoteProgram);
  bool portal_keyboard = false;
};

// Fails (internal) only when a command is missing from the table.
Result<void> register_shell_commands(Dispatcher& dispatcher, ShellCommandServices services);

}  // namespace zarvo::lib
