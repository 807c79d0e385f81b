#pragma once
// The dictation's Discord mute: taken at the start, handed to the unmute at
// the stop, taken back at once when a session ends without a stop.

#include <asio.hpp>

#include <optional>

#include "core/config/settings.hpp"
#include "discord/discord_mute.hpp"
#include "session/session_services.hpp"

namespace zarvo::session {

class DiscordSteps {
 public:
  // Takes over a mute still parked by the previous dictation, else mutes;
  // a failure is logged and reported, the dictation goes on.
  asio::awaitable<void> mute_discord(const SessionServices& services, const core::Settings& settings);
  // At the stop: unmutes now, or parks the mute for the delayed unmute.
  void hand_over_unmute(const SessionServices& services, const core::Settings& settings);
  // Takes back the own mute and then the parked one, each when present.
  asio::awaitable<void> take_back_mutes(const SessionServices& services);

  bool muted() const { return own_.has_value(); }

 private:
  std::optional<discord::PendingMute> own_;
};

}  // namespace zarvo::session
