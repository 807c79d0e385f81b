#pragma once
// What the GNOME scenarios do as a user on GNOME 43 before they dictate:
// answer the desktop's remote-desktop dialog, and enter the program's
// commands as GNOME custom shortcuts with the key tab's button.
#include "app/desktop_session.hpp"

#include <pwd.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

#include "commands/desktop_shortcuts.hpp"
#include "core/config/settings.hpp"
#include "platform/freedesktop/gnome_shortcut_commands.hpp"

namespace zarvo::testing {

// The switch "Allow remote interaction" on, then Share; empty once the
// program's portal keyboard is ready, else what went wrong.
inline std::string accept_the_remote_desktop_dialog(const DesktopProgram& program) {
  if (!click_on("Remote desktop") || !focus_on("Remote desktop"))
    return "Kein Dialog des Desktops erschienen; das Protokoll:\n" + program.program().log_text();
  const DesktopKeyboard keys;
  // At a user's pace: the dialog's widgets follow the keys one by one.
  for (const int key : {15, 57, 15, 15, 57}) {
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    if (!keys.tap({key})) return "Tasten für den Dialog nicht angenommen";
  }
  if (!program.program().wait_for_log({"Tastatur des Portals bereit"}))
    return "Die Tastatur des Portals wurde nicht frei; das Protokoll:\n" + program.program().log_text();
  return {};
}

// What the key tab's button does with `keys`: the program's commands
// entered as GNOME custom shortcuts, done as the desktop's user, whose
// settings database it is. True when entering worked and `holds` accepts
// the shortcuts GNOME then has.
template <class Holds>
bool enter_gnome_commands(const core::HotkeySettings& keys, const DesktopProgram& program, Holds holds) {
  const pid_t child = fork();
  if (child == 0) {
    const std::string user = environment_value("ZARVO_DESKTOP_USER");
    if (!user.empty()) {
      const passwd* entry = getpwnam(user.c_str());
      if (entry == nullptr || setgid(entry->pw_gid) != 0 || setuid(entry->pw_uid) != 0) _exit(2);
    }
    const std::string home = environment_value("ZARVO_DESKTOP_HOME");
    setenv("HOME", home.c_str(), 1);
    setenv("XDG_CONFIG_HOME", (home + "/.config").c_str(), 1);
    setenv("XDG_RUNTIME_DIR", environment_value("ZARVO_DESKTOP_RUNTIME").c_str(), 1);
    platform::GnomeShortcutCommands gnome;
    const auto entered = gnome.enter(commands::remote_shortcut_commands(keys, program.remote("")));
    _exit(entered && holds(gnome.entered()) ? 0 : 1);
  }
  int status = 0;
  return child > 0 && waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// Takes every GNOME custom shortcut out again, as the desktop's user.
inline void forget_gnome_commands() {
  (void)std::system(
      as_desktop_user("gsettings reset org.gnome.settings-daemon.plugins.media-keys custom-keybindings >/dev/null")
          .c_str());
}

}  // namespace zarvo::testing
