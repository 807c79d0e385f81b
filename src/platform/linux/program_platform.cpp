#include "platform/linux/program_platform.hpp"

#include <gdk/gdk.h>
#include <glib.h>

#include <atomic>
#include <mutex>

#include "base/log.hpp"
#include "base/log_targets.hpp"
#include "platform/data_folders.hpp"
#include "platform/freedesktop/atspi_windows.hpp"
#include "platform/freedesktop/gio_opener.hpp"
#include "platform/freedesktop/gnome_shortcut_commands.hpp"
#include "platform/freedesktop/kde_global_shortcuts.hpp"
#include "platform/freedesktop/libnotify_notifier.hpp"
#include "platform/freedesktop/libsecret_credential_store.hpp"
#include "platform/freedesktop/status_notifier_tray.hpp"
#include "platform/freedesktop/xdg_autostart.hpp"
#include "platform/gtk/gtk_desktop.hpp"
#include "platform/linux/display_session.hpp"
#include "platform/pending_key_input.hpp"
#include "platform/portal/portal_client.hpp"
#include "platform/portal/portal_global_shortcuts.hpp"
#include "platform/portal/portal_key_input.hpp"
#include "platform/wayland/data_control_clipboard.hpp"
#include "platform/wayland/foreign_toplevels.hpp"
#include "platform/wayland/virtual_keyboard_key_input.hpp"
#include "platform/wayland/wayland_connection.hpp"
#include "platform/wayland/wayland_unseen_input.hpp"
#include "platform/x11/layout_checked_key_input.hpp"
#include "platform/x11/x11_clipboard.hpp"
#include "platform/x11/x11_display.hpp"
#include "platform/x11/x11_foreground_window.hpp"
#include "platform/x11/x11_key_input.hpp"
#include "platform/x11/x11_keyboard_hook.hpp"
#include "platform/x11/x11_modifier_state.hpp"
#include "platform/x11/x11_pointer_monitors.hpp"
#include "platform/x11/x11_window_round_trip.hpp"
#include "platform/x11/xwayland_windows.hpp"
#include "platform/xwayland_routed_keys.hpp"

namespace zarvo::platform {
namespace {

template <class Part>
Result<std::shared_ptr<Part>> shared(Result<std::unique_ptr<Part>> opened) {
  TRY(opened);
  return std::shared_ptr<Part>(std::move(*opened));
}

// Where the compositor lets no program own the clipboard: every session
// fails to open, so nothing is read, put or restored.
class UnavailableClipboard final : public SystemClipboard {
 public:
  bool open() override { return false; }
  void close() override {}
  std::optional<std::string> text() override { return std::nullopt; }
  std::optional<std::vector<std::string>> formats() override { return std::nullopt; }
  std::optional<Bytes> read(const std::string&, std::size_t) override { return std::nullopt; }
  bool empty() override { return false; }
  bool put_text(const std::string&) override { return false; }
  bool put(const std::string&, const Bytes&) override { return false; }
  void keep_out_of_history() override {}
  std::uint64_t change_count() override { return 0; }
  Requests requests() override { return {}; }
};

// Keys typed through the RemoteDesktop portal meet the modifiers the user
// still holds (KDE Plasma reports the edit key on its press, with Ctrl and
// Alt down): the target would take Ctrl+Alt+C for the copy key. The portal
// says of no key whether it is held, so every modifier counts as held and
// is let go before the program's keys.
class PortalHeldKeys final : public ModifierState {
 public:
  bool is_down(std::uint16_t) override { return true; }
};

// The RemoteDesktop portal's keyboard, for compositors without virtual
// keyboards (GNOME, KDE Plasma). One session serves every part for the
// program's life: each would otherwise ask the user anew. Where the desktop
// asks (GNOME, at every start), nothing of the start waits for the answer;
// only the first keys do.
std::atomic<bool> portal_keyboard_asked{false};

// GNOME drops what its layout lacks; its XWayland tells the layout.
std::shared_ptr<KeyInputSender> layout_checked(std::shared_ptr<KeyInputSender> keys) {
  auto display = X11Display::open();
  if (!display) return keys;
  return std::make_shared<LayoutCheckedKeyInput>(std::move(*display), std::move(keys));
}

std::shared_ptr<KeyInputSender> portal_keyboard() {
  static std::once_flag once;
  static std::shared_ptr<KeyInputSender> keys;
  std::call_once(once, [] {
    const auto data_folder = app_data_dir();
    if (!data_folder || portal_interface_version(kRemoteDesktopInterface) < 1) return;
    log::info(kDesktopLogTarget,
              "Zarvo Dedev bittet den Desktop um seine Tastatur (Fernsteuerungs-Portal): erlaubt der Nutzer im Dialog "
              "des Desktops die Fernsteuerung, kann Zarvo Dedev Text eintippen und einfügen, sonst nicht");
    portal_keyboard_asked = true;
    std::shared_ptr<KeyInputSender> granted =
        std::make_shared<PendingKeyInput>([folder = *data_folder]() -> Result<std::unique_ptr<KeyInputSender>> {
          auto opened = open_portal_key_input(folder);
          if (!opened)
            log::warn(kDesktopLogTarget, "Die Tastatur des Fernsteuerungs-Portals ist nicht verfügbar",
                      {{"error", opened.error()}});
          return opened;
        });
    keys = display_session().windows_on_xwayland() ? layout_checked(std::move(granted)) : granted;
  });
  return keys;
}

Result<std::shared_ptr<KeyInputSender>> x11_key_input() {
  auto opened = shared(X11KeyInputSender::open());
  TRY(opened);
  return std::shared_ptr<KeyInputSender>(std::move(*opened));
}

Result<InsertionParts> open_x11_input() {
  auto windows = shared(X11ForegroundWindow::open());
  auto round_trip = shared(X11WindowRoundTrip::open());
  auto clipboard = shared(X11Clipboard::open_desktop());
  auto keys = x11_key_input();
  auto held_keys = shared(X11ModifierState::open());
  auto screens = shared(X11PointerMonitors::open());
  for (const AppError* failed : {windows ? nullptr : &windows.error(), round_trip ? nullptr : &round_trip.error(),
                                 clipboard ? nullptr : &clipboard.error(), keys ? nullptr : &keys.error(),
                                 held_keys ? nullptr : &held_keys.error(), screens ? nullptr : &screens.error()}) {
    if (failed != nullptr) return fail(*failed);
  }
  return InsertionParts{*windows, *windows, *round_trip, *clipboard, *keys, *held_keys, *screens};
}

// Mutter hands the CLIPBOARD of XWayland programs to the focused Wayland
// window and back; none where the program's windows are Wayland's.
std::shared_ptr<SystemClipboard> xwayland_clipboard() {
  if (!display_session().windows_on_xwayland()) return nullptr;
  auto opened = shared(X11Clipboard::open_desktop());
  return opened ? std::shared_ptr<SystemClipboard>(*opened) : nullptr;
}

// Where the compositor lists no windows, XWayland's window manager names the
// X program in front, the terminals among them; without an X display the
// compositor's side alone.
std::shared_ptr<WaylandWindows> naming_xwayland_windows(std::shared_ptr<WaylandWindows> compositor) {
  if (!display_session().x_display) return compositor;
  auto combined = shared(XWaylandWindows::open(compositor));
  if (!combined) {
    log::warn(kDesktopLogTarget, "XWayland nicht erreichbar, X-Programme im Vordergrund bleiben unbekannt",
              {{"error", combined.error()}});
    return compositor;
  }
  return *combined;
}

// Each part the compositor offers a protocol for is Wayland's; without the
// clipboard protocol the text is typed, without the toplevel list the
// target is unknown.
Result<InsertionParts> open_wayland_input(const std::shared_ptr<WaylandConnection>& connection) {
  auto keys = system_key_input();
  TRY(keys);
  InsertionParts input;
  input.keys = *keys;
  if (typing_through_portal())
    input.held_keys = std::make_shared<PortalHeldKeys>();
  else
    input.held_keys = std::make_shared<VirtualKeyboardHeldKeys>();
  input.screens = std::make_shared<UnseenPointer>();
  if (auto clipboard = shared(DataControlClipboard::open(connection))) {
    input.clipboard = *clipboard;
  } else if (auto bridged = xwayland_clipboard()) {
    log::info(kDesktopLogTarget, "Eingefügt wird über die Zwischenablage von XWayland, die der Compositor weitergibt");
    input.clipboard = bridged;
  } else {
    log::warn(kDesktopLogTarget,
              "Der Compositor gibt keinen Zugriff auf die Zwischenablage, eingefügt wird durch Tippen",
              {{"error", clipboard.error()}});
    input.clipboard = std::make_shared<UnavailableClipboard>();
    input.abilities.paste = false;
  }
  std::shared_ptr<WaylandWindows> windows;
  const char* own_app_id = g_get_prgname();
  bool listed_by_compositor = false;
  if (auto listed = shared(ForeignToplevels::open(connection, own_app_id != nullptr ? own_app_id : ""))) {
    windows = *listed;
    listed_by_compositor = true;
  } else if (auto told = shared(AtspiWindows::open())) {
    log::info(kDesktopLogTarget,
              "Der Compositor nennt das Fenster im Vordergrund nicht, es kommt vom Barrierefreiheits-Bus, wo das "
              "Programm dort spricht");
    windows = *told;
  } else {
    log::info(kDesktopLogTarget, "Der Compositor nennt das Fenster im Vordergrund nicht, das Ziel bleibt unbekannt",
              {{"error", listed.error()}});
    windows = std::make_shared<UnknownWindows>();
    input.abilities.window_list = false;
  }
  if (!listed_by_compositor) windows = naming_xwayland_windows(std::move(windows));
  input.windows = windows;
  input.activation = windows;
  input.round_trip = windows;
  log::info(kDesktopLogTarget, "Texteingabe über den Wayland-Compositor",
            {{"einfuegen", input.abilities.paste}, {"fensterliste", input.abilities.window_list}});
  return input;
}

}  // namespace

Result<ProgramDesktop> open_program_desktop(DesktopSetup setup) {
  const DisplaySession& session = display_session();
  if (session.windows_on_xwayland()) {
    log::info(kDesktopLogTarget,
              "Der Compositor kennt keine Overlay-Ebene, die Fenster von Zarvo Dedev laufen unter XWayland, damit die "
              "Diktatleiste dem Ziel den Fokus nicht nimmt");
  }
  // The windows go where the session's other parts are, even where GTK
  // would find a compositor the session does not name.
  if (session.windows == WindowSystem::x11 || session.windows_on_xwayland()) gdk_set_allowed_backends("x11");
  auto opened = GtkDesktop::open(std::move(setup), session.windows);
  TRY(opened);
  std::shared_ptr<GtkDesktop> desktop = std::move(*opened);
  return ProgramDesktop{desktop, [desktop](const std::function<void()>& set_up) { return desktop->run(set_up); }};
}

std::shared_ptr<CredentialStore> system_credential_store() { return std::make_shared<LibsecretCredentialStore>(); }

std::shared_ptr<Autostart> system_autostart() { return std::make_shared<XdgAutostart>(default_autostart_folder()); }

std::shared_ptr<Opener> system_opener() { return std::make_shared<GioOpener>(); }

std::shared_ptr<ShortcutCommands> system_shortcut_commands() { return std::make_shared<GnomeShortcutCommands>(); }

std::shared_ptr<Notifier> system_notifier() { return std::make_shared<LibnotifyNotifier>("Zarvo Dedev"); }

GlobalKeys system_keyboard_hook() {
  const DisplaySession& session = display_session();
  const KeyWay way = choose_key_way(session.wayland, {kde_offers_global_shortcuts, portal_offers_global_shortcuts});
  std::shared_ptr<GlobalShortcuts> shortcuts;
  if (way == KeyWay::kde_shortcuts) shortcuts = std::make_shared<KdeGlobalShortcuts>();
  if (way == KeyWay::portal) shortcuts = std::make_shared<PortalGlobalShortcuts>();
  return {std::make_shared<KeyWayState>(way), std::make_shared<X11KeyboardHook>(), std::move(shortcuts),
          session.x_display};
}

std::shared_ptr<TrayHost> system_tray_host() { return std::make_shared<StatusNotifierTray>(); }

namespace {

// The compositor's keys (its virtual keyboard or the portal's), and beside
// XWayland the X server's for the X programs; without an X display the
// compositor's alone.
std::shared_ptr<KeyInputSender> beside_xwayland(std::shared_ptr<KeyInputSender> compositor) {
  if (!display_session().x_display) return compositor;
  auto x_windows = shared(X11ForegroundWindow::open());
  auto x_server = x11_key_input();
  if (!x_windows || !x_server) {
    log::warn(kDesktopLogTarget, "XWayland nicht erreichbar, auch X-Programme bekommen die Tasten vom Compositor",
              {{"error", x_windows ? x_server.error() : x_windows.error()}});
    return compositor;
  }
  return std::make_shared<XWaylandRoutedKeys>(std::move(compositor), std::move(*x_server), std::move(*x_windows));
}

}  // namespace

bool typing_through_portal() { return portal_keyboard_asked.load(); }

Result<std::shared_ptr<KeyInputSender>> system_key_input() {
  if (const auto& connection = display_session().compositor) {
    if (auto keys = shared(VirtualKeyboardKeyInput::open(connection))) return beside_xwayland(std::move(*keys));
    if (auto keys = portal_keyboard()) return beside_xwayland(std::move(keys));
    log::warn(kDesktopLogTarget, "Weder virtuelle Tastatur noch Fernsteuerungs-Portal, Tasten gehen über X11");
  }
  return x11_key_input();
}

Result<InsertionParts> open_insertion_parts() {
  if (const auto& connection = display_session().compositor) return open_wayland_input(connection);
  return open_x11_input();
}

}  // namespace zarvo::platform
