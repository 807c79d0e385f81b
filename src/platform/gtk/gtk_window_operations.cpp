// What the program does with its windows from any thread: each operation
// runs on the main thread, which alone touches the windows.

#include <gdk/gdk.h>

#include <chrono>
#include <cmath>
#include <future>

#include "base/log.hpp"
#include "base/log_targets.hpp"
#include "platform/gtk/gtk_desktop.hpp"
#include "platform/gtk/layer_shell.hpp"
#include "platform/gtk/main_loop.hpp"
#include "platform/gtk/window_scale.hpp"

namespace zarvo::platform {
namespace {

AppError missing_window(std::string_view label) {
  return AppError::internal("Fenster „" + std::string(label) + "“ nicht gefunden");
}

// Each value is scaled and rounded on its own, halves away from zero: at scale 1.5 an x of 101
// gives 152 and an x of -101 gives -152.
PhysicalRect physical(const GdkRectangle& r, double scale) {
  return {static_cast<int>(std::lround(r.x * scale)), static_cast<int>(std::lround(r.y * scale)),
          static_cast<int>(std::lround(r.width * scale)), static_cast<int>(std::lround(r.height * scale))};
}

// The region that takes clicks; an empty region lets every click through.
void set_input_shape(GtkWindow* window, const std::optional<cairo_rectangle_int_t>& accepting, bool everywhere) {
  // A null region takes the shape off, so the whole window gets input again. That is not the same
  // as the empty region built below, which leaves no spot that takes any.
  if (everywhere) {
    gtk_widget_input_shape_combine_region(GTK_WIDGET(window), nullptr);
    return;
  }
  cairo_region_t* region = accepting ? cairo_region_create_rectangle(&*accepting) : cairo_region_create();
  gtk_widget_input_shape_combine_region(GTK_WIDGET(window), region);
  // GTK does not take over the region, so the reference made here is dropped here in both cases.
  cairo_region_destroy(region);
}

// The corner is rounded down and the size up, each by itself: x 10.6 with width 20.2 becomes 10
// and 21. A fraction of a pixel thus never makes the region narrower or lower than asked.
cairo_rectangle_int_t pixel_rect(const LogicalRect& region) {
  return {static_cast<int>(std::floor(region.x)), static_cast<int>(std::floor(region.y)),
          static_cast<int>(std::ceil(region.width)), static_cast<int>(std::ceil(region.height))};
}

}  // namespace

// Runs `work` on the main thread and returns its result, blocking the caller until then. The
// window operations below all come through here, mostly by way of with_window, so this is where
// their order against queued events is kept.
Result<void> GtkDesktop::on_main(const std::function<Result<void>()>& work) {
  if (std::this_thread::get_id() == main_thread_) {
    // Jobs that other threads queued earlier go first; running `work` straight away would let it
    // overtake them. There is no queueing and waiting in this branch, because the main thread
    // would be waiting for itself.
    run_queued_on_main();
    return work();
  }
  if (!running_) return fail(AppError::internal("Die Ereignisschleife läuft nicht mehr"));
  auto done = std::make_shared<std::promise<Result<void>>>();
  auto outcome = done->get_future();
  // The job shares ownership of the promise, so the promise does not depend on this call still
  // being there to hold it.
  queue_on_main([work, done] { done->set_value(work()); });
  // The loop may end before it gets to the job.
  while (outcome.wait_for(std::chrono::milliseconds(100)) != std::future_status::ready) {
    // The wait is cut into steps of 100 ms only to look at running_ again. Without that, a caller
    // whose job is never reached would block forever; with it, the caller gets an error instead.
    if (!running_) return fail(AppError::internal("Die Ereignisschleife läuft nicht mehr"));
  }
  return outcome.get();
}

// Looks the window up on the main thread, inside the job, so the entry cannot vanish between the
// lookup and `change`. The reference is meant for the duration of `change` only. As `change`
// returns nothing, an error from here means an unknown label or a loop that has ended.
Result<void> GtkDesktop::with_window(std::string_view label, const std::function<void(Window&)>& change) {
  return on_main([&]() -> Result<void> {
    const auto found = windows_.find(label);
    if (found == windows_.end()) return fail(missing_window(label));
    change(found->second);
    return {};
  });
}

template <class T>
Result<T> GtkDesktop::query(std::string_view label, std::function<Result<T>(Window&)> read) {
  // Two results are kept apart: `ran` tells whether the window was reached, `answer` what `read`
  // made of it. The optional is filled only when `read` ran, so TRY has to come before it is
  // dereferenced. An error from `read` itself travels inside `answer`.
  std::optional<Result<T>> answer;
  auto ran = with_window(label, [&](Window& window) { answer = read(window); });
  TRY(ran);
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

Result<void> GtkDesktop::show(std::string_view label) {
  // Goes through the page's readiness and not straight to GTK, since a window is shown only once
  // its page listens. The flag is the `focus` that page_actions receives: false shows the window
  // without presenting it.
  return with_window(label, [](Window& w) { w.page.show(false); });
}

Result<void> GtkDesktop::hide(std::string_view label) {
  return with_window(label, [](Window& w) {
    // Showing is decided by the page's readiness, so it has to hear of the hiding too; hiding the
    // widget alone would leave the two out of step.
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
    // Before the window is realized there is no GdkWindow to raise; the call then does nothing and
    // still succeeds.
    if (GdkWindow* gdk = gtk_widget_get_window(GTK_WIDGET(w.window))) gdk_window_raise(gdk);
  });
}

Result<void> GtkDesktop::set_size(std::string_view label, LogicalSize size) {
  return with_window(label, [size](Window& w) {
    const int width = static_cast<int>(std::lround(size.width));
    const int height = static_cast<int>(std::lround(size.height));
    // A window that is not resizable takes its size from its size request, which
    // apply_window_config set to the configured size. The resize alone would leave such a window
    // as it was.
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
    // The margins of a layer surface are not read back from anywhere, so the position is
    // remembered in logical units for outer_position.
    place_layer_window(w.window, x, y);
    w.layer_position = position;
  });
}

Result<PhysicalPosition> GtkDesktop::outer_position(std::string_view label) {
  return query<PhysicalPosition>(label, [](Window& w) -> Result<PhysicalPosition> {
    if (w.layered) {
      const double scale = window_scale(w.window);
      return PhysicalPosition{static_cast<int>(std::lround(w.layer_position.x * scale)),
                              static_cast<int>(std::lround(w.layer_position.y * scale))};
    }
    // The frame extents include the decorations, so this is the corner of the frame and not of the
    // page. At scale 2 a frame at x 100 is reported as 200.
    GdkWindow* gdk = gtk_widget_get_window(GTK_WIDGET(w.window));
    if (gdk == nullptr) return fail(AppError::internal("Fenster ist noch nicht angelegt"));
    GdkRectangle frame{};
    gdk_window_get_frame_extents(gdk, &frame);
    const auto rect = physical(frame, window_scale(w.window));
    return PhysicalPosition{rect.x, rect.y};
  });
}

Result<double> GtkDesktop::scale_factor(std::string_view label) {
  return query<double>(label, [](Window& w) -> Result<double> { return window_scale(w.window); });
}

Result<std::optional<MonitorInfo>> GtkDesktop::current_monitor(std::string_view label) {
  return query<std::optional<MonitorInfo>>(label, [](Window& w) -> Result<std::optional<MonitorInfo>> {
    GdkDisplay* display = gtk_widget_get_display(GTK_WIDGET(w.window));
    GdkWindow* gdk = gtk_widget_get_window(GTK_WIDGET(w.window));
    // An unrealized window is on no monitor yet, so the primary one stands in, and the first in
    // the list if there is no primary. With no monitor at all the answer is an empty optional,
    // which is a success and not an error.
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
  // click-through surface gets none; XWayland keeps the place where the
  // pointer left its windows.
  if (windows_system_ != WindowSystem::x11)
    return fail(AppError::internal("Unter Wayland ist die Zeigerposition unbekannt"));
  PointerPosition pointer;
  auto ran = on_main([&]() -> Result<void> {
    GdkDisplay* display = gdk_display_get_default();
    GdkDevice* device = gdk_seat_get_pointer(gdk_display_get_default_seat(display));
    if (device == nullptr) return fail(AppError::internal("Kein Zeigegerät vorhanden"));
    GdkScreen* screen = nullptr;
    double x = 0;
    double y = 0;
    gdk_device_get_position_double(device, &screen, &x, &y);
    GdkMonitor* monitor = gdk_display_get_monitor_at_point(display, static_cast<int>(x), static_cast<int>(y));
    // The scale is that of the monitor under the pointer, not of any window, and the product is
    // not rounded: 300.5 at scale 2 gives 601.
    const double scale = monitor == nullptr ? 1.0 : gdk_monitor_get_scale_factor(monitor);
    pointer = {x * scale, y * scale};
    return {};
  });
  TRY(ran);
  return pointer;
}

Result<void> GtkDesktop::set_ignore_cursor_events(std::string_view label, bool ignore) {
  return with_window(label, [this, ignore](Window& w) {
    // Stored before the shape is computed, as set_click_region does with its region. The shape is
    // always worked out from both fields, so the two setters may be called in either order.
    w.ignores_cursor = ignore;
    apply_input_shape(w);
  });
}

Result<void> GtkDesktop::set_click_region(std::string_view label, std::optional<LogicalRect> region) {
  return with_window(label, [this, region](Window& w) {
    w.click_region = region;
    apply_input_shape(w);
  });
}

// A window that cannot follow the pointer (a layer window, or any window on
// XWayland: they learn none while clicks pass through) keeps its click
// region clickable while it lets the other clicks through.
void GtkDesktop::apply_input_shape(Window& w) const {
  if (!w.ignores_cursor) {
    set_input_shape(w.window, std::nullopt, true);
    return;
  }
  // On plain X11 the stored click region has no effect here: a window that ignores the cursor gets
  // the empty shape. The same holds elsewhere while no region is set.
  const bool keeps_click_region = w.layered || windows_system_ == WindowSystem::xwayland;
  set_input_shape(w.window,
                  keeps_click_region && w.click_region ? std::optional(pixel_rect(*w.click_region)) : std::nullopt,
                  false);
}

// KWin makes a clicked layer surface the active window even where it asked
// for no keyboard, and types the dictation into it. Mapped anew, the window
// hands the keyboard back to the window that had it, which KWin activates
// again; the window keeps its place and click region. A click that is still
// held finishes first: the page acts on its release.
void GtkDesktop::give_back_focus(const std::string& label) {
  const auto found = windows_.find(label);
  if (found == windows_.end() || !found->second.layered || gtk_window_get_accept_focus(found->second.window)) return;
  GdkWindow* gdk = gtk_widget_get_window(GTK_WIDGET(found->second.window));
  GdkDevice* pointer = gdk_seat_get_pointer(gdk_display_get_default_seat(gdk_display_get_default()));
  // Stays zero when the window or the pointer is missing, which counts as no button held, so the
  // remapping is then not put off.
  auto buttons = static_cast<GdkModifierType>(0);
  if (gdk != nullptr && pointer != nullptr) gdk_window_get_device_position(gdk, pointer, nullptr, nullptr, &buttons);
  constexpr auto kHeld = GDK_BUTTON1_MASK | GDK_BUTTON2_MASK | GDK_BUTTON3_MASK;
  found->second.focus_back_on_release = (buttons & kHeld) != 0;
  if (!found->second.focus_back_on_release) remap_for_focus(label);
}

void GtkDesktop::button_released(const std::string& label) {
  const auto found = windows_.find(label);
  if (found == windows_.end() || !found->second.focus_back_on_release) return;
  // Cleared first, so one held click leads to one remapping; later releases stop at the check
  // above.
  found->second.focus_back_on_release = false;
  remap_for_focus(label);
}

void GtkDesktop::remap_for_focus(const std::string& label) {
  log::debug(kDesktopLogTarget, "Fenster bekam den Fokus, den es nicht nimmt, und gibt ihn zurück",
             {{"fenster", label}});
  // After the event at hand, which the page still gets.
  queue_on_main([this, label] {
    // The job runs later, so the window is looked up anew by its label. One that was hidden in the
    // meantime must stay hidden, or the show below would bring it back.
    const auto window = windows_.find(label);
    if (window == windows_.end() || !gtk_widget_get_visible(GTK_WIDGET(window->second.window))) return;
    // Goes to GTK directly and past the page's readiness, for which the window counts as shown
    // throughout.
    gtk_widget_hide(GTK_WIDGET(window->second.window));
    gtk_widget_show(GTK_WIDGET(window->second.window));
    apply_input_shape(window->second);
  });
}

Result<void> GtkDesktop::set_focusable(std::string_view label, bool focusable) {
  return with_window(label, [focusable](Window& w) {
    gtk_window_set_accept_focus(w.window, focusable);
    // Both must hold: a window configured not to take the focus on creation does not take it on
    // mapping either, even once it is focusable. The accept-focus flag set above is also what
    // give_back_focus checks, so a focusable layer window keeps its focus.
    gtk_window_set_focus_on_map(w.window, focusable && w.config.focus_on_create);
    if (w.layered) set_layer_keyboard(w.window, focusable);
  });
}

}  // namespace zarvo::platform
