#pragma once
// How many device pixels a window's logical pixel covers; 1 before the
// window exists on the screen.

#include <gtk/gtk.h>

namespace zarvo::platform {

inline double window_scale(GtkWindow* window) {
  GdkWindow* gdk = gtk_widget_get_window(GTK_WIDGET(window));
  return gdk == nullptr ? 1.0 : static_cast<double>(gdk_window_get_scale_factor(gdk));
}

}  // namespace zarvo::platform
