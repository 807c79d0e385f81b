#pragma once
// How many Discord client endpoints the namespace holds right now.

#include <cstdint>
#include <string_view>

#include "platform/discord_ipc.hpp"

namespace zarvo::discord {

// Names "discord-ipc-" and one ASCII digit, at most 10; a namespace that
// cannot be listed counts none.
std::uint8_t count_discord_endpoints(platform::DiscordIpc& ipc);

}  // namespace zarvo::discord
