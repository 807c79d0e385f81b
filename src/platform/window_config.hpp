#pragma once
// One window of the built-in configuration, as the framework creates it at
// start. Sizes are logical pixels.

#include <optional>
#include <string>
#include <vector>

#include "platform/geometry.hpp"

namespace zarvo::platform {

// An event for every window that a page not yet loaded still hears once it
// listens: the latest of its name, or each (see page_readiness.hpp).
struct KeptEvent {
  enum class Keep { latest, each };
  std::string name;
  Keep keep;
};

struct WindowConfig {
  std::string label;
  std::string entry_page;  // path in the embedded files, e.g. "index.html"
  std::string title;
  LogicalSize size;
  std::optional<LogicalSize> min_size;
  bool centered = false;
  bool resizable = true;
  bool decorations = true;
  bool transparent = false;
  bool always_on_top = false;
  bool skip_taskbar = false;
  bool visible = true;
  // The page loads when the window is first needed, not when it is created:
  // when it is on the screen once the start is done, or when it is first
  // shown or sent an event of its own. A window the start keeps hidden costs
  // no page until it opens.
  bool page_waits_until_needed = false;
  // What the page cannot ask for again once it loads, kept until then.
  std::vector<KeptEvent> kept_events;
  bool focus_on_create = true;  // takes the focus when it is first shown
  bool focusable = true;        // can take the keyboard focus at all
  bool accept_first_click = false;
  bool shadow = true;
  // Dark asks the desktop to draw the window's frame and controls dark;
  // otherwise the window follows the system's choice.
  bool dark_theme = false;
  std::optional<std::string> background_colour;  // "#rrggbb", opaque
};

}  // namespace zarvo::platform
