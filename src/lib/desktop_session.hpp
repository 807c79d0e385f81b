#pragma once
// The session's desktop over the platform: the window in front, bringing it
// back, the insertion and the edit window.
//
// Why the insertion passes through lib/ on its way from session/ to input/:
// the session sees the desktop only as its `SessionDesktop` seam, and one
// object behind that seam must hold the insertion (input/) and the edit
// window (overlay/) together, since the edit window inserts through the same
// `InsertionDesktop`. overlay/ stands above session/ and input/ below it, so
// the only layer that may include both and the session's seam is lib/, the
// wiring; the insertion's own steps stay in input/insert_text.cpp.

#include <asio.hpp>

#include <memory>

#include "core/notify.hpp"
#include "input/insertion_desktop.hpp"
#include "platform/desktop.hpp"
#include "platform/desktop_abilities.hpp"
#include "platform/pointer_monitors.hpp"
#include "platform/window_activation.hpp"
#include "session/session_desktop.hpp"

namespace zarvo::lib {

// The platform pieces the session's desktop works with; all shared, so that
// an insertion still running on the blocking pool keeps them alive.
struct DesktopParts {
  std::shared_ptr<platform::Desktop> desktop;
  std::shared_ptr<platform::ForegroundWindow> windows;
  std::shared_ptr<platform::WindowActivation> activation;
  std::shared_ptr<platform::WindowRoundTrip> round_trip;
  std::shared_ptr<platform::Clipboard> clipboard;
  std::shared_ptr<platform::KeyInputSender> keys;
  std::shared_ptr<platform::ModifierState> held_keys;
  std::shared_ptr<platform::PointerMonitors> screens;
  // Without the clipboard every text is typed, whatever the settings say;
  // the edit key works only where the desktop offers all it needs.
  platform::DesktopAbilities abilities{};
};

class DesktopSession final : public session::SessionDesktop {
 public:
  // `executor` runs the edit-window tasks; `report` (with its state and its
  // event sink) takes the failures of a selection fetch, and its sink the
  // insertion's events; `waits` are the insertion's clock and sleep.
  DesktopSession(asio::any_io_executor executor, DesktopParts parts, core::ErrorReport report,
                 input::Waits waits = input::real_waits());

  std::optional<core::TargetWindow> capture_target() override;
  asio::awaitable<Result<void>> bring_to_front(core::TargetWindow target) override;
  asio::awaitable<std::optional<std::string>> insert_text(core::Settings settings, std::string text,
                                                          std::optional<core::TargetWindow> target) override;
  void spawn_bearbeiten_window(core::TargetWindow target) override;
  void hide_bearbeiten_window() override;

 private:
  asio::any_io_executor executor_;
  DesktopParts parts_;
  core::ErrorReport report_;
  std::shared_ptr<input::InsertionDesktop> insertion_;
};

}  // namespace zarvo::lib
