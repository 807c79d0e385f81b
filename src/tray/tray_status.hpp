#pragma once
// The task that keeps the tray tooltip on the current session state for the
// whole run.

#include <asio/awaitable.hpp>

#include <string_view>

#include "base/result.hpp"
#include "core/state.hpp"

namespace zarvo::tray {

// The framework's side of the tray icon, as far as the status task needs it.
class TooltipHost {
 public:
  virtual ~TooltipHost() = default;
  virtual bool has_icon(std::string_view id) = 0;
  virtual Result<void> set_tooltip(std::string_view id, std::string_view tooltip) = 0;
};

// Only changes after the receiver's subscription count; ends when the
// state channel closes. A missing icon skips the change.
asio::awaitable<void> tray_status_task(core::StateWatch::Receiver states, TooltipHost& host);

}  // namespace zarvo::tray
