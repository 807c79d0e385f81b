/*
 * Passes a page call through the gate to one of two handlers and sends the error text for refused
 * or unknown commands.
 */
#include "platform/command_channel.hpp"

#include "base/json_writer.hpp"

namespace zarvo::platform {

std::string json_string(std::string_view text) { return json::quoted(text); }

void CommandChannel::dispatch(CommandCall call, PageOrigin origin) {
  if (auto refusal = gate_.refusal(call.command, call.window, origin)) {
    call.reply.err(json_string(*refusal));
    return;
  }
  const auto& handler = CommandGate::is_framework_command(call.command) ? framework_commands_ : handler_;
  if (handler && handler(call)) return;
  // A handler may have answered, or moved the reply away, and still return false.
  if (!call.reply.answered()) call.reply.err(json_string(not_found_text(call.command)));
}

}  // namespace zarvo::platform
