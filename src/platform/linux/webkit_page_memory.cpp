#include "platform/linux/webkit_page_memory.hpp"

#include <malloc.h>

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

constexpr guint kSettleSeconds = 2;

void trim_heap_when_settled(WebKitWebView*, WebKitLoadEvent event, gpointer) {
  if (event != WEBKIT_LOAD_FINISHED) return;
  g_timeout_add_seconds(
      kSettleSeconds,
      [](gpointer) {
        malloc_trim(0);
        return G_SOURCE_REMOVE;
      },
      nullptr);
}

}  // namespace

void return_freed_memory_after_load(WebKitWebView* view) {
  g_signal_connect(view, "load-changed", G_CALLBACK(trim_heap_when_settled), nullptr);
}

WebKitWebContext* new_page_context() {
  draw_on_processor_without_graphics_driver();
  WebKitWebContext* context = webkit_web_context_new_ephemeral();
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
