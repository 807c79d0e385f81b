/*
 * Holds at most one mute in `own_`, from a successful mute at the start until it is given away.
 * The stop moves it into the scheduled unmute; an ending without a stop takes back both this mute
 * and the parked one. Failures are logged and reported but not returned, so callers carry on.
 */
#include "session/discord_steps.hpp"

#include <utility>

#include "base/log.hpp"

namespace zarvo::session {

asio::awaitable<void> DiscordSteps::mute_discord(const SessionServices& services, const core::Settings& settings) {
  auto muted = co_await services.discord->mute_for_dictation(settings.discord);
  if (!muted) {
    log::error(kSessionLogTarget, "Discord liess sich nicht stummschalten", {{"error", muted.error()}});
    report_error(services.report, muted.error());
    co_return;
  }
  own_.reset();  // lets keys still held go first
  own_ = std::move(*muted);
}

void DiscordSteps::hand_over_unmute(const SessionServices& services, const core::Settings& settings) {
  if (!own_) return;
  auto mute = std::move(*own_);
  // A moved-from optional still counts as filled; without the reset muted() would stay true and a
  // second call would schedule an empty mute.
  own_.reset();
  services.discord->schedule_unmute(std::move(mute), settings.discord, services.report);
}

asio::awaitable<void> DiscordSteps::take_back_mutes(const SessionServices& services) {
  auto parked = services.discord->take_pending_mute();
  const auto settings = services.settings();
  auto own = std::exchange(own_, std::nullopt);
  for (auto* mute : {&own, &parked}) {
    if (!*mute) continue;
    if (auto back = co_await services.discord->take_back_mute(std::move(**mute), settings.discord); !back) {
      log::error(kSessionLogTarget, "Discord liess sich nicht wieder lautstellen", {{"error", back.error()}});
      report_error(services.report, back.error());
    }
  }
}

}  // namespace zarvo::session
