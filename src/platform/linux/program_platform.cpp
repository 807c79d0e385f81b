#include "platform/linux/program_platform.hpp"

#include <cstdlib>
#include <string_view>

#include "platform/linux/gio_opener.hpp"
#include "platform/linux/gtk_desktop.hpp"
#include "platform/linux/libnotify_notifier.hpp"
#include "platform/linux/libsecret_credential_store.hpp"
#include "platform/linux/portal_global_shortcuts.hpp"
#include "platform/linux/status_notifier_tray.hpp"
#include "platform/linux/x11_clipboard.hpp"
#include "platform/linux/x11_foreground_window.hpp"
#include "platform/linux/x11_key_input.hpp"
#include "platform/linux/x11_keyboard_hook.hpp"
#include "platform/linux/x11_modifier_state.hpp"
#include "platform/linux/x11_pointer_monitors.hpp"
#include "platform/linux/x11_window_round_trip.hpp"
#include "platform/linux/xdg_autostart.hpp"

namespace zarvo::platform {
namespace {

template <class Part>
Result<std::shared_ptr<Part>> shared(Result<std::unique_ptr<Part>> opened) {
  if (!opened) return fail(opened.error());
  return std::shared_ptr<Part>(std::move(*opened));
}

}  // namespace

Result<ProgramDesktop> open_program_desktop(DesktopSetup setup) {
  auto opened = GtkDesktop::open(std::move(setup));
  if (!opened) return fail(opened.error());
  std::shared_ptr<GtkDesktop> desktop = std::move(*opened);
  return ProgramDesktop{desktop, [desktop](const std::function<void()>& set_up) { return desktop->run(set_up); }};
}

std::shared_ptr<CredentialStore> system_credential_store() { return std::make_shared<LibsecretCredentialStore>(); }

std::shared_ptr<Autostart> system_autostart() { return std::make_shared<XdgAutostart>(default_autostart_folder()); }

std::shared_ptr<Opener> system_opener() { return std::make_shared<GioOpener>(); }

std::shared_ptr<Notifier> system_notifier() { return std::make_shared<LibnotifyNotifier>("Zarvo Dedev"); }

GlobalKeys system_keyboard_hook() {
  const auto variable = [](const char* name) { return std::string_view(std::getenv(name) ? std::getenv(name) : ""); };
  const KeyWay way =
      choose_key_way(variable("WAYLAND_DISPLAY"), variable("XDG_SESSION_TYPE"), portal_offers_global_shortcuts);
  if (way == KeyWay::portal) return {way, nullptr, std::make_shared<PortalGlobalShortcuts>()};
  return {way, std::make_shared<X11KeyboardHook>(), nullptr};
}

std::shared_ptr<TrayHost> system_tray_host() { return std::make_shared<StatusNotifierTray>(); }

Result<std::shared_ptr<KeyInputSender>> system_key_input() {
  auto opened = shared(X11KeyInputSender::open());
  if (!opened) return fail(opened.error());
  return std::shared_ptr<KeyInputSender>(std::move(*opened));
}

Result<DesktopInput> open_desktop_input() {
  auto windows = shared(X11ForegroundWindow::open());
  auto round_trip = shared(X11WindowRoundTrip::open());
  auto clipboard = shared(X11Clipboard::open_desktop());
  auto keys = system_key_input();
  auto held_keys = shared(X11ModifierState::open());
  auto screens = shared(X11PointerMonitors::open());
  for (const AppError* failed : {windows ? nullptr : &windows.error(), round_trip ? nullptr : &round_trip.error(),
                                 clipboard ? nullptr : &clipboard.error(), keys ? nullptr : &keys.error(),
                                 held_keys ? nullptr : &held_keys.error(), screens ? nullptr : &screens.error()}) {
    if (failed != nullptr) return fail(*failed);
  }
  return DesktopInput{*windows, *windows, *round_trip, *clipboard, *keys, *held_keys, *screens};
}

}  // namespace zarvo::platform
