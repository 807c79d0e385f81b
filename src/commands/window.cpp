/*
 * Turns the page's request to hide the main window into two desktop calls, a lookup by label and
 * the hide itself, each with its own German error text.
 */
#include "commands/window.hpp"

#include "tray/main_window.hpp"

namespace zarvo::commands {

Result<void> hide_main_window(platform::Desktop& desktop) {
  if (!desktop.has_window(tray::kMainWindowLabel)) return fail(AppError::internal("Hauptfenster nicht gefunden"));
  if (auto hidden = desktop.hide(tray::kMainWindowLabel); !hidden) {
    return fail(AppError::internal("Fenster nicht verborgen: " + hidden.error().detail()));
  }
  return {};
}

}  // namespace zarvo::commands
