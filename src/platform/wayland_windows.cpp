#include "platform/wayland_windows.hpp"

namespace zarvo::platform {
namespace {

// The one window the stand-in knows of.
constexpr WindowId kUnknownWindow = 1;

}  // namespace

std::optional<ForegroundFacts> UnknownWindows::foreground() {
  ForegroundFacts facts;
  facts.window = kUnknownWindow;
  facts.owner_elevated = false;
  return facts;
}

Result<void> UnknownWindows::activate(WindowId) {
  return fail(AppError::internal("Der Wayland-Compositor lässt kein Fenster nach vorn holen"));
}

// Nothing to ask: whether the target took a paste shows in its fetching the
// clipboard.
bool UnknownWindows::answers(WindowId, std::chrono::milliseconds) { return true; }

}  // namespace zarvo::platform
