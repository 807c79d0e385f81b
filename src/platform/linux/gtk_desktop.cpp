/*
 * Runs the program's windows with GTK, each holding one web page, and lets other threads work on
 * them. open() prepares GTK; run() creates the windows, calls the set-up and enters the main loop.
 * The table windows_ is the shared state: GTK signals and page callbacks look windows up in it by
 * label, and methods such as set_size() reach it through on_main(), which carries work to the main
 * thread. show(), focus() and events pass through the window's PageReadiness. When the last window
 * goes or quit() is called, running_ turns false and the loop ends.
 */
#include "platform/linux/gtk_desktop.hpp"

#include <gdk/gdk.h>
#include <gdk/gdkwayland.h>
#include <gdk/gdkx.h>
#include <gtk-layer-shell/gtk-layer-shell.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <future>
#include <nlohmann/json.hpp>

#include "base/log.hpp"
#include "base/log_targets.hpp"
#include "base/thread_role.hpp"
#include "platform/linux/main_loop.hpp"
#include "platform/linux/webkit_page_memory.hpp"

namespace zarvo::platform {
namespace {

AppError framework_error(std::string text) { return AppError::internal(std::move(text)); }

AppError missing_window(std::string_view label) {
  return framework_error("Fenster „" + std::string(label) + "“ nicht gefunden");
}

// The pixbuf owns a copy of the pixels: GDK calls the callback with `copy` when the pixbuf ends,
// so the caller's image may go before it. An empty image gives null.
GObjectPtr<GdkPixbuf> pixbuf_from(const RgbaImage& image) {
  if (image.empty()) return nullptr;
  auto* copy = new std::vector<std::uint8_t>(image.rgba);
  return GObjectPtr<GdkPixbuf>(gdk_pixbuf_new_from_data(
      copy->data(), GDK_COLORSPACE_RGB, TRUE, 8, image.width, image.height, image.width * 4,
      [](guchar*, gpointer p) { delete static_cast<std::vector<std::uint8_t>*>(p); }, copy));
}

// Transparent wins over any colour given; a missing colour or one that GDK cannot parse gives
// opaque white.
GdkRGBA colour_from(const std::optional<std::string>& hex, bool transparent) {
  GdkRGBA colour{1, 1, 1, 1};
  if (transparent) return {0, 0, 0, 0};
  if (hex && gdk_rgba_parse(&colour, hex->c_str())) return colour;
  return {1, 1, 1, 1};
}

double window_scale(GtkWindow* window) {
  GdkWindow* gdk = gtk_widget_get_window(GTK_WIDGET(window));
  return gdk == nullptr ? 1.0 : static_cast<double>(gdk_window_get_scale_factor(gdk));
}

// GDK counts in logical pixels, the result in device pixels: at scale 2 a rectangle at 10, 20 of
// 300 by 40 becomes 20, 40 of 600 by 80.
PhysicalRect physical(const GdkRectangle& r, double scale) {
  return {static_cast<int>(std::lround(r.x * scale)), static_cast<int>(std::lround(r.y * scale)),
          static_cast<int>(std::lround(r.width * scale)), static_cast<int>(std::lround(r.height * scale))};
}

// The region that takes clicks; an empty region lets every click through.
void set_input_shape(GtkWindow* window, const std::optional<cairo_rectangle_int_t>& accepting, bool everywhere) {
  if (everywhere) {
    gtk_widget_input_shape_combine_region(GTK_WIDGET(window), nullptr);
    return;
  }
  cairo_region_t* region = accepting ? cairo_region_create_rectangle(&*accepting) : cairo_region_create();
  gtk_widget_input_shape_combine_region(GTK_WIDGET(window), region);
  cairo_region_destroy(region);
}

// Cairo regions take whole numbers, so the corner is rounded down and the size up, each on its
// own: x 10.4 with width 20.2 becomes 10 and 21.
cairo_rectangle_int_t pixel_rect(const LogicalRect& region) {
  return {static_cast<int>(std::floor(region.x)), static_cast<int>(std::floor(region.y)),
          static_cast<int>(std::ceil(region.width)), static_cast<int>(std::ceil(region.height))};
}

bool on_wayland() { return GDK_IS_WAYLAND_DISPLAY(gdk_display_get_default()); }

// The overlay windows (voice bar, edit window): always on top, undecorated,
// out of the taskbar. A Wayland compositor places no ordinary window above
// all others, nor where the program asks; a layer surface it does.
bool is_overlay(const WindowConfig& config) {
  return config.always_on_top && config.skip_taskbar && !config.decorations;
}

// A layer window that can be focused takes the keyboard while it is shown
// (the edit window's field), one that cannot never gets it.
void set_layer_keyboard(GtkWindow* window, bool focusable) {
  gtk_layer_set_keyboard_mode(window,
                              focusable ? GTK_LAYER_SHELL_KEYBOARD_MODE_EXCLUSIVE : GTK_LAYER_SHELL_KEYBOARD_MODE_NONE);
}

void make_layer_window(GtkWindow* window, const WindowConfig& config) {
  // Turns the window into a layer surface, which has to happen before it is realized; the other
  // layer calls need it done first.
  gtk_layer_init_for_window(window);
  gtk_layer_set_layer(window, GTK_LAYER_SHELL_LAYER_OVERLAY);
  gtk_layer_set_namespace(window, ("zarvo-" + config.label).c_str());
  set_layer_keyboard(window, config.focusable);
}

void load_page(WebKitWebView* view, const WindowConfig& config) {
  webkit_web_view_load_uri(view, app_url(config.entry_page).c_str());
}

// The actions outlive this call inside the window's PageReadiness, so they keep the config by
// value. The window and view are plain pointers, valid only until the window is destroyed.
PageReadiness::Actions page_actions(GtkWindow* window, WebKitWebView* view, const WindowConfig& config) {
  return {[view, config] { load_page(view, config); },
          [view](const PageEvent& event) { send_event(view, event.name, event.payload_json); },
          [window](bool focus) {
            gtk_widget_show(GTK_WIDGET(window));
            if (focus) gtk_window_present(window);
          }};
}

// A page that never says it listens (its script broke, its process died)
// must not keep its window off the screen for good.
constexpr guint kListenPatienceSeconds = 10;

// Holds the label, not a pointer to the table entry: a window that went meanwhile is then simply
// not found. The timer source owns it and deletes it when the source is removed.
struct ListenDeadline {
  GtkDesktop* desktop;
  std::string label;
};

gboolean on_listen_deadline(gpointer p) {
  const auto* deadline = static_cast<const ListenDeadline*>(p);
  deadline->desktop->stop_waiting_for(deadline->label);
  return G_SOURCE_REMOVE;
}

}  // namespace

Result<std::unique_ptr<GtkDesktop>> GtkDesktop::open(DesktopSetup setup) {
  set_page_engine_switches();
  if (!gtk_init_check(nullptr, nullptr)) return fail(framework_error("Keine grafische Sitzung erreichbar"));
  if (!setup.window_class.empty()) gdk_set_program_class(setup.window_class.c_str());
  return std::unique_ptr<GtkDesktop>(new GtkDesktop(std::move(setup)));
}

// The thread that builds the object is taken as the main one from here on, so open() belongs on
// the thread that later calls run().
GtkDesktop::GtkDesktop(DesktopSetup setup)
    : setup_(std::move(setup)), assets_(setup_.assets),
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
  if (const auto icon = pixbuf_from(setup_.window_icon)) gtk_window_set_default_icon(icon.get());
}

GtkDesktop::~GtkDesktop() {
  running_ = false;
  // Each destroy signal ends in forget(), which would erase from the table while this loop walks
  // it. With the table emptied first it finds no entry, erases nothing and reports no destroyed
  // event.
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
    if (window.config.page_waits_until_needed && gtk_widget_get_visible(GTK_WIDGET(window.window))) window.page.load();
  }
  // The set-up may already have ended the run: on_main() works off the queue, and a queued quit()
  // in it clears running_. Without windows the loop is not entered either, as no last window is
  // left whose end would stop it.
  if (running_ && !windows_.empty()) gtk_main();
  running_ = false;
  return exit_code_;
}

void GtkDesktop::create_window(const WindowConfig& config) {
  auto* window = GTK_WINDOW(gtk_window_new(GTK_WINDOW_TOPLEVEL));
  gtk_window_set_title(window, config.title.c_str());
  gtk_window_set_default_size(window, static_cast<int>(config.size.width), static_cast<int>(config.size.height));
  gtk_window_set_resizable(window, config.resizable);
  if (!config.resizable) {
    // GTK takes the size of a window that cannot be resized from its size request, not from the
    // default size above.
    gtk_widget_set_size_request(GTK_WIDGET(window), static_cast<int>(config.size.width),
                                static_cast<int>(config.size.height));
  }
  if (config.min_size) {
    GdkGeometry hints{};
    hints.min_width = static_cast<int>(config.min_size->width);
    hints.min_height = static_cast<int>(config.min_size->height);
    gtk_window_set_geometry_hints(window, nullptr, &hints, GDK_HINT_MIN_SIZE);
  }
  gtk_window_set_decorated(window, config.decorations);
  gtk_window_set_keep_above(window, config.always_on_top);
  gtk_window_set_skip_taskbar_hint(window, config.skip_taskbar);
  gtk_window_set_skip_pager_hint(window, config.skip_taskbar);
  gtk_window_set_accept_focus(window, config.focusable);
  gtk_window_set_focus_on_map(window, config.focus_on_create);
  if (config.skip_taskbar) gtk_window_set_type_hint(window, GDK_WINDOW_TYPE_HINT_UTILITY);
  if (config.centered) gtk_window_set_position(window, GTK_WIN_POS_CENTER);
  if (config.transparent) {
    if (GdkVisual* visual = gdk_screen_get_rgba_visual(gtk_widget_get_screen(GTK_WIDGET(window)))) {
      gtk_widget_set_visual(GTK_WIDGET(window), visual);
    }
    gtk_widget_set_app_paintable(GTK_WIDGET(window), TRUE);
  }

  // Every page after the first shares the first one's web process: each
  // process of its own costs tens of megabytes, and the pages are ours.
  WebKitWebView* view = create_bridged_view(context_.get(), config.label, bridge_, first_view_);
  if (!first_view_) first_view_ = view;
  return_freed_memory_after_load(view);
  const GdkRGBA background = colour_from(config.background_colour, config.transparent);
  webkit_web_view_set_background_color(view, &background);
  gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(view));
  gtk_widget_show(GTK_WIDGET(view));

  // Three conditions meet here: a Wayland display, an overlay window and a compositor with the
  // layer shell. In any other case the window stays an ordinary toplevel, and set_position() and
  // outer_position() treat it as one.
  const bool layered = on_wayland() && is_overlay(config) && gtk_layer_is_supported();
  if (layered) make_layer_window(window, config);
  // The entry is stored before the signals are connected and the page loads, since their handlers
  // look the window up by label.
  auto& entry =
      windows_
          .insert_or_assign(config.label,
                            Window{.config = config,
                                   .window = window,
                                   .view = view,
                                   .layered = layered,
                                   .page = PageReadiness(page_actions(window, view, config), config.kept_events)})
          .first->second;
  connect_window_events(entry);
  if (!config.page_waits_until_needed) entry.page.load();
  if (config.dark_theme) {
    // A hint per window: the settings' dark preference would darken all three.
    // The window may be realized already (its events need the X window).
    const auto hint_dark = +[](GtkWidget* widget, gpointer) {
      GdkWindow* gdk = gtk_widget_get_window(widget);
      if (gdk != nullptr && GDK_IS_X11_WINDOW(gdk)) {
        static char dark[] = "dark";  // the call takes a mutable string
        gdk_x11_window_set_theme_variant(gdk, dark);
      }
    };
    if (gtk_widget_get_realized(GTK_WIDGET(window))) hint_dark(GTK_WIDGET(window), nullptr);
    // GTK sets the window's variant from its own settings when it realizes
    // and maps the window; the hint goes on after it each time.
    g_signal_connect_after(window, "realize", G_CALLBACK(hint_dark), nullptr);
    g_signal_connect_after(window, "map", G_CALLBACK(hint_dark), nullptr);
  }
  if (config.visible) gtk_widget_show(GTK_WIDGET(window));
}

// Runs for each document the bridge reports, so the deadline starts afresh every time and an
// earlier one is ended first.
void GtkDesktop::document_started(const std::string& label) {
  const auto found = windows_.find(label);
  if (found == windows_.end()) return;
  Window& window = found->second;
  window.page.document_started();
  window.document_started_at = std::chrono::steady_clock::now();
  end_listen_deadline(window);
  window.listen_deadline = g_timeout_add_seconds_full(G_PRIORITY_DEFAULT, kListenPatienceSeconds, on_listen_deadline,
                                                      new ListenDeadline{this, label},
                                                      [](gpointer p) { delete static_cast<ListenDeadline*>(p); });
}

void GtkDesktop::page_listens(const std::string& label) {
  const auto found = windows_.find(label);
  if (found == windows_.end()) return;
  Window& window = found->second;
  end_listen_deadline(window);
  // Has to be asked before page_listens() below changes the answer; a page already taken as
  // listening is not timed again.
  if (!window.page.listening()) {
    // How long a window waits for its page before it can show.
    const auto waited = std::chrono::steady_clock::now() - window.document_started_at;
    log::debug(
        kDesktopLogTarget, "Seite bereit",
        {{"fenster", label},
         {"ms", static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(waited).count())}});
  }
  window.page.page_listens();
}

// One crash of the shared web process would otherwise leave every window
// blank until the program starts again.
void GtkDesktop::web_process_ended(const std::string& label, const std::string& cause) {
  const auto found = windows_.find(label);
  if (found == windows_.end() || !running_ || !found->second.page.process_ended()) return;
  log::warn(kDesktopLogTarget, "Der Seitenprozess endete, die Seite wird neu geladen",
            {{"fenster", label}, {"grund", cause}});
}

// Called by the timer 10 seconds (kListenPatienceSeconds) after the last document start. A page
// still silent is treated as one that listens, through the same page_listens() call.
void GtkDesktop::stop_waiting_for(const std::string& label) {
  const auto found = windows_.find(label);
  if (found == windows_.end()) return;
  Window& window = found->second;
  window.listen_deadline = 0;  // the source ends with this call
  if (window.page.listening()) return;
  log::warn(kDesktopLogTarget, "Seite meldet sich nicht bereit, ihr Fenster wartet nicht länger", {{"fenster", label}});
  window.page.page_listens();
}

// An id of 0 means that no timer runs. Removing the source also deletes its ListenDeadline, and
// clearing the id keeps a second call from removing a source that no longer exists.
void GtkDesktop::end_listen_deadline(Window& window) {
  if (window.listen_deadline == 0) return;
  g_source_remove(window.listen_deadline);
  window.listen_deadline = 0;
}

// What the GTK handlers get as their data. It names the window by label, since the table entry may
// be gone before the GTK object is.
struct GtkDesktop::WindowSignal {
  GtkDesktop* desktop;
  std::string label;

  void send(WindowEventKind kind, PhysicalPosition position = {}) const {
    WindowEvent event(label, kind, position);
    desktop->deliver(event);
  }
};

namespace {

// deliver() passes the event by reference, so the program's handler can prevent the close before
// the answer is read. TRUE then keeps the window; FALSE lets GTK destroy it, which leads to
// on_destroy() and forget().
gboolean on_delete(GtkWidget*, GdkEvent*, gpointer p) {
  auto* signal = static_cast<const GtkDesktop::WindowSignal*>(p);
  WindowEvent event(signal->label, WindowEventKind::close_requested);
  signal->desktop->deliver(event);
  return event.close_prevented() ? TRUE : FALSE;
}

void on_destroy(GtkWidget*, gpointer p) {
  auto* signal = static_cast<const GtkDesktop::WindowSignal*>(p);
  signal->desktop->forget(signal->label);
}

gboolean on_focus_in(GtkWidget*, GdkEvent*, gpointer p) {
  static_cast<const GtkDesktop::WindowSignal*>(p)->send(WindowEventKind::focused);
  return FALSE;
}

gboolean on_focus_out(GtkWidget*, GdkEvent*, gpointer p) {
  static_cast<const GtkDesktop::WindowSignal*>(p)->send(WindowEventKind::unfocused);
  return FALSE;
}

// GTK sends this for size changes as well as moves, in logical pixels: at scale 2 a corner at 100,
// 50 is noted as 200, 100. note_position() filters out the events that leave the corner where it
// was.
gboolean on_configure(GtkWidget* widget, GdkEventConfigure* configure, gpointer p) {
  auto* signal = static_cast<const GtkDesktop::WindowSignal*>(p);
  const double scale = window_scale(GTK_WINDOW(widget));
  const PhysicalPosition position{static_cast<int>(std::lround(configure->x * scale)),
                                  static_cast<int>(std::lround(configure->y * scale))};
  if (signal->desktop->note_position(signal->label, position)) signal->send(WindowEventKind::moved, position);
  return FALSE;
}

}  // namespace

// The data hangs on the GTK window and is deleted when that object is finalized, so all five
// handlers can share it, the one for "destroy" included.
void GtkDesktop::connect_window_events(Window& window) {
  auto* data = new WindowSignal{this, window.config.label};
  g_object_set_data_full(G_OBJECT(window.window), "zarvo-window", data,
                         [](gpointer p) { delete static_cast<WindowSignal*>(p); });
  g_signal_connect(window.window, "delete-event", G_CALLBACK(on_delete), data);
  g_signal_connect(window.window, "destroy", G_CALLBACK(on_destroy), data);
  g_signal_connect(window.window, "focus-in-event", G_CALLBACK(on_focus_in), data);
  g_signal_connect(window.window, "focus-out-event", G_CALLBACK(on_focus_out), data);
  g_signal_connect(window.window, "configure-event", G_CALLBACK(on_configure), data);
}

// Moves are reported only when the position really changed.
bool GtkDesktop::note_position(const std::string& label, PhysicalPosition position) {
  const auto found = windows_.find(label);
  if (found == windows_.end() || found->second.last_position == position) return false;
  found->second.last_position = position;
  return true;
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
  // `label` belongs to the WindowSignal, not to the erased entry, so it is still valid for the
  // event below. The entry goes first, so a handler that asks has_window() gets false.
  windows_.erase(found);
  WindowEvent event(label, WindowEventKind::destroyed);
  deliver(event);
  if (windows_.empty() && running_) {
    running_ = false;
    gtk_main_quit();
  }
}

// Handles the window commands a page sends for its own window. False means that the command is not
// served here or its window is gone, and the call then has no reply yet.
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
    // The drag needs the pointer's place on the screen, which is not read from the call, so GDK is
    // asked; the 1 passed below is the primary mouse button.
    GdkDisplay* display = gdk_display_get_default();
    GdkDevice* pointer = gdk_seat_get_pointer(gdk_display_get_default_seat(display));
    int x = 0;
    int y = 0;
    gdk_device_get_position(pointer, nullptr, &x, &y);
    gtk_window_begin_move_drag(window, 1, x, y, GDK_CURRENT_TIME);
  }
  // The reply goes out before the window is closed, while the page that waits for it still exists.
  call.reply.ok("null");
  // Closing runs the close request like the title bar's button would.
  if (command == "plugin:window|close") gtk_window_close(window);
  return true;
}

// Runs `work` on the main thread and waits for its result, so it must not be called by a thread
// the main one is waiting for: both would stand still.
Result<void> GtkDesktop::on_main(const std::function<Result<void>()>& work) {
  if (std::this_thread::get_id() == main_thread_) {
    // Work queued earlier goes first, so a direct call on the main thread does not overtake posted
    // jobs such as events.
    run_queued_on_main();
    return work();
  }
  if (!running_) return fail(framework_error("Die Ereignisschleife läuft nicht mehr"));
  auto done = std::make_shared<std::promise<Result<void>>>();
  auto outcome = done->get_future();
  queue_on_main([work, done] { done->set_value(work()); });
  // The loop may end before it gets to the job.
  while (outcome.wait_for(std::chrono::milliseconds(100)) != std::future_status::ready) {
    if (!running_) return fail(framework_error("Die Ereignisschleife läuft nicht mehr"));
  }
  return outcome.get();
}

// Looks the window up inside the job, on the main thread where the table changes, so the label is
// judged when the work runs, not when the call was made.
Result<void> GtkDesktop::with_window(std::string_view label, const std::function<void(Window&)>& change) {
  return on_main([&]() -> Result<void> {
    const auto found = windows_.find(label);
    if (found == windows_.end()) return fail(missing_window(label));
    change(found->second);
    return {};
  });
}

// Turns a reading of the window into a return value: `answer` is filled only if with_window()
// found the window, so its error is passed on before `answer` is opened. A failure of `read`
// itself travels inside `answer`.
template <class T>
Result<T> GtkDesktop::query(std::string_view label, std::function<Result<T>(Window&)> read) {
  std::optional<Result<T>> answer;
  auto ran = with_window(label, [&](Window& window) { answer = read(window); });
  if (!ran) return fail(ran.error());
  return std::move(*answer);
}

bool GtkDesktop::has_window(std::string_view label) {
  bool found = false;
  (void)on_main([&]() -> Result<void> {
    found = windows_.contains(label);
    return {};
  });
  return found;
}

// Differs from focus() only in the flag: false shows the window without presenting it, true also
// brings it forward.
Result<void> GtkDesktop::show(std::string_view label) {
  return with_window(label, [](Window& w) { w.page.show(false); });
}

Result<void> GtkDesktop::hide(std::string_view label) {
  return with_window(label, [](Window& w) {
    w.page.hide();
    gtk_widget_hide(GTK_WIDGET(w.window));
  });
}

Result<void> GtkDesktop::unminimize(std::string_view label) {
  return with_window(label, [](Window& w) { gtk_window_deiconify(w.window); });
}

Result<void> GtkDesktop::focus(std::string_view label) {
  return with_window(label, [](Window& w) { w.page.show(true); });
}

Result<void> GtkDesktop::raise(std::string_view label) {
  return with_window(label, [](Window& w) {
    if (GdkWindow* gdk = gtk_widget_get_window(GTK_WIDGET(w.window))) gdk_window_raise(gdk);
  });
}

Result<void> GtkDesktop::set_size(std::string_view label, LogicalSize size) {
  return with_window(label, [size](Window& w) {
    const int width = static_cast<int>(std::lround(size.width));
    const int height = static_cast<int>(std::lround(size.height));
    if (!w.config.resizable) gtk_widget_set_size_request(GTK_WIDGET(w.window), width, height);
    gtk_window_resize(w.window, width, height);
  });
}

Result<void> GtkDesktop::set_position(std::string_view label, LogicalPosition position) {
  return with_window(label, [position](Window& w) {
    const int x = static_cast<int>(std::lround(position.x));
    const int y = static_cast<int>(std::lround(position.y));
    if (!w.layered) {
      gtk_window_move(w.window, x, y);
      return;
    }
    // Measured from the corner of the output the surface is on.
    gtk_layer_set_anchor(w.window, GTK_LAYER_SHELL_EDGE_LEFT, TRUE);
    gtk_layer_set_anchor(w.window, GTK_LAYER_SHELL_EDGE_TOP, TRUE);
    // A margin counts only at an anchored edge, hence the two anchors above; a position of 40.6,
    // 12.2 becomes margins of 41 and 12.
    gtk_layer_set_margin(w.window, GTK_LAYER_SHELL_EDGE_LEFT, x);
    gtk_layer_set_margin(w.window, GTK_LAYER_SHELL_EDGE_TOP, y);
    // Kept because GTK cannot tell where a layer surface lies; outer_position() works from it.
    w.layer_position = position;
  });
}

// Layer windows answer from the stored position, others from GDK, whose frame extents include the
// title bar and borders. Both come back in device pixels: a layer position of 40.5 at scale 2
// gives 81.
Result<PhysicalPosition> GtkDesktop::outer_position(std::string_view label) {
  return query<PhysicalPosition>(label, [](Window& w) -> Result<PhysicalPosition> {
    if (w.layered) {
      const double scale = window_scale(w.window);
      return PhysicalPosition{static_cast<int>(std::lround(w.layer_position.x * scale)),
                              static_cast<int>(std::lround(w.layer_position.y * scale))};
    }
    GdkWindow* gdk = gtk_widget_get_window(GTK_WIDGET(w.window));
    if (gdk == nullptr) return fail(framework_error("Fenster ist noch nicht angelegt"));
    GdkRectangle frame{};
    gdk_window_get_frame_extents(gdk, &frame);
    const auto rect = physical(frame, window_scale(w.window));
    return PhysicalPosition{rect.x, rect.y};
  });
}

Result<double> GtkDesktop::scale_factor(std::string_view label) {
  return query<double>(label, [](Window& w) -> Result<double> { return window_scale(w.window); });
}

// Tries the monitor the window is on, for an unrealized window the primary one, and failing that
// the first in the list. No monitor at all is an empty optional, not an error.
Result<std::optional<MonitorInfo>> GtkDesktop::current_monitor(std::string_view label) {
  return query<std::optional<MonitorInfo>>(label, [](Window& w) -> Result<std::optional<MonitorInfo>> {
    GdkDisplay* display = gtk_widget_get_display(GTK_WIDGET(w.window));
    GdkWindow* gdk = gtk_widget_get_window(GTK_WIDGET(w.window));
    GdkMonitor* monitor =
        gdk != nullptr ? gdk_display_get_monitor_at_window(display, gdk) : gdk_display_get_primary_monitor(display);
    if (monitor == nullptr && gdk_display_get_n_monitors(display) > 0) monitor = gdk_display_get_monitor(display, 0);
    if (monitor == nullptr) return std::optional<MonitorInfo>();
    const double scale = gdk_monitor_get_scale_factor(monitor);
    GdkRectangle bounds{};
    GdkRectangle work{};
    gdk_monitor_get_geometry(monitor, &bounds);
    gdk_monitor_get_workarea(monitor, &work);
    return std::optional<MonitorInfo>(MonitorInfo{physical(bounds, scale), physical(work, scale), scale});
  });
}

Result<PointerPosition> GtkDesktop::pointer_position() {
  // A Wayland client learns the pointer only over its own surfaces, and a
  // click-through surface gets none.
  if (on_wayland()) return fail(framework_error("Unter Wayland ist die Zeigerposition unbekannt"));
  PointerPosition pointer;
  auto ran = on_main([&]() -> Result<void> {
    GdkDisplay* display = gdk_display_get_default();
    GdkDevice* device = gdk_seat_get_pointer(gdk_display_get_default_seat(display));
    if (device == nullptr) return fail(framework_error("Kein Zeigegerät vorhanden"));
    GdkScreen* screen = nullptr;
    double x = 0;
    double y = 0;
    // The position comes in logical pixels; the monitor under it decides the factor, so 100.5 at
    // scale 2 becomes 201. The whole-number part is enough to find the monitor.
    gdk_device_get_position_double(device, &screen, &x, &y);
    GdkMonitor* monitor = gdk_display_get_monitor_at_point(display, static_cast<int>(x), static_cast<int>(y));
    const double scale = monitor == nullptr ? 1.0 : gdk_monitor_get_scale_factor(monitor);
    pointer = {x * scale, y * scale};
    return {};
  });
  if (!ran) return fail(ran.error());
  return pointer;
}

// A layer window cannot follow the pointer (it learns none while clicks pass
// through), so letting clicks through keeps its click region clickable.
Result<void> GtkDesktop::set_ignore_cursor_events(std::string_view label, bool ignore) {
  return with_window(label, [ignore](Window& w) {
    // Remembered even when the shape is set at once, because set_click_region() needs it if the
    // region comes later.
    w.ignores_cursor = ignore;
    if (w.layered && ignore && w.click_region) {
      set_input_shape(w.window, pixel_rect(*w.click_region), false);
      return;
    }
    set_input_shape(w.window, std::nullopt, !ignore);
  });
}

Result<void> GtkDesktop::set_click_region(std::string_view label, std::optional<LogicalRect> region) {
  return with_window(label, [region](Window& w) {
    // Stored in any case, so that set_ignore_cursor_events() can use it later; it takes effect at
    // once only for a layer window that already ignores the cursor. No region then means no
    // clickable part.
    w.click_region = region;
    if (w.layered && w.ignores_cursor)
      set_input_shape(w.window, region ? std::optional(pixel_rect(*region)) : std::nullopt, false);
  });
}

Result<void> GtkDesktop::set_focusable(std::string_view label, bool focusable) {
  return with_window(label, [focusable](Window& w) {
    gtk_window_set_accept_focus(w.window, focusable);
    // A window configured not to take the focus when it appears keeps to that, even once it is
    // focusable.
    gtk_window_set_focus_on_map(w.window, focusable && w.config.focus_on_create);
    if (w.layered) set_layer_keyboard(w.window, focusable);
  });
}

Result<std::filesystem::path> GtkDesktop::resource_dir() {
  std::error_code error;
  const auto executable = std::filesystem::read_symlink("/proc/self/exe", error);
  if (error) return fail(framework_error("Programmordner nicht ermittelbar: " + error.message()));
  return executable.parent_path();
}

void GtkDesktop::set_window_event_handler(WindowEventHandler handler) { window_events_ = std::move(handler); }

void GtkDesktop::set_command_handler(CommandHandler handler) { channel_.set_handler(std::move(handler)); }

void GtkDesktop::post(std::function<void()> work) { queue_on_main(std::move(work)); }

// Returns at once; the job sets the code and ends the loop on the main thread. The exchange keeps
// gtk_main_quit() from running again after an earlier quit() or forget(); a later quit() still
// replaces the code.
void GtkDesktop::quit(int exit_code) {
  post([this, exit_code] {
    exit_code_ = exit_code;
    if (running_.exchange(false)) gtk_main_quit();
  });
}

// Events go out in the order they were sent, each page's once it listens;
// the payload is checked here, as it becomes part of a script.
Result<void> GtkDesktop::emit(std::string_view event, std::string payload_json) {
  if (!nlohmann::json::accept(payload_json)) return fail(framework_error("Ereignisdaten sind kein JSON"));
  if (!running_) return fail(framework_error("Die Ereignisschleife läuft nicht mehr"));
  // The job owns copies of both texts, as the caller's view may be gone when it runs. Success here
  // means queued, not received.
  post([this, name = std::string(event), payload = std::move(payload_json)] {
    for (auto& [label, window] : windows_) window.page.event({name, payload}, EventAudience::every_window);
  });
  return {};
}

Result<void> GtkDesktop::emit_to(std::string_view label, std::string_view event, std::string payload_json) {
  if (!nlohmann::json::accept(payload_json)) return fail(framework_error("Ereignisdaten sind kein JSON"));
  if (!running_) return fail(framework_error("Die Ereignisschleife läuft nicht mehr"));
  post([this, label = std::string(label), name = std::string(event), payload = std::move(payload_json)]() mutable {
    // The window is looked up when the job runs; if the label is unknown by then, the event is
    // dropped without an error.
    const auto found = windows_.find(label);
    if (found != windows_.end())
      found->second.page.event({std::move(name), std::move(payload)}, EventAudience::this_window);
  });
  return {};
}

// Reads the table without on_main(), so it belongs on the main thread. The pointer is borrowed and
// ends with the window; null means that no window has this label.
WebKitWebView* GtkDesktop::web_view(std::string_view label) {
  const auto found = windows_.find(label);
  return found == windows_.end() ? nullptr : found->second.view;
}

GtkWindow* GtkDesktop::gtk_window(std::string_view label) {
  const auto found = windows_.find(label);
  return found == windows_.end() ? nullptr : found->second.window;
}

}  // namespace zarvo::platform
