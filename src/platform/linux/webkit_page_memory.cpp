#include "platform/linux/webkit_page_memory.hpp"

#include <cstdlib>
#include <system_error>

namespace zarvo::platform {
namespace {

// The engine reads these switches in the program and in the web process it
// starts, which inherits them; the user's own settings stay. Drawn on the
// processor, the pages reach the window through shared memory, never through
// graphics buffers, so the program need not set up the buffer renderer and
// the software OpenGL driver behind it (some megabytes of its own).
void draw_on_processor_without_graphics_driver() {
  if (has_graphics_driver()) return;
  setenv("WEBKIT_DISABLE_COMPOSITING_MODE", "1", 0);
  setenv("WEBKIT_DISABLE_DMABUF_RENDERER", "1", 0);
}

}  // namespace

WebKitWebContext* new_page_context() {
  draw_on_processor_without_graphics_driver();
  WebKitWebContext* context = webkit_web_context_new();
  webkit_web_context_set_cache_model(context, WEBKIT_CACHE_MODEL_DOCUMENT_VIEWER);
  return context;
}

bool has_graphics_driver(const std::filesystem::path& dev) {
  std::error_code error;
  if (std::filesystem::exists(dev / "nvidiactl", error)) return true;
  for (auto entry = std::filesystem::directory_iterator(dev / "dri", error);
       !error && entry != std::filesystem::directory_iterator(); entry.increment(error)) {
    if (entry->path().filename().string().starts_with("renderD")) return true;
  }
  return false;
}

}  // namespace zarvo::platform
