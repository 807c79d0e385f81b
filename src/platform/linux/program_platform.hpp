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
#include "platform/key_input.hpp"
#include "platform/keyboard_hook.hpp"
#include "platform/notifications.hpp"
#include "platform/opener.hpp"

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
std::shared_ptr<Notifications> system_notifications();
std::shared_ptr<KeyboardHook> system_keyboard_hook();
Result<std::shared_ptr<KeyInputSender>> system_key_input();

}  // namespace zarvo::platform
