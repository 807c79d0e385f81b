/*
 * Keeps one tray icon on two routes at once: an item on the session bus with its exported menu,
 * and a classic tray icon that fills in while no host shows that item. Creating an icon builds
 * both from one spec, and the item's callback then switches the classic icon off or on. Tooltip
 * changes go to both, and either one being visible counts as shown.
 */
#include "platform/freedesktop/status_notifier_tray.hpp"

#include "platform/freedesktop/classic_tray_icon.hpp"
#include "platform/freedesktop/dbus_tray_menu.hpp"
#include "platform/freedesktop/status_notifier_item.hpp"
#include "platform/glib_owner.hpp"

namespace zarvo::platform {
namespace {

constexpr const char* kMenuPath = "/StatusNotifierItem/Menu";

GObjectPtr<GDBusConnection> session_bus(std::string& failure) {
  GlibError error;
  GObjectPtr<GDBusConnection> connection(g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, error.out()));
  if (!connection) failure = error.message();
  return connection;
}

}  // namespace

// Member order matters: `classic` is built from `spec`, and destruction runs backwards, so the
// item, whose callbacks point into this struct, goes before the classic icon they use.
struct StatusNotifierTray::Icon {
  explicit Icon(TraySpec icon_spec) : spec(std::move(icon_spec)), classic(spec) {}

  TraySpec spec;
  ClassicTrayIcon classic;
  std::unique_ptr<DbusTrayMenu> menu;
  std::unique_ptr<StatusNotifierItem> item;
};

StatusNotifierTray::StatusNotifierTray() = default;
StatusNotifierTray::~StatusNotifierTray() = default;

Result<void> StatusNotifierTray::create(TraySpec spec) {
  if (spec.icon.empty()) return fail(AppError::internal("Kein Fenstersymbol vorhanden"));
  // With "a" present, creating "a" again replaces it, while creating "b" fails.
  if (!icons_.empty() && !icons_.contains(spec.id)) {
    return fail(AppError::internal("Es gibt schon ein Tray-Symbol: " + icons_.begin()->first));
  }
  // The old icon goes first, since its successor uses the same menu path; if a later step fails,
  // no icon is left.
  icons_.erase(spec.id);
  std::string bus_failure;
  const auto bus = session_bus(bus_failure);
  if (!bus && !classic_tray_present()) {
    return fail(AppError::internal("Kein Infobereich erreichbar, Sitzungsbus fehlt: " + bus_failure));
  }
  auto icon = std::make_unique<Icon>(std::move(spec));
  if (bus) {
    // The callbacks may keep this pointer: moving the unique_ptr into the map leaves the Icon at
    // its address.
    Icon* shown = icon.get();
    icon->menu = std::make_unique<DbusTrayMenu>(kMenuPath, shown->spec.menu, shown->spec.on_menu);
    auto item =
        StatusNotifierItem::serve(bus.get(), {.id = shown->spec.id,
                                              .icon = shown->spec.icon,
                                              .tooltip = shown->spec.tooltip,
                                              .menu_path = kMenuPath,
                                              .on_click = shown->spec.on_click,
                                              .on_context_menu = [shown] { shown->classic.open_menu(); },
                                              .on_shown = [shown](bool by_host) { shown->classic.show(!by_host); }});
    TRY(item);
    icon->item = std::move(*item);
  }
  // Until a watcher has taken the item, the classic tray shows the icon.
  icon->classic.show(true);
  // The key is taken out beforehand because `icon` is null after the move.
  auto id = icon->spec.id;
  icons_.emplace(std::move(id), std::move(icon));
  return {};
}

bool StatusNotifierTray::has_icon(std::string_view id) { return icons_.contains(id); }

bool StatusNotifierTray::is_shown(std::string_view id) {
  const auto found = icons_.find(id);
  if (found == icons_.end()) return false;
  const Icon& icon = *found->second;
  // `item` is null without a session bus. The classic icon counts only once embedded, not merely
  // when asked to show.
  return (icon.item && icon.item->shown()) || icon.classic.embedded();
}

Result<void> StatusNotifierTray::set_tooltip(std::string_view id, std::string_view tooltip) {
  const auto found = icons_.find(id);
  if (found == icons_.end()) return fail(AppError::internal("Tray-Symbol " + std::string(id) + " nicht gefunden"));
  Icon& icon = *found->second;
  icon.spec.tooltip = tooltip;
  icon.classic.set_tooltip(icon.spec.tooltip);
  if (icon.item) icon.item->set_tooltip(icon.spec.tooltip);
  return {};
}

}  // namespace zarvo::platform
