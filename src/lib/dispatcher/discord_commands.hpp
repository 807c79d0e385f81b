#pragma once
// Registers the handlers of the seven Discord commands. Their managed
// states: "state" is the core::AppState, "discordService" the
// discord::DiscordService; the commands without a state use `service`.

#include <memory>

#include "discord/discord_service.hpp"
#include "lib/dispatcher/dispatcher.hpp"

namespace zarvo::lib {

Result<void> register_discord_commands(Dispatcher& dispatcher, std::shared_ptr<discord::DiscordService> service);

}  // namespace zarvo::lib
