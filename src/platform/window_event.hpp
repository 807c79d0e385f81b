#pragma once
// What happens to a window, delivered on the main thread.

#include <functional>
#include <string>

#include "platform/geometry.hpp"

namespace zarvo::platform {

enum class WindowEventKind { close_requested, focused, unfocused, moved, destroyed };

class WindowEvent {
 public:
  WindowEvent(std::string label, WindowEventKind kind, PhysicalPosition position = {})
      : label_(std::move(label)), kind_(kind), position_(position) {}

  const std::string& label() const { return label_; }
  WindowEventKind kind() const { return kind_; }
  // The new outer position of a `moved` event.
  PhysicalPosition position() const { return position_; }

  // Keeps the window open after a close request; no effect on other events.
  void prevent_close() { close_prevented_ = kind_ == WindowEventKind::close_requested; }
  bool close_prevented() const { return close_prevented_; }

 private:
  std::string label_;
  WindowEventKind kind_;
  PhysicalPosition position_;
  bool close_prevented_ = false;
};

using WindowEventHandler = std::function<void(WindowEvent& event)>;

}  // namespace zarvo::platform
