/*
 * Runs the program's windows on the GTK main loop and links their pages to the command handler.
 * The constructor wires the page callbacks, run() creates the windows and enters the loop, and
 * forget() or quit() ends it. Page calls pass through the command channel, which holds the
 * permission gate and can answer window commands through framework_command(). Work from other
 * threads, such as events for pages, is posted to the main loop, so the window table needs no
 * lock. `running_` is atomic because emitters read it before posting.
 */
#include "platform/gtk/gtk_desktop.hpp"

#include <gdk/gdk.h>

#include <algorithm>
#include <nlohmann/json.hpp>

#include "base/thread_role.hpp"
#include "platform/gtk/main_loop.hpp"
#include "platform/gtk/webkit_page_memory.hpp"

namespace zarvo::platform {
namespace {

// GdkPixbuf does not copy the bytes it is given, so a heap copy travels with it and is deleted by
// the callback when the pixbuf goes. Rows are tightly packed at four bytes a pixel: a width of 32
// gives a stride of 128. An empty image gives null.
GObjectPtr<GdkPixbuf> pixbuf_from(const RgbaImage& image) {
  if (image.empty()) return nullptr;
  auto* copy = new std::vector<std::uint8_t>(image.rgba);
  return GObjectPtr<GdkPixbuf>(gdk_pixbuf_new_from_data(
      copy->data(), GDK_COLORSPACE_RGB, TRUE, 8, image.width, image.height, image.width * 4,
      [](guchar*, gpointer p) { delete static_cast<std::vector<std::uint8_t>*>(p); }, copy));
}

}  // namespace

Result<std::unique_ptr<GtkDesktop>> GtkDesktop::open(DesktopSetup setup, WindowSystem windows) {
  set_page_engine_switches();
  // gtk_init_check reports a missing display as false, where gtk_init would end the process.
  if (!gtk_init_check(nullptr, nullptr)) return fail(AppError::internal("Keine grafische Sitzung erreichbar"));
  if (!setup.window_class.empty()) gdk_set_program_class(setup.window_class.c_str());
  return std::unique_ptr<GtkDesktop>(new GtkDesktop(std::move(setup), windows));
}

// The initialisers rely on the declaration order of the members: `setup_` is filled first, then
// read by `assets_` and stripped of its permissions for the gate. The callbacks capture `this`, so
// the object must stay at its address.
GtkDesktop::GtkDesktop(DesktopSetup setup, WindowSystem windows)
    : setup_(std::move(setup)), windows_system_(windows), assets_(setup_.assets),
      channel_(CommandGate(std::move(setup_.permissions)),
               [this](CommandCall& call) { return framework_command(call); }),
      main_thread_(std::this_thread::get_id()) {
  context_.reset(new_page_context());
  register_app_scheme(context_.get(), assets_, setup_.content_security_policy);
  bridge_.opener = setup_.opener;
  // Calls arrive on the main thread; the gate runs before any command code.
  bridge_.on_call = [this](CommandCall call) { channel_.dispatch(std::move(call), PageOrigin::local); };
  bridge_.on_document_started = [this](const std::string& label) { document_started(label); };
  bridge_.on_page_listens = [this](const std::string& label) { page_listens(label); };
  bridge_.on_web_process_ended = [this](const std::string& label, const std::string& cause) {
    web_process_ended(label, cause);
  };
  // GTK takes its own reference to the default icon, so ours may end here.
  if (const auto icon = pixbuf_from(setup_.window_icon)) gtk_window_set_default_icon(icon.get());
}

GtkDesktop::~GtkDesktop() {
  // With `running_` cleared and the table emptied beforehand, a forget() set off by destroying a
  // window finds nothing: it sends no event, quits no loop and cannot disturb the iteration below.
  running_ = false;
  auto windows = std::move(windows_);
  windows_.clear();
  for (auto& [label, window] : windows) {
    end_listen_deadline(window);
    gtk_widget_destroy(GTK_WIDGET(window.window));
  }
}

int GtkDesktop::run(const std::function<void()>& setup) {
  const ThreadRoleScope role(ThreadRole::main);
  for (const auto& config : setup_.windows) create_window(config);
  if (setup) setup();
  // The set-up has had its say on which windows stay hidden.
  for (auto& [label, window] : windows_) {
    // Pages marked as waiting load here only if their window is visible by now; a hidden one stays
    // unloaded.
    if (window.config.page_waits_until_needed && gtk_widget_get_visible(GTK_WIDGET(window.window))) window.page.load();
  }
  // The loop is entered only while a window is left and nothing has cleared `running_`, since
  // otherwise nothing might be left to end it.
  if (running_ && !windows_.empty()) gtk_main();
  running_ = false;
  return exit_code_;
}

void GtkDesktop::deliver(WindowEvent& event) {
  if (window_events_) window_events_(event);
}

// A destroyed window leaves the table; the loop ends with the last one, as
// nothing could bring a window back.
void GtkDesktop::forget(const std::string& label) {
  const auto found = windows_.find(label);
  if (found == windows_.end()) return;
  end_listen_deadline(found->second);
  windows_.erase(found);
  // The entry is already erased when the handler hears of it, so a lookup by this label from the
  // handler finds no window.
  WindowEvent event(label, WindowEventKind::destroyed);
  deliver(event);
  // Clearing the flag before quitting keeps a quit() that runs later from calling gtk_main_quit a
  // second time.
  if (windows_.empty() && running_) {
    running_ = false;
    gtk_main_quit();
  }
}

// Returns true once the command has been answered here, and false, without a reply, when the
// command is not in the served list or its window is gone.
bool GtkDesktop::framework_command(CommandCall& call) {
  if (std::ranges::find(kServedFrameworkCommands, call.command) == kServedFrameworkCommands.end()) return false;
  const auto found = windows_.find(call.window);
  if (found == windows_.end()) return false;
  GtkWindow* window = found->second.window;
  const std::string_view command = call.command;
  if (command == "plugin:window|minimize") gtk_window_iconify(window);
  if (command == "plugin:window|hide") gtk_widget_hide(GTK_WIDGET(window));
  if (command == "plugin:window|toggle_maximize" || command == "plugin:window|internal_toggle_maximize") {
    gtk_window_is_maximized(window) ? gtk_window_unmaximize(window) : gtk_window_maximize(window);
  }
  if (command == "plugin:window|start_dragging") {
    // The page's request carries no GTK button event, so the drag starts from the pointer's
    // current root coordinates and names button 1, the left one, as held.
    GdkDisplay* display = gdk_display_get_default();
    GdkDevice* pointer = gdk_seat_get_pointer(gdk_display_get_default_seat(display));
    int x = 0;
    int y = 0;
    gdk_device_get_position(pointer, nullptr, &x, &y);
    gtk_window_begin_move_drag(window, 1, x, y, GDK_CURRENT_TIME);
  }
  // The reply goes out before a close is requested, while the window and its page still exist.
  // Each served command gets the same "null", whatever the window manager makes of the request.
  call.reply.ok("null");
  // Closing runs the close request like the title bar's button would.
  if (command == "plugin:window|close") gtk_window_close(window);
  return true;
}

// The folder that holds the running executable: /opt/app/bin/program gives /opt/app/bin.
Result<std::filesystem::path> GtkDesktop::resource_dir() {
  std::error_code error;
  const auto executable = std::filesystem::read_symlink("/proc/self/exe", error);
  if (error) return fail(AppError::internal("Programmordner nicht ermittelbar: " + error.message()));
  return executable.parent_path();
}

void GtkDesktop::set_window_event_handler(WindowEventHandler handler) { window_events_ = std::move(handler); }

void GtkDesktop::set_command_handler(CommandHandler handler) { channel_.set_handler(std::move(handler)); }

void GtkDesktop::post(std::function<void()> work) { queue_on_main(std::move(work)); }

void GtkDesktop::quit(int exit_code) {
  // The exchange lets only the first quit leave the loop. If quit(1) and quit(2) both get to run,
  // the code is 2 but gtk_main_quit is called once.
  post([this, exit_code] {
    exit_code_ = exit_code;
    if (running_.exchange(false)) gtk_main_quit();
  });
}

// Events go out in the order they were sent, each page's once it listens;
// the payload is checked here, as it becomes part of a script.
Result<void> GtkDesktop::emit(std::string_view event, std::string payload_json) {
  if (!nlohmann::json::accept(payload_json)) return fail(AppError::internal("Ereignisdaten sind kein JSON"));
  if (!running_) return fail(AppError::internal("Die Ereignisschleife läuft nicht mehr"));
  // The closure owns copies of name and payload, as the caller's view may be gone when it runs.
  // Success means queued, not delivered.
  post([this, name = std::string(event), payload = std::move(payload_json)] {
    for (auto& [label, window] : windows_) window.page.event({name, payload}, EventAudience::every_window);
  });
  return {};
}

Result<void> GtkDesktop::emit_to(std::string_view label, std::string_view event, std::string payload_json) {
  if (!nlohmann::json::accept(payload_json)) return fail(AppError::internal("Ereignisdaten sind kein JSON"));
  if (!running_) return fail(AppError::internal("Die Ereignisschleife läuft nicht mehr"));
  post([this, label = std::string(label), name = std::string(event), payload = std::move(payload_json)]() mutable {
    // The label is looked up only now, on the main thread; if no such window exists the event is
    // dropped, though the caller was already told it succeeded.
    const auto found = windows_.find(label);
    if (found != windows_.end())
      found->second.page.event({std::move(name), std::move(payload)}, EventAudience::this_window);
  });
  return {};
}

// The pointer is borrowed and null for an unknown label; it must not be kept beyond the window's
// life.
WebKitWebView* GtkDesktop::web_view(std::string_view label) {
  const auto found = windows_.find(label);
  return found == windows_.end() ? nullptr : found->second.view;
}

GtkWindow* GtkDesktop::gtk_window(std::string_view label) {
  const auto found = windows_.find(label);
  return found == windows_.end() ? nullptr : found->second.window;
}

}  // namespace zarvo::platform
