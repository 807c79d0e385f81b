#pragma once
// The desktop framework on GTK 3 and WebKitGTK 4.1. The GTK main loop runs on
// the thread that calls `run`; every other thread reaches the windows by
// posting to it.

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <atomic>
#include <chrono>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include "platform/asset_server.hpp"
#include "platform/command_channel.hpp"
#include "platform/desktop.hpp"
#include "platform/desktop_setup.hpp"
#include "platform/glib_owner.hpp"
#include "platform/gtk/webkit_bridge.hpp"
#include "platform/page_readiness.hpp"
#include "platform/rgba_image.hpp"
#include "platform/session_kind.hpp"
#include "platform/window_config.hpp"

namespace zarvo::platform {

class GtkDesktop final : public Desktop {
 public:
  // Opens the display; fails when there is no graphical session.
  // `windows`: where GTK puts them, as the session's other parts know it.
  static Result<std::unique_ptr<GtkDesktop>> open(DesktopSetup setup, WindowSystem windows);
  ~GtkDesktop() override;

  // Creates the windows (loading their pages, but those that wait until
  // needed only once `setup` has run and they are on the screen, or when
  // they are first shown or sent an event of their own), calls `setup` and
  // runs the main loop until `quit` or until the last window is gone. On the
  // thread that called `open`.
  int run(const std::function<void()>& setup);

  // The web view of a window, for test tools; main thread only.
  WebKitWebView* web_view(std::string_view label);
  GtkWindow* gtk_window(std::string_view label);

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

  struct WindowSignal;
  // For the window signals; main thread only.
  void deliver(WindowEvent& event);
  void forget(const std::string& label);
  bool note_position(const std::string& label, PhysicalPosition position);
  // Main thread: the window `label` got the keyboard focus; a pointer
  // button over it was let go.
  void give_back_focus(const std::string& label);
  void button_released(const std::string& label);
  // For the deadline of a page that does not say it listens.
  void stop_waiting_for(const std::string& label);

 private:
  struct Window {
    WindowConfig config;
    GtkWindow* window = nullptr;
    WebKitWebView* view = nullptr;
    PhysicalPosition last_position{};
    // A layer surface of the Wayland compositor (the overlay windows there):
    // placed by margins from the output's corner, clickable only over its
    // click region while it lets clicks through.
    bool layered = false;
    LogicalPosition layer_position{};
    std::optional<LogicalRect> click_region{};
    bool ignores_cursor = false;
    // Got the keyboard it refuses from a click still held.
    bool focus_back_on_release = false;
    // Events and showing wait for the page (see page_readiness.hpp).
    PageReadiness page;
    std::chrono::steady_clock::time_point document_started_at{};
    guint listen_deadline = 0;  // GLib source; 0 while none runs
  };

  GtkDesktop(DesktopSetup setup, WindowSystem windows);
  void create_window(const WindowConfig& config);
  // How a window's page loads, sends its events and shows the window.
  static PageReadiness::Actions page_actions(GtkWindow* window, WebKitWebView* view, const WindowConfig& config);
  void document_started(const std::string& label);
  void page_listens(const std::string& label);
  void web_process_ended(const std::string& label, const std::string& cause);
  static void end_listen_deadline(Window& window);
  void connect_window_events(Window& window);
  bool framework_command(CommandCall& call);

  // Runs `work` on the main thread and waits for it; inline when already
  // there. Fails when the main loop has ended.
  Result<void> on_main(const std::function<Result<void>()>& work);
  template <class T>
  Result<T> query(std::string_view label, std::function<Result<T>(Window&)> read);
  Result<void> with_window(std::string_view label, const std::function<void(Window&)>& change);
  // Clickable everywhere, nowhere, or over its click region alone.
  void apply_input_shape(Window& w) const;
  void remap_for_focus(const std::string& label);

  DesktopSetup setup_;
  WindowSystem windows_system_;
  AssetServer assets_;
  GObjectPtr<WebKitWebContext> context_;
  WebKitWebView* first_view_ = nullptr;  // the others' related view; owned by its window
  BridgeHandlers bridge_;
  CommandChannel channel_;
  WindowEventHandler window_events_;
  std::map<std::string, Window, std::less<>> windows_;  // main thread only
  std::thread::id main_thread_;
  std::atomic<bool> running_ = true;
  int exit_code_ = 0;
};

}  // namespace zarvo::platform
