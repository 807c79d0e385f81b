/*
 * Shows a GTK 3 status icon in an XEmbed tray and gives it a popup menu, both built from one
 * TraySpec. A left click runs the spec's `on_click`, a popup request opens the menu, and a chosen
 * entry runs `on_menu` with its id. The handlers look the callbacks up in the caller's spec when
 * the event arrives, so that spec has to stay at its address while icon and menu live.
 */
#include "platform/freedesktop/classic_tray_icon.hpp"

#include <gdk/gdkx.h>

#include <string>

// GtkStatusIcon is GTK 3's only way into an XEmbed tray, deprecated as it is.
G_GNUC_BEGIN_IGNORE_DEPRECATIONS

namespace zarvo::platform {
namespace {

// Handler data of one menu entry: the spec is borrowed, the id is a copy of its own.
struct MenuActivation {
  const TraySpec* spec;
  std::string id;
};

GObjectPtr<GtkWidget> build_menu(const TraySpec& spec) {
  GtkWidget* menu = gtk_menu_new();
  g_object_ref_sink(menu);  // the menu has no parent to hold it
  GObjectPtr<GtkWidget> owned(menu);
  for (const auto& entry : spec.menu) {
    GtkWidget* item =
        entry.is_separator() ? gtk_separator_menu_item_new() : gtk_menu_item_new_with_label(entry.label.c_str());
    if (!entry.is_separator()) {
      // GLib runs the deleter when the handler's closure goes, at the latest with the item, so the
      // activation lives as long as a click can use it.
      g_signal_connect_data(
          item, "activate", G_CALLBACK(+[](GtkMenuItem*, gpointer p) {
            const auto* activation = static_cast<MenuActivation*>(p);
            if (activation->spec->on_menu) activation->spec->on_menu(activation->id);
          }),
          new MenuActivation{&spec, entry.id}, [](gpointer p, GClosure*) { delete static_cast<MenuActivation*>(p); },
          GConnectFlags{});
    }
    gtk_menu_shell_append(GTK_MENU_SHELL(menu), item);
  }
  // GTK 3 widgets start hidden, so the items must be shown here; the menu itself waits for its
  // popup.
  gtk_widget_show_all(menu);
  return owned;
}

GObjectPtr<GdkPixbuf> pixbuf_of(const RgbaImage& image) {
  const GlibPtr<GBytes> bytes(g_bytes_new(image.rgba.data(), image.rgba.size()));
  // Rows are taken as tightly packed, four bytes a pixel: a width of 22 gives a stride of 88. The
  // pixbuf keeps its own reference to the copied bytes, so `image` may go afterwards.
  return GObjectPtr<GdkPixbuf>(
      gdk_pixbuf_new_from_bytes(bytes.get(), GDK_COLORSPACE_RGB, TRUE, 8, image.width, image.height, image.width * 4));
}

}  // namespace

ClassicTrayIcon::ClassicTrayIcon(const TraySpec& spec)
    : spec_(spec), icon_(gtk_status_icon_new_from_pixbuf(pixbuf_of(spec.icon).get())), menu_(build_menu(spec)) {
  // A new status icon is visible by default.
  gtk_status_icon_set_visible(icon_.get(), FALSE);
  gtk_status_icon_set_title(icon_.get(), spec.id.c_str());
  gtk_status_icon_set_tooltip_text(icon_.get(), spec.tooltip.c_str());
  // The tray reports the left click when the button is released.
  g_signal_connect(icon_.get(), "activate", G_CALLBACK(+[](GtkStatusIcon*, gpointer p) {
                     const auto& spec = static_cast<ClassicTrayIcon*>(p)->spec_;
                     if (spec.on_click) spec.on_click({MouseButton::left, ButtonState::up});
                   }),
                   this);
  g_signal_connect(icon_.get(), "popup-menu", G_CALLBACK(+[](GtkStatusIcon*, guint, guint, gpointer p) {
                     static_cast<ClassicTrayIcon*>(p)->open_menu();
                   }),
                   this);
}

ClassicTrayIcon::~ClassicTrayIcon() {
  icon_.reset();  // no click reaches a menu that is gone
  // The menu is destroyed explicitly, while `menu_` still holds its reference; the member gives
  // that up afterwards.
  gtk_widget_destroy(menu_.get());
}

void ClassicTrayIcon::show(bool visible) { gtk_status_icon_set_visible(icon_.get(), visible ? TRUE : FALSE); }

void ClassicTrayIcon::set_tooltip(const std::string& tooltip) {
  gtk_status_icon_set_tooltip_text(icon_.get(), tooltip.c_str());
}

bool ClassicTrayIcon::embedded() const { return gtk_status_icon_is_embedded(icon_.get()) != FALSE; }

// Without a trigger event GTK uses the event being handled at the moment.
void ClassicTrayIcon::open_menu() { gtk_menu_popup_at_pointer(GTK_MENU(menu_.get()), nullptr); }

bool classic_tray_present() {
  GdkDisplay* display = gdk_display_get_default();
  // The question below goes to the X server, so any other display, Wayland's for one, has no such
  // tray.
  if (display == nullptr || !GDK_IS_X11_DISPLAY(display)) return false;
  GdkScreen* screen = gdk_display_get_default_screen(display);
  // A tray manager owns one selection per screen, `_NET_SYSTEM_TRAY_S0` for screen 0; no owner
  // means no tray.
  const std::string selection = "_NET_SYSTEM_TRAY_S" + std::to_string(gdk_x11_screen_get_screen_number(screen));
  Display* xdisplay = GDK_DISPLAY_XDISPLAY(display);
  return XGetSelectionOwner(xdisplay, XInternAtom(xdisplay, selection.c_str(), False)) != None;
}

}  // namespace zarvo::platform

G_GNUC_END_IGNORE_DEPRECATIONS
