/*
 * Counts the pipe names that look like a Discord client endpoint, from one fresh listing per call
 * with nothing remembered in between.
 */
#include "discord/detect.hpp"

#include <algorithm>

#include "base/log.hpp"
#include "base/log_targets.hpp"

namespace zarvo::discord {
namespace {

constexpr std::string_view kPrefix = "discord-ipc-";
constexpr std::uint8_t kMostCounted = 10;

// The length check leaves room for exactly one character after the prefix: "discord-ipc-7" counts,
// "discord-ipc-10" does not.
bool is_endpoint_name(std::string_view name) {
  return name.size() == kPrefix.size() + 1 && name.starts_with(kPrefix) && name.back() >= '0' && name.back() <= '9';
}

}  // namespace

std::uint8_t count_discord_endpoints(platform::DiscordIpc& ipc) {
  const auto names = ipc.list_names();
  if (!names) {
    log::debug(kDiscordDetectLogTarget, "Der Namensraum der Named Pipes liess sich nicht auflisten");
    return 0;
  }
  const auto found = std::ranges::count_if(*names, is_endpoint_name);
  return static_cast<std::uint8_t>(std::min<std::ptrdiff_t>(found, kMostCounted));
}

}  // namespace zarvo::discord
