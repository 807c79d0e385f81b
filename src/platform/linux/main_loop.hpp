#pragma once
// Work for the GTK main thread. Always queued as a source of the default
// context: g_main_context_invoke would run it at once on the calling thread
// while the loop is not running yet.

#include <functional>

namespace zarvo::platform {

void queue_on_main(std::function<void()> work, int priority);

}  // namespace zarvo::platform
