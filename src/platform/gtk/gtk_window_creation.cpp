// The windows of the desktop as they are made: each a GTK window holding a
// web view, the overlay windows a layer surface where the compositor has
// them, and the signals that become window events.

#include <gdk/gdkx.h>

#include <cmath>

#include "platform/gtk/gtk_desktop.hpp"
#include "platform/gtk/layer_shell.hpp"
#include "platform/gtk/webkit_page_memory.hpp"
#include "platform/gtk/window_scale.hpp"

namespace zarvo::platform {
namespace {

GdkRGBA colour_from(const std::optional<std::string>& hex, bool transparent) {
  GdkRGBA colour{1, 1, 1, 1};
  if (transparent) return {0, 0, 0, 0};
  if (hex && gdk_rgba_parse(&colour, hex->c_str())) return colour;
  return {1, 1, 1, 1};
}

// The window's own properties from its configuration: size, frame, where
// it stands among the others, and whether it takes the focus.
void apply_window_config(GtkWindow* window, const WindowConfig& config) {
  gtk_window_set_title(window, config.title.c_str());
  gtk_window_set_default_size(window, static_cast<int>(config.size.width), static_cast<int>(config.size.height));
  gtk_window_set_resizable(window, config.resizable);
  if (!config.resizable) {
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
}

// A hint per window: the settings' dark preference would darken all three.
void hint_dark_theme(GtkWindow* window) {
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

}  // namespace

void GtkDesktop::create_window(const WindowConfig& config) {
  auto* window = GTK_WINDOW(gtk_window_new(GTK_WINDOW_TOPLEVEL));
  apply_window_config(window, config);

  // Every page after the first shares the first one's web process: each
  // process of its own costs tens of megabytes, and the pages are ours.
  WebKitWebView* view = create_bridged_view(context_.get(), config.label, bridge_, first_view_);
  if (!first_view_) first_view_ = view;
  return_freed_memory_after_load(view);
  const GdkRGBA background = colour_from(config.background_colour, config.transparent);
  webkit_web_view_set_background_color(view, &background);
  gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(view));
  gtk_widget_show(GTK_WIDGET(view));

  const bool layered = is_layer_window(windows_system_, config);
  if (layered) make_layer_window(window, config);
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
  if (config.dark_theme) hint_dark_theme(window);
  if (config.visible) gtk_widget_show(GTK_WIDGET(window));
}

struct GtkDesktop::WindowSignal {
  GtkDesktop* desktop;
  std::string label;

  void send(WindowEventKind kind, PhysicalPosition position = {}) const {
    WindowEvent event(label, kind, position);
    desktop->deliver(event);
  }
};

namespace {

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
  const auto* signal = static_cast<const GtkDesktop::WindowSignal*>(p);
  signal->send(WindowEventKind::focused);
  signal->desktop->give_back_focus(signal->label);
  return FALSE;
}

gboolean on_button_release(GtkWidget*, GdkEvent*, gpointer p) {
  const auto* signal = static_cast<const GtkDesktop::WindowSignal*>(p);
  signal->desktop->button_released(signal->label);
  return FALSE;
}

gboolean on_focus_out(GtkWidget*, GdkEvent*, gpointer p) {
  static_cast<const GtkDesktop::WindowSignal*>(p)->send(WindowEventKind::unfocused);
  return FALSE;
}

gboolean on_configure(GtkWidget* widget, GdkEventConfigure* configure, gpointer p) {
  auto* signal = static_cast<const GtkDesktop::WindowSignal*>(p);
  const double scale = window_scale(GTK_WINDOW(widget));
  const PhysicalPosition position{static_cast<int>(std::lround(configure->x * scale)),
                                  static_cast<int>(std::lround(configure->y * scale))};
  if (signal->desktop->note_position(signal->label, position)) signal->send(WindowEventKind::moved, position);
  return FALSE;
}

}  // namespace

void GtkDesktop::connect_window_events(Window& window) {
  auto* data = new WindowSignal{this, window.config.label};
  g_object_set_data_full(G_OBJECT(window.window), "zarvo-window", data,
                         [](gpointer p) { delete static_cast<WindowSignal*>(p); });
  g_signal_connect(window.window, "delete-event", G_CALLBACK(on_delete), data);
  g_signal_connect(window.window, "destroy", G_CALLBACK(on_destroy), data);
  g_signal_connect(window.window, "focus-in-event", G_CALLBACK(on_focus_in), data);
  g_signal_connect(window.window, "focus-out-event", G_CALLBACK(on_focus_out), data);
  // Before the page's own handler, which takes the release.
  g_signal_connect(window.view, "button-release-event", G_CALLBACK(on_button_release), data);
  g_signal_connect(window.window, "configure-event", G_CALLBACK(on_configure), data);
}

// Moves are reported only when the position really changed.
bool GtkDesktop::note_position(const std::string& label, PhysicalPosition position) {
  const auto found = windows_.find(label);
  if (found == windows_.end() || found->second.last_position == position) return false;
  found->second.last_position = position;
  return true;
}

}  // namespace zarvo::platform
