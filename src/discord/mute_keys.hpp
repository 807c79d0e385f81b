#pragma once
// The key way of muting: the combination the user gave Discord as its
// push-to-mute or toggle-mute key, pressed by the program.

#include <optional>
#include <string_view>

#include "base/result.hpp"
#include "core/config/hotkey.hpp"
#include "core/config/settings.hpp"
#include "discord/discord_mute.hpp"
#include "platform/key_input.hpp"

namespace zarvo::discord {

// The combination when the key way is on and it is set; one that does not
// parse is logged and gives none.
std::optional<core::Hotkey> parse_mute_hotkey(const core::DiscordSettings& settings);

// Holds or taps the combination as `muteMode` says; none when the key way
// has no combination.
Result<std::optional<PendingMute>> mute_via_key(platform::KeyInputSender& keys, const core::DiscordSettings& settings);

// Lets held keys go (last pressed first, never twice) or taps a toggled
// combination again.
Result<void> take_back_keys(platform::KeyInputSender& keys, PendingMute mute);

}  // namespace zarvo::discord
