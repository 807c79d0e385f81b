#include "tray/tray_status.hpp"

#include "base/log.hpp"
#include "tray/tray_texts.hpp"

namespace zarvo::tray {

asio::awaitable<void> tray_status_task(core::StateWatch::Receiver states, TooltipHost& host) {
  while (co_await states.changed()) {
    const core::SessionState state = states.value();
    if (!host.has_icon(kTrayIconId)) continue;
    if (auto set = host.set_tooltip(kTrayIconId, tray_tooltip(state)); !set) {
      log::debug(kTrayLogTarget, "Hinweistext nicht gesetzt", {{"error", set.error()}});
    }
  }
}

}  // namespace zarvo::tray
