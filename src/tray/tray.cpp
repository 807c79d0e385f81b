/*
 * Builds the tray icon from the menu table and two handlers, hands it to the host, and starts the
 * tooltip task only after the host has accepted it. Both handlers share ownership of the controls,
 * so these live at least as long as the handlers.
 */
#include "tray/tray.hpp"

#include "base/log.hpp"
#include "tray/tray_status.hpp"
#include "tray/tray_texts.hpp"

namespace zarvo::tray {
namespace {

std::vector<platform::TrayMenuEntry> tray_menu() {
  std::vector<platform::TrayMenuEntry> menu;
  for (const MenuItem& item : kTrayMenu) menu.push_back({std::string(item.id), std::string(item.label)});
  return menu;
}

}  // namespace

Result<void> create_tray(const TrayWiring& wiring, const core::AppState& state,
                         std::shared_ptr<TrayControls> controls) {
  if (wiring.icon.empty()) return fail(AppError::internal("Kein Fenstersymbol vorhanden"));
  // The status task reports only changes after its subscription, so the text shown until the first
  // change is set here.
  platform::TraySpec spec{
      .id = std::string(kTrayIconId),
      .icon = wiring.icon,
      .tooltip = tray_tooltip(core::SessionState::idle),
      .menu = tray_menu(),
      .on_menu = [controls](const std::string& entry_id) { on_tray_menu_event(*controls, entry_id); },
      .on_click = [controls](const platform::TrayClick& click) { on_tray_icon_click(*controls, click); },
  };
  // Returning here keeps the status task from being started for an icon that was not created.
  if (auto created = wiring.host->create(std::move(spec)); !created) return created;
  wiring.runtime.spawn(tray_status_task(state.state_tx.subscribe(), wiring.desktop, wiring.host));
  log::debug(kTrayLogTarget, "Tray-Symbol angelegt");
  return {};
}

}  // namespace zarvo::tray
