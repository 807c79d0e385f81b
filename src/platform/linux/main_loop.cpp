/*
 * Hands work to the default GLib main context as a one-shot idle source.
 */
#include "platform/linux/main_loop.hpp"

#include <glib.h>

namespace zarvo::platform {

void queue_on_main(std::function<void()> work, int priority) {
  GSource* source = g_idle_source_new();
  g_source_set_priority(source, priority);
  // The source owns the heap copy of the work; its destroy notify deletes it, even if it never
  // ran.
  g_source_set_callback(
      source,
      [](gpointer p) -> gboolean {
        (*static_cast<std::function<void()>*>(p))();
        return G_SOURCE_REMOVE;
      },
      new std::function<void()>(std::move(work)), [](gpointer p) { delete static_cast<std::function<void()>*>(p); });
  g_source_attach(source, nullptr);
  g_source_unref(source);
}

}  // namespace zarvo::platform
