#pragma once
// How the web engine spends memory and processor time on the program's own
// pages: a handful of small local pages that never browse, shown on desktops
// that often draw without a graphics card.

#include <webkit2/webkit2.h>

#include <filesystem>

namespace zarvo::platform {

// A web context that keeps no page or resource caches worth a browser and
// nothing on disk: the pages store nothing, so the network process need
// not open the engine's databases.
// No memory-pressure limits: with the pages' usual size above the
// conservative threshold, the engine's monitor and the web process's
// collections kept several cores busy instead of saving memory.
WebKitWebContext* new_page_context();

// Sets the switches the web engine and the toolkit read at start-up: the
// pages' scripts run without the optimising compiler and, without a
// graphics driver, pages and windows are drawn on the processor (see
// below). Call it before the toolkit opens the display.
void set_page_engine_switches();

// A moment after the view's page has loaded (and has been drawn), hands the
// heap memory freed while the page was set up back to the system; the
// allocator would keep megabytes of it for a program that seldom needs them.
void return_freed_memory_after_load(WebKitWebView* view);

// Whether `dev` shows a graphics driver: a render node, or NVIDIA's device.
// Without one the engine's compositing runs on a software OpenGL that
// repaints with a thread per core and holds some fifty megabytes of buffers
// in the web process; drawing on the processor directly is far cheaper.
bool has_graphics_driver(const std::filesystem::path& dev = "/dev");

}  // namespace zarvo::platform
