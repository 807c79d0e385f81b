#include "platform/command_gate.hpp"

#include <algorithm>

namespace zarvo::platform {

std::string not_allowed_text(std::string_view command) {
  return "Command " + std::string(command) + " not allowed by ACL";
}

std::string not_found_text(std::string_view command) { return "Command " + std::string(command) + " not found"; }

std::optional<std::string> CommandGate::refusal(std::string_view command, std::string_view window,
                                                PageOrigin origin) const {
  // Content from elsewhere must never reach the back end, own commands
  // included: they can read secrets, install add-ons and start programs.
  if (origin != PageOrigin::local) return not_allowed_text(command);
  if (!is_framework_command(command) || allows(command, window)) return std::nullopt;
  return not_allowed_text(command);
}

bool CommandGate::allows(std::string_view command, std::string_view window) const {
  const auto entry = allowed_.find(command);
  if (entry == allowed_.end()) return false;
  return std::ranges::any_of(entry->second, [&](const AllowRecord& record) {
    return record.origin == PageOrigin::local && std::ranges::find(record.windows, window) != record.windows.end();
  });
}

}  // namespace zarvo::platform
