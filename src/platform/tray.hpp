#pragma once
// The tray icon with its menu and tooltip. Handlers run on the main thread.

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.hpp"
#include "platform/rgba_image.hpp"

namespace zarvo::platform {

struct TrayMenuEntry {
  std::string id;  // empty for a separator
  std::string label;

  static TrayMenuEntry separator() { return {}; }
  bool is_separator() const { return id.empty(); }
};

enum class MouseButton { left, middle, right };
enum class ButtonState { down, up };

struct TrayClick {
  MouseButton button = MouseButton::left;
  ButtonState state = ButtonState::up;
};

struct TraySpec {
  std::string id;
  RgbaImage icon;
  std::string tooltip;
  std::vector<TrayMenuEntry> menu;
  std::function<void(const std::string& entry_id)> on_menu;
  std::function<void(const TrayClick& click)> on_click;
};

class TrayHost {
 public:
  virtual ~TrayHost() = default;
  // The icon stays registered under its id for the rest of the run.
  virtual Result<void> create(TraySpec spec) = 0;
  virtual bool has_icon(std::string_view id) = 0;
  // Whether something on the desktop really draws the icon now, so that a
  // hidden window can be brought back through it.
  virtual bool is_shown(std::string_view id) = 0;
  virtual Result<void> set_tooltip(std::string_view id, std::string_view tooltip) = 0;
};

}  // namespace zarvo::platform
