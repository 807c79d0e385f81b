#pragma once
// The tray icon in a classic system tray (XEmbed), for desktops without a
// StatusNotifier host: a left click activates it, a right click opens the
// menu. Main thread only.

#include <gtk/gtk.h>

#include "platform/glib_owner.hpp"
#include "platform/tray.hpp"

namespace zarvo::platform {

class ClassicTrayIcon {
 public:
  // Hidden until `show`; `spec`'s handlers must outlive the icon.
  explicit ClassicTrayIcon(const TraySpec& spec);
  ~ClassicTrayIcon();
  ClassicTrayIcon(const ClassicTrayIcon&) = delete;
  ClassicTrayIcon& operator=(const ClassicTrayIcon&) = delete;

  void show(bool visible);
  void set_tooltip(const std::string& tooltip);
  // Whether a system tray has taken the icon in.
  bool embedded() const;
  // At the pointer, as the tray's right click does.
  void open_menu();

 private:
  const TraySpec& spec_;
  GObjectPtr<GtkStatusIcon> icon_;
  GObjectPtr<GtkWidget> menu_;
};

// Whether the screen has a classic system tray right now.
bool classic_tray_present();

}  // namespace zarvo::platform
