#include "platform/unix/termination_signals.hpp"

#include <glib-unix.h>
#include <signal.h>

#include <memory>

namespace zarvo::platform {

void quit_on_termination_signals(std::function<void()> quit) {
  const auto shared = std::make_shared<std::function<void()>>(std::move(quit));
  for (const int number : {SIGTERM, SIGHUP, SIGINT}) {
    // Lives as long as the process: the sources are never removed.
    auto* held = new std::shared_ptr<std::function<void()>>(shared);
    g_unix_signal_add(
        number,
        [](gpointer data) -> gboolean {
          (**static_cast<std::shared_ptr<std::function<void()>>*>(data))();
          return G_SOURCE_CONTINUE;
        },
        held);
  }
}

}  // namespace zarvo::platform
