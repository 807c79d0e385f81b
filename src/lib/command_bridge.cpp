/*
 * Passes a page's command call to the dispatcher and routes the answer back through the call's own
 * reply. The handler keeps a reference to the dispatcher, which must outlive it.
 */
#include "lib/command_bridge.hpp"

#include <memory>

#include "base/log.hpp"
#include "lib/logging_setup.hpp"

namespace zarvo::lib {

platform::CommandHandler dispatcher_command_handler(Dispatcher& dispatcher) {
  return [&dispatcher](platform::CommandCall& call) {
    log::trace(kLibLogTarget, "Befehl aus der Seite", {{"fenster", call.window}, {"befehl", call.command}});
    // The dispatcher's answer function may be copied; the one answer is not.
    auto reply = std::make_shared<platform::Reply>(std::move(call.reply));
    const bool known = dispatcher.invoke({call.command, call.args_json, [reply](bool ok, std::string json) {
                                            ok ? reply->ok(std::move(json)) : reply->err(std::move(json));
                                          }});
    // The reply was moved out before the dispatcher could say whether it knows the command, so it
    // has to be put back.
    if (!known) call.reply = std::move(*reply);
    return known;
  };
}

}  // namespace zarvo::lib
