#pragma once
// The edit window as the session and the commands steer it: opened next to
// the pointer for the selection of another program, hidden again when the
// request is run or dropped.

#include <asio.hpp>

#include <memory>

#include "core/app_state.hpp"
#include "core/notify.hpp"
#include "input/target.hpp"
#include "input/waits.hpp"
#include "platform/desktop.hpp"
#include "platform/insertion_parts.hpp"

namespace zarvo::overlay {

inline constexpr std::string_view kBearbeitenLabel = "bearbeiten";

// What opening the edit window talks to.
struct BearbeitenWindowParts {
  std::shared_ptr<platform::Desktop> desktop;
  // Where the selection is copied from, on the blocking pool, and the
  // screens the window is placed on.
  platform::InsertionParts insertion;
  input::Waits waits;
  // Reports a refused or failed fetch.
  core::ErrorReport report;
};

// Fetches the target's selection, stores it as the pending request and shows
// the window next to the pointer; every outcome is logged or reported here.
asio::awaitable<void> open_bearbeiten_window(BearbeitenWindowParts parts, std::shared_ptr<core::AppState> state,
                                             core::TargetWindow target);
// Starts open_bearbeiten_window detached and returns at once.
void spawn_bearbeiten_window(const asio::any_io_executor& executor, BearbeitenWindowParts parts,
                             std::shared_ptr<core::AppState> state, core::TargetWindow target);

// Never fails towards its caller: a missing window is nothing to hide, and a
// refused hide is logged.
void hide_bearbeiten_window(platform::Desktop& desktop);

}  // namespace zarvo::overlay
