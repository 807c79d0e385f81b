#pragma once
// Decides, before any command code runs, whether a page may make a call.
// The program's own commands carry no prefix; the framework's built-in ones
// are "plugin:<name>|<command>" and need an entry in the allowed table for
// the calling window. Pages that are not our own get nothing at all.

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zarvo::platform {

inline constexpr std::string_view kFrameworkCommandPrefix = "plugin:";

enum class PageOrigin { local, remote };

struct AllowRecord {
  std::vector<std::string> windows;  // labels, matched exactly
  PageOrigin origin = PageOrigin::local;

  bool operator==(const AllowRecord&) const = default;
};

using AllowedCommandTable = std::map<std::string, std::vector<AllowRecord>, std::less<>>;

class CommandGate {
 public:
  explicit CommandGate(AllowedCommandTable allowed) : allowed_(std::move(allowed)) {}

  // The refusal text for the page, or none when the call may go on.
  std::optional<std::string> refusal(std::string_view command, std::string_view window, PageOrigin origin) const;

  static bool is_framework_command(std::string_view command) { return command.starts_with(kFrameworkCommandPrefix); }

 private:
  bool allows(std::string_view command, std::string_view window) const;

  AllowedCommandTable allowed_;
};

std::string not_allowed_text(std::string_view command);
std::string not_found_text(std::string_view command);

}  // namespace zarvo::platform
