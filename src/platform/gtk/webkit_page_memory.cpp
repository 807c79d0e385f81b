#include "platform/gtk/webkit_page_memory.hpp"

#include <malloc.h>

#include <system_error>

#include "base/own_switches.hpp"

namespace zarvo::platform {
namespace {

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

// Drawn on the processor, the pages reach the window through shared memory,
// never through graphics buffers, so the program need not set up the buffer
// renderer. Nor does the toolkit need OpenGL for its windows: asking the
// server which visuals suit OpenGL would load the software driver.
void draw_on_processor_without_graphics_driver() {
  if (has_graphics_driver()) return;
  set_own_switch("GDK_GL", "disable");
  set_own_switch("WEBKIT_DISABLE_COMPOSITING_MODE", "1");
  set_own_switch("WEBKIT_DISABLE_DMABUF_RENDERER", "1");
}

// The pages' scripts run briefly, on a click or an event; the script
// engine's optimising compiler never pays off for them, while its code and
// data cost the web process some megabytes. The quick first-tier compiler
// stays.
void run_scripts_without_optimising_compiler() { set_own_switch("JSC_useDFGJIT", "0"); }

}  // namespace

void set_page_engine_switches() {
  draw_on_processor_without_graphics_driver();
  run_scripts_without_optimising_compiler();
}

void return_freed_memory_after_load(WebKitWebView* view) {
  g_signal_connect(view, "load-changed", G_CALLBACK(trim_heap_when_settled), nullptr);
}

WebKitWebContext* new_page_context() {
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
