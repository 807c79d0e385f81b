#pragma once
// The Discord commands of the pages: the status, the test of the mute
// combination, the client secret, the link with the user's approval, its
// removal, and muting by hand. Replies are JSON texts.

#include <asio.hpp>

#include <memory>
#include <string>

#include "base/result.hpp"
#include "core/app_state.hpp"
#include "discord/discord_service.hpp"

namespace zarvo::commands {

asio::awaitable<Result<std::string>> get_discord_status(std::shared_ptr<core::AppState> state,
                                                        std::shared_ptr<discord::DiscordService> service);
Result<std::string> test_discord_hotkey(core::AppState& state, discord::DiscordService& service);
Result<void> set_discord_client_secret(discord::DiscordService& service, std::string_view secret);
bool has_discord_secret(discord::DiscordService& service);
asio::awaitable<Result<void>> link_discord(std::shared_ptr<core::AppState> state,
                                           std::shared_ptr<discord::DiscordService> service);
asio::awaitable<Result<void>> unlink_discord(std::shared_ptr<discord::DiscordService> service);
// Discord's own report of the mute flag after the change.
asio::awaitable<Result<bool>> set_discord_mute(std::shared_ptr<core::AppState> state,
                                               std::shared_ptr<discord::DiscordService> service, bool mute);

}  // namespace zarvo::commands
