#pragma once
// The program's mark: a light microphone on a dark rounded tile, drawn at
// any size (the window and tray icon, and the icon files of the
// installation). packaging/icons/de.zarvo.voice.svg is the same drawing.

#include "platform/rgba_image.hpp"

namespace zarvo::lib {

platform::RgbaImage app_icon(int side);

}  // namespace zarvo::lib
