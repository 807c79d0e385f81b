#include "platform/linux/webkit_page_memory.hpp"

#include <cstdlib>
#include <system_error>

namespace zarvo::platform {
namespace {

// The engine reads this switch in the program and in the web process it
// starts, which inherits it; the user's own setting stays.
void draw_on_processor_without_graphics_driver() {
  if (!has_graphics_driver()) setenv("WEBKIT_DISABLE_COMPOSITING_MODE", "1", 0);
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
