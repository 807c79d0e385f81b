#pragma once
// Page calls from the framework's command channel to the dispatcher.

#include "lib/dispatcher/dispatcher.hpp"
#include "platform/command_call.hpp"

namespace zarvo::lib {

// The handler to give the framework. A call the dispatcher does not know is
// handed back with its answer untouched, for the framework's own reply;
// every other call is answered exactly once, by the dispatcher, now or
// later and from any thread.
platform::CommandHandler dispatcher_command_handler(Dispatcher& dispatcher);

}  // namespace zarvo::lib
