#pragma once
// The task that keeps the tray tooltip on the current session state for the
// whole run.

#include <asio/awaitable.hpp>

#include <memory>

#include "core/state.hpp"
#include "platform/desktop.hpp"
#include "platform/tray.hpp"

namespace zarvo::tray {

// Only changes after the receiver's subscription count; ends when the
// state channel closes. The tray lives on the main thread, so each new
// tooltip is handed to it there; a missing icon skips the change.
asio::awaitable<void> tray_status_task(core::StateWatch::Receiver states, std::shared_ptr<platform::Desktop> desktop,
                                       std::shared_ptr<platform::TrayHost> host);

}  // namespace zarvo::tray
