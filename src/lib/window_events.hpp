#pragma once
// What a click on a window's close button does. No close ever leaves the
// program running without a way back: closing the main window hides it to
// the tray when the settings ask for that and the tray icon stands, and ends
// the program otherwise, exactly as the tray's "Beenden"; the voice bar and
// the edit window are only ever hidden, because the program shows them
// again itself.

#include <functional>
#include <memory>

#include "core/app_state.hpp"
#include "platform/desktop.hpp"

namespace zarvo::lib {

inline constexpr std::string_view kMainWindow = "main";

// Whether the tray icon is there to bring a hidden window back: the set-up
// hands over, once the icon is made, how to ask whether the desktop really
// draws it (a session bus without a StatusNotifier host draws nothing).
// Asked on the main thread.
class TrayPresence {
 public:
  void mark_created(std::function<bool()> drawn) { drawn_ = std::move(drawn); }
  bool ready() const { return drawn_ && drawn_(); }

 private:
  std::function<bool()> drawn_;
};

struct WindowEventRules {
  std::shared_ptr<core::AppState> state;
  platform::Desktop& desktop;
  // Ends the program as the tray's "Beenden" does.
  std::function<void()> quit;
  std::shared_ptr<const TrayPresence> tray;
};

// Called on the main thread for every event of every window.
void on_window_event(const WindowEventRules& rules, platform::WindowEvent& event);

}  // namespace zarvo::lib
