/*
 * Mutes by key press and undoes it, either holding the combination through the dictation or
 * tapping it at both ends. mute_via_key notes in the PendingMute what it did, and take_back_keys
 * goes by that note rather than the settings, so changing them in between cannot mix up the two
 * ways.
 */
#include "discord/mute_keys.hpp"

#include <memory>

#include "base/log.hpp"
#include "base/log_targets.hpp"
#include "base/result.hpp"

namespace zarvo::discord {

std::optional<core::Hotkey> parse_mute_hotkey(const core::DiscordSettings& settings) {
  if (!settings.enabled || !settings.mute_while_dictating || settings.mute_via != core::MuteVia::hotkey ||
      !settings.mute_hotkey) {
    return std::nullopt;
  }
  auto parsed = core::parse_hotkey(*settings.mute_hotkey);
  if (!parsed) {
    log::warn(kDiscordMuteLogTarget, "Discord-Kombination ist unbrauchbar",
              {{"error", parsed.error()}, {"combo", *settings.mute_hotkey}});
    return std::nullopt;
  }
  return *parsed;
}

Result<std::optional<PendingMute>> mute_via_key(platform::KeyInputSender& keys, const core::DiscordSettings& settings) {
  const auto combo = parse_mute_hotkey(settings);
  // No usable combination is a success without a mute, so the dictation goes on.
  if (!combo) return std::nullopt;
  const auto binding = core::format_hotkey(*combo);
  if (settings.mute_mode == core::MuteMode::toggle_mute) {
    TRY(input::send_combo(keys, *combo));
    log::debug(kDiscordMuteLogTarget, "Discord umgeschaltet", {{"binding", binding}});
    return PendingMute{.kind = MuteKind::toggled, .held = nullptr, .combo = *combo};
  }
  auto held = input::press_combo(keys, *combo);
  TRY(held);
  log::debug(kDiscordMuteLogTarget, "Discord-Taste gehalten", {{"binding", binding}});
  return PendingMute{
      .kind = MuteKind::held_key, .held = std::make_unique<input::HeldCombo>(std::move(*held)), .combo = *combo};
}

// Expects held_key or toggled; every other kind would reach the tap below. take_back_mute sorts
// those out beforehand.
Result<void> take_back_keys(platform::KeyInputSender& keys, PendingMute mute) {
  if (mute.kind == MuteKind::held_key) {
    // release_combo empties the guard first, so a failed send is not
    // repeated when the guard is dropped.
    if (mute.held) {
      if (auto released = input::release_combo(*mute.held); !released) return released;
    }
    log::debug(kDiscordMuteLogTarget, "Discord-Taste gelöst");
    return {};
  }
  // The tap flips whatever state the client is in, so it must be sent exactly once per toggled
  // mute.
  if (auto sent = input::send_combo(keys, mute.combo); !sent) return sent;
  log::debug(kDiscordMuteLogTarget, "Discord-Umschaltung zurückgenommen",
             {{"binding", core::format_hotkey(mute.combo)}});
  return {};
}

}  // namespace zarvo::discord
