#pragma once
// The desktop framework in memory, for tests: windows from the configuration
// with their state, a monitor and pointer the test sets, the command channel
// driven by `call`, recorded events, a work queue the test runs, and
// failures injected per operation.

#include <deque>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/command_channel.hpp"
#include "platform/desktop.hpp"
#include "platform/window_config.hpp"

namespace zarvo::platform {

struct FakeWindow {
  WindowConfig config;
  bool visible = false;
  bool focused = false;
  bool minimized = false;
  bool maximized = false;
  bool focusable = true;
  bool ignore_cursor_events = false;
  std::optional<LogicalRect> click_region;
  LogicalSize size;
  LogicalPosition position;
  int raise_count = 0;
};

struct FakeReply {
  ReplyKind kind = ReplyKind::ok;
  std::string json;
};

struct EmittedEvent {
  std::string name;
  std::string payload_json;
  // The one window it went to; none: every window.
  std::optional<std::string> window = std::nullopt;
};

class FakeDesktop final : public Desktop {
 public:
  FakeDesktop(std::vector<WindowConfig> windows, AllowedCommandTable allowed);

  bool has_window(std::string_view label) override;
  Result<void> show(std::string_view label) override;
  Result<void> hide(std::string_view label) override;
  Result<void> unminimize(std::string_view label) override;
  Result<void> focus(std::string_view label) override;
  Result<void> raise(std::string_view label) override;
  Result<void> set_size(std::string_view label, LogicalSize size) override;
  Result<void> set_position(std::string_view label, LogicalPosition position) override;
  Result<PhysicalPosition> outer_position(std::string_view label) override;
  Result<double> scale_factor(std::string_view label) override;
  Result<std::optional<MonitorInfo>> current_monitor(std::string_view label) override;
  Result<PointerPosition> pointer_position() override;
  Result<void> set_ignore_cursor_events(std::string_view label, bool ignore) override;
  Result<void> set_click_region(std::string_view label, std::optional<LogicalRect> region) override;
  Result<void> set_focusable(std::string_view label, bool focusable) override;
  Result<std::filesystem::path> resource_dir() override;
  void set_window_event_handler(WindowEventHandler handler) override;
  void set_command_handler(CommandHandler handler) override;
  void post(std::function<void()> work) override;
  void quit(int exit_code) override;
  Result<void> emit(std::string_view event, std::string payload_json) override;
  Result<void> emit_to(std::string_view label, std::string_view event, std::string payload_json) override;

  // --- test side ---
  // Sends a call as the page of `window` would; answers arrive in `replies`.
  void call(std::string_view window, std::string_view command, std::string args_json = "{}",
            PageOrigin origin = PageOrigin::local);
  std::vector<FakeReply> replies() const;
  // Delivers a close request; unless the handler prevents it the window is
  // destroyed (and a `destroyed` event follows). Returns whether it was kept.
  bool request_close(std::string_view label);
  void deliver(WindowEvent& event);
  // Runs queued work until the queue is empty; returns how many ran.
  int run_posted();

  std::optional<FakeWindow> window(std::string_view label) const;
  std::vector<EmittedEvent> events() const;
  std::vector<std::string> framework_calls() const;  // "plugin:window|minimize main"
  std::optional<int> exit_code() const;

  void set_monitor(std::optional<MonitorInfo> monitor);
  void set_pointer(PointerPosition pointer);
  void set_resource_dir(std::optional<std::filesystem::path> folder);
  void set_outer_position(std::string_view label, PhysicalPosition position);
  // Every later call of `operation` ("show", "set_size", "emit", ...) fails
  // with `text` until `clear_failures`.
  void inject_failure(std::string operation, std::string text);
  void clear_failures();

 private:
  Result<void> check(std::string_view operation) const;
  Result<FakeWindow*> find(std::string_view operation, std::string_view label);
  template <class Change>
  Result<void> change(std::string_view operation, std::string_view label, Change change_window);
  bool framework_command(CommandCall& call);

  mutable std::mutex mutex_;
  std::map<std::string, FakeWindow, std::less<>> windows_;
  std::map<std::string, PhysicalPosition, std::less<>> outer_positions_;
  std::optional<MonitorInfo> monitor_ = MonitorInfo{{0, 0, 1920, 1080}, {0, 0, 1920, 1040}, 1.0};
  PointerPosition pointer_;
  std::optional<std::filesystem::path> resource_dir_;
  std::map<std::string, std::string, std::less<>> failures_;
  std::vector<FakeReply> replies_;
  std::vector<EmittedEvent> events_;
  std::vector<std::string> framework_calls_;
  std::deque<std::function<void()>> posted_;
  std::optional<int> exit_code_;
  WindowEventHandler window_events_;
  CommandChannel channel_;
};

}  // namespace zarvo::platform
