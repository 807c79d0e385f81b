#include "overlay/bearbeiten_window.hpp"

#include "base/log.hpp"

namespace zarvo::overlay {
namespace {

constexpr std::string_view kLog = "zarvo_voice_lib::overlay::bearbeiten";

}  // namespace

void hide_bearbeiten_window(platform::Desktop& desktop) {
  if (!desktop.has_window(kBearbeitenLabel)) return;
  if (auto hidden = desktop.hide(kBearbeitenLabel); !hidden) {
    log::warn(kLog, "Bearbeiten-Fenster konnte nicht verborgen werden", {{"error", hidden.error().message()}});
  }
}

}  // namespace zarvo::overlay
