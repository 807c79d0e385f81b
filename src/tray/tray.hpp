#pragma once
// The tray icon: its menu, the tooltip that names the session state, and
// the task that keeps the tooltip current.

#include <memory>

#include "base/result.hpp"
#include "base/runtime/runtime.hpp"
#include "core/app_state.hpp"
#include "platform/desktop.hpp"
#include "platform/rgba_image.hpp"
#include "platform/tray.hpp"
#include "tray/tray_actions.hpp"

namespace zarvo::tray {

struct TrayWiring {
  runtime::Runtime& runtime;  // runs the status task
  std::shared_ptr<platform::Desktop> desktop;
  std::shared_ptr<platform::TrayHost> host;
  platform::RgbaImage icon;  // the application's default window icon
};

// Once, from the setup closure on the main thread, before the hotkeys
// start. The handlers hold `controls`. Fails with the framework's error (the
// program then runs without icon and status task); an empty icon fails with
// "Kein Fenstersymbol vorhanden".
Result<void> create_tray(const TrayWiring& wiring, const core::AppState& state, std::shared_ptr<TrayControls> controls);

}  // namespace zarvo::tray
