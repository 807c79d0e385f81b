#pragma once
// The overlay windows on a Wayland compositor, as layer surfaces of
// gtk-layer-shell: a compositor places no ordinary window above all others,
// nor where the program asks; a layer surface it does.

#include <gtk/gtk.h>

#include "platform/session_kind.hpp"
#include "platform/window_config.hpp"

namespace zarvo::platform {

// Whether the window of `config` becomes a layer surface: an overlay
// window (voice bar, edit window: always on top, undecorated, out of the
// taskbar) on a compositor with the overlay layer.
bool is_layer_window(WindowSystem windows, const WindowConfig& config);
// Makes `window` a surface of the overlay layer; before it is shown.
void make_layer_window(GtkWindow* window, const WindowConfig& config);
// A layer window that can be focused takes the keyboard while it is shown
// (the edit window's field), one that cannot never gets it.
void set_layer_keyboard(GtkWindow* window, bool focusable);
// Measured from the corner of the output the surface is on.
void place_layer_window(GtkWindow* window, int x, int y);

}  // namespace zarvo::platform
