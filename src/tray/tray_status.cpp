/*
 * Turns session state changes into tooltip updates that run as closures posted to the desktop.
 */
#include "tray/tray_status.hpp"

#include "base/log.hpp"
#include "tray/tray_texts.hpp"

namespace zarvo::tray {
namespace {

void show_tooltip(platform::TrayHost& host, core::SessionState state) {
  if (!host.has_icon(kTrayIconId)) return;
  // A failure is only logged; the next state change sets the tooltip afresh.
  if (auto set = host.set_tooltip(kTrayIconId, tray_tooltip(state)); !set) {
    log::debug(kTrayLogTarget, "Hinweistext nicht gesetzt", {{"error", set.error()}});
  }
}

}  // namespace

asio::awaitable<void> tray_status_task(core::StateWatch::Receiver states, std::shared_ptr<platform::Desktop> desktop,
                                       std::shared_ptr<platform::TrayHost> host) {
  while (co_await states.changed()) {
    // The closure holds its own copy of the state and a share of the host, so it stays valid after
    // the task has moved on or ended.
    desktop->post([host, state = states.value()] { show_tooltip(*host, state); });
  }
}

}  // namespace zarvo::tray
