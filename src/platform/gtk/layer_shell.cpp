/*
 * Decides which windows become layer surfaces, sets them up on the overlay layer and moves them by
 * their margins; the setup has to come first, as the keyboard and placement calls work on a window
 * that already is a layer surface.
 */
#include "platform/gtk/layer_shell.hpp"

#include <gtk-layer-shell/gtk-layer-shell.h>

#include <string>

namespace zarvo::platform {

bool is_layer_window(WindowSystem windows, const WindowConfig& config) {
  const bool overlay = config.always_on_top && config.skip_taskbar && !config.decorations;
  return windows == WindowSystem::wayland_with_layers && overlay && gtk_layer_is_supported();
}

void set_layer_keyboard(GtkWindow* window, bool focusable) {
  gtk_layer_set_keyboard_mode(window,
                              focusable ? GTK_LAYER_SHELL_KEYBOARD_MODE_EXCLUSIVE : GTK_LAYER_SHELL_KEYBOARD_MODE_NONE);
}

void make_layer_window(GtkWindow* window, const WindowConfig& config) {
  gtk_layer_init_for_window(window);
  gtk_layer_set_layer(window, GTK_LAYER_SHELL_LAYER_OVERLAY);
  gtk_layer_set_namespace(window, ("zarvo-" + config.label).c_str());
  set_layer_keyboard(window, config.focusable);
}

void place_layer_window(GtkWindow* window, int x, int y) {
  // Margins count only from anchored edges. Anchored left and top, and not to the opposite edges,
  // the surface keeps its size and the margins act as x and y.
  gtk_layer_set_anchor(window, GTK_LAYER_SHELL_EDGE_LEFT, TRUE);
  gtk_layer_set_anchor(window, GTK_LAYER_SHELL_EDGE_TOP, TRUE);
  gtk_layer_set_margin(window, GTK_LAYER_SHELL_EDGE_LEFT, x);
  gtk_layer_set_margin(window, GTK_LAYER_SHELL_EDGE_TOP, y);
}

}  // namespace zarvo::platform
