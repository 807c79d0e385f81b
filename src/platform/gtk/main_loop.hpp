#pragma once
// Work for the GTK main thread. Everything another thread hands over goes
// through one queue, run in the order it was queued: an event the back end
// sent before a reply or a window operation reaches the page first. The
// queue runs from a source of the default context: g_main_context_invoke
// would run work at once on the calling thread while the loop is not
// running yet.

#include <functional>

namespace zarvo::platform {

void queue_on_main(std::function<void()> work);

// Runs what is queued so far, on the main thread, before work that must
// follow it runs there at once.
void run_queued_on_main();

}  // namespace zarvo::platform
