#pragma once
// The path of every page call: the gate first, then the framework's own
// commands or the application's handler, and the framework's answer when
// nobody knows the name. Shared by the real framework and the fake.

#include <array>
#include <functional>
#include <string>
#include <string_view>

#include "platform/command_call.hpp"
#include "platform/command_gate.hpp"

namespace zarvo::platform {

// The built-in commands the framework carries out: event listening (events
// reach every page anyway) and the title-bar actions of a window.
inline constexpr std::array<std::string_view, 8> kServedFrameworkCommands{
    "plugin:event|listen", "plugin:event|unlisten",         "plugin:window|minimize",
    "plugin:window|close", "plugin:window|toggle_maximize", "plugin:window|internal_toggle_maximize",
    "plugin:window|hide",  "plugin:window|start_dragging",
};

class CommandChannel {
 public:
  // `framework_commands` answers the built-in "plugin:" commands it
  // implements and returns false for the others.
  CommandChannel(CommandGate gate, CommandHandler framework_commands)
      : gate_(std::move(gate)), framework_commands_(std::move(framework_commands)) {}

  void set_handler(CommandHandler handler) { handler_ = std::move(handler); }

  // Answers every call exactly once, now or later.
  void dispatch(CommandCall call, PageOrigin origin);

 private:
  CommandGate gate_;
  CommandHandler framework_commands_;
  CommandHandler handler_;
};

// The framework's own failures reach the page as a bare JSON string.
std::string json_string(std::string_view text);

}  // namespace zarvo::platform
