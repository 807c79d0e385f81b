#pragma once
// The desktop framework as the application sees it: the windows of the
// built-in configuration addressed by label, the command channel from the
// pages, events to every page, the main thread's work queue and the exit.
//
// Every operation may be called from any thread; the framework carries it
// out on its main thread and waits for the outcome. An operation on a label
// that has no window fails.

#include <filesystem>
#include <functional>
#include <optional>
#include <string_view>

#include "base/event_sink.hpp"
#include "base/result.hpp"
#include "platform/command_call.hpp"
#include "platform/geometry.hpp"
#include "platform/window_event.hpp"

namespace zarvo::platform {

class Desktop : public EventSink {
 public:
  virtual bool has_window(std::string_view label) = 0;

  // Shows without taking the focus when the window is configured without it.
  virtual Result<void> show(std::string_view label) = 0;
  virtual Result<void> hide(std::string_view label) = 0;
  virtual Result<void> unminimize(std::string_view label) = 0;
  virtual Result<void> focus(std::string_view label) = 0;
  // Puts the window above all others without activating it.
  virtual Result<void> raise(std::string_view label) = 0;

  virtual Result<void> set_size(std::string_view label, LogicalSize size) = 0;
  virtual Result<void> set_position(std::string_view label, LogicalPosition position) = 0;
  virtual Result<PhysicalPosition> outer_position(std::string_view label) = 0;
  virtual Result<double> scale_factor(std::string_view label) = 0;
  // The monitor the window is on (nearest when off-screen); none when the
  // framework cannot tell.
  virtual Result<std::optional<MonitorInfo>> current_monitor(std::string_view label) = 0;
  virtual Result<PointerPosition> pointer_position() = 0;

  // On: every click passes through to the windows below.
  virtual Result<void> set_ignore_cursor_events(std::string_view label, bool ignore) = 0;
  // The part (window-relative, logical pixels) that still takes clicks while
  // the window lets clicks through, on a desktop where a program cannot
  // follow the pointer (Wayland); where it can, clicks are let through or
  // not as the pointer moves, and this changes nothing. None: no part.
  virtual Result<void> set_click_region(std::string_view label, std::optional<LogicalRect> region) = 0;
  virtual Result<void> set_focusable(std::string_view label, bool focusable) = 0;

  // The folder the program's own files lie in (next to the executable).
  virtual Result<std::filesystem::path> resource_dir() = 0;

  // Handlers are set once, before the main loop runs.
  virtual void set_window_event_handler(WindowEventHandler handler) = 0;
  virtual void set_command_handler(CommandHandler handler) = 0;

  // Like `emit`, to the page of that window alone.
  virtual Result<void> emit_to(std::string_view label, std::string_view event, std::string payload_json) = 0;

  // Queues `work` for the main thread; never blocks and never runs it inline.
  virtual void post(std::function<void()> work) = 0;
  // Ends the main loop; its run returns `exit_code`.
  virtual void quit(int exit_code) = 0;
};

}  // namespace zarvo::platform
