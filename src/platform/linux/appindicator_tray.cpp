/*
 * Puts tray icons on the desktop through AppIndicator and routes menu choices back to the program.
 * create() writes the image to a PNG, gives the indicator its folder and name, builds a GTK menu
 * and files the result under its id, where has_icon() and set_tooltip() find it. Each Icon owns
 * its spec, and the menu's handlers point into that spec, so it has to stay at one address for as
 * long as the menu exists.
 */
#include "platform/linux/appindicator_tray.hpp"

#include <glib/gstdio.h>
#include <gtk/gtk.h>
#include <libayatana-appindicator/app-indicator.h>

#include <filesystem>

namespace zarvo::platform {

struct AppIndicatorTray::Icon {
  TraySpec spec;
  AppIndicator* indicator = nullptr;
  GtkWidget* menu = nullptr;
  std::filesystem::path image;

  // The body runs before the members are destroyed, so the spec that the menu's handlers point to
  // still exists while the menu goes.
  ~Icon() {
    if (indicator != nullptr) g_object_unref(indicator);
    if (menu != nullptr) gtk_widget_destroy(menu);
    // This overload reports errors without throwing, as a destructor must not throw; a file
    // already gone does not matter.
    std::error_code ignored;
    if (!image.empty()) std::filesystem::remove(image, ignored);
  }
};

namespace {

struct MenuActivation {
  const TraySpec* spec;
  std::string id;
};

// The indicator takes its image from a file: a private folder in the user's
// runtime directory.
Result<std::filesystem::path> write_icon(const std::string& id, const RgbaImage& image) {
  if (image.empty()) return fail(AppError::internal("Kein Fenstersymbol vorhanden"));
  const auto folder = std::filesystem::path(g_get_user_runtime_dir()) / "zarvo-voice";
  if (g_mkdir_with_parents(folder.c_str(), 0700) != 0) {
    return fail(AppError::internal("Ordner für das Tray-Symbol nicht anlegbar: " + folder.string()));
  }
  // The pixbuf borrows the pixels without copying them, so `image` has to outlive it; rows are
  // taken as tightly packed, four bytes a pixel.
  GdkPixbuf* pixbuf = gdk_pixbuf_new_from_data(image.rgba.data(), GDK_COLORSPACE_RGB, TRUE, 8, image.width,
                                               image.height, image.width * 4, nullptr, nullptr);
  const auto file = folder / (id + ".png");
  GError* error = nullptr;
  const bool saved = gdk_pixbuf_save(pixbuf, file.c_str(), "png", &error, nullptr);
  g_object_unref(pixbuf);
  if (!saved) {
    std::string text = error != nullptr ? error->message : "unbekannt";
    if (error != nullptr) g_error_free(error);
    return fail(AppError::internal("Tray-Symbol nicht speicherbar: " + text));
  }
  return file;
}

GtkWidget* build_menu(const TraySpec& spec) {
  GtkWidget* menu = gtk_menu_new();
  g_object_ref_sink(menu);
  for (const auto& entry : spec.menu) {
    GtkWidget* item = entry.is_separator() ? gtk_separator_menu_item_new() : gtk_menu_item_new_with_label(entry.label.c_str());
    if (!entry.is_separator()) {
      // The activation belongs to the signal connection, whose destroy notify deletes it along
      // with the closure.
      g_signal_connect_data(item, "activate", G_CALLBACK(+[](GtkMenuItem*, gpointer p) {
                              auto* activation = static_cast<MenuActivation*>(p);
                              if (activation->spec->on_menu) activation->spec->on_menu(activation->id);
                            }),
                            new MenuActivation{&spec, entry.id},
                            [](gpointer p, GClosure*) { delete static_cast<MenuActivation*>(p); }, GConnectFlags{});
    }
    gtk_menu_shell_append(GTK_MENU_SHELL(menu), item);
  }
  gtk_widget_show_all(menu);
  return menu;
}

}  // namespace

AppIndicatorTray::AppIndicatorTray() = default;
AppIndicatorTray::~AppIndicatorTray() = default;

Result<void> AppIndicatorTray::create(TraySpec spec) {
  auto image = write_icon(spec.id, spec.icon);
  if (!image) return fail(image.error());
  auto icon = std::make_unique<Icon>();
  // The spec moves to its final place before build_menu() takes its address; the Icon lives on the
  // heap, so moving the pointer into the map leaves it there.
  icon->spec = std::move(spec);
  icon->image = *image;
  // An id of "voice" gives voice.png, passed as the icon name "voice" with its folder as the
  // search path.
  icon->indicator = app_indicator_new_with_path(icon->spec.id.c_str(), icon->image.stem().c_str(),
                                                APP_INDICATOR_CATEGORY_APPLICATION_STATUS,
                                                icon->image.parent_path().c_str());
  if (icon->indicator == nullptr) return fail(AppError::internal("Tray-Symbol nicht erzeugt"));
  icon->menu = build_menu(icon->spec);
  app_indicator_set_menu(icon->indicator, GTK_MENU(icon->menu));
  app_indicator_set_title(icon->indicator, icon->spec.tooltip.c_str());
  app_indicator_set_status(icon->indicator, APP_INDICATOR_STATUS_ACTIVE);
  auto id = icon->spec.id;
  icons_.insert_or_assign(std::move(id), std::move(icon));
  return {};
}

bool AppIndicatorTray::has_icon(std::string_view id) { return icons_.contains(id); }

// Hosts show the indicator's title as its tooltip.
Result<void> AppIndicatorTray::set_tooltip(std::string_view id, std::string_view tooltip) {
  const auto found = icons_.find(id);
  if (found == icons_.end()) return fail(AppError::internal("Tray-Symbol " + std::string(id) + " nicht gefunden"));
  found->second->spec.tooltip = tooltip;
  app_indicator_set_title(found->second->indicator, found->second->spec.tooltip.c_str());
  return {};
}

}  // namespace zarvo::platform
