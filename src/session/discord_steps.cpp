#include "session/discord_steps.hpp"

#include <utility>

#include "base/log.hpp"

// g++ 12 pairs Asio's coroutine-frame allocation with the wrong delete once
// it inlines the frame's allocator (a known false positive).
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

namespace zarvo::session {

asio::awaitable<void> DiscordSteps::mute_discord(const SessionServices& services, const core::Settings& settings) {
  auto& discord = *services.discord;
  if (auto parked = discord.take_pending_mute()) {
    log::debug(kSessionLogTarget, "Discord ist noch vom vorigen Diktat stumm, wird übernommen");
    own_ = std::move(parked);
    co_return;
  }
  Result<std::optional<discord::PendingMute>> muted = std::nullopt;
  if (settings.discord.mute_via == core::MuteVia::rpc) {
    const auto voice = co_await discord.read_voice_state();
    if (voice && (voice->mute || voice->deaf)) {
      log::info(kSessionLogTarget, "Discord war schon still — es bleibt, wie es ist",
                {{"mute", voice->mute}, {"deaf", voice->deaf}});
      muted = discord::PendingMute{.kind = discord::MuteKind::already_muted, .held = nullptr};
    } else {
      if (!voice) {
        log::warn(kSessionLogTarget, "Discord-Zustand nicht lesbar, es wird stummgeschaltet", {{"error", voice.error()}});
      }
      if (auto set = co_await discord.set_mute_reconnecting(true); set) {
        muted = discord::PendingMute{.kind = discord::MuteKind::rpc_muted, .held = nullptr};
      } else {
        muted = std::unexpected(set.error());
      }
    }
  } else {
    muted = discord.mute_via_key(settings.discord);
  }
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
  own_.reset();
  if (mute.kind == discord::MuteKind::already_muted || settings.discord.unmute_delay_ms == 0) {
    services.discord->spawn_unmute_task(std::move(mute), settings.discord);
  } else {
    services.discord->park_with_delayed_unmute(std::move(mute), settings.discord);
  }
}

asio::awaitable<void> DiscordSteps::take_back_mutes(const SessionServices& services) {
  auto parked = services.discord->take_pending_mute();
  const auto settings = services.settings();
  auto own = std::exchange(own_, std::nullopt);
  for (auto* mute : {&own, &parked}) {
    if (!*mute) continue;
    if (auto back = co_await services.discord->take_back_mute(std::move(**mute), settings); !back) {
      log::error(kSessionLogTarget, "Discord liess sich nicht wieder lautstellen", {{"error", back.error()}});
      report_error(services.report, back.error());
    }
  }
}

}  // namespace zarvo::session

#pragma GCC diagnostic pop
