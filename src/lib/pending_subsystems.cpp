#include "lib/pending_subsystems.hpp"

#include "base/log.hpp"
#include "lib/logging_setup.hpp"

namespace zarvo::lib {
namespace {

class PendingStatistics final : public stats::DictationRecorder, public stats::CountDeletion {
 public:
  // Nothing is counted, so the pages get no summary.
  std::string record_dictation(const stats::DictationCounts&) override {
    log::debug(kLibLogTarget, "Nutzungszahlen sind in dieser Fassung nicht enthalten, nichts verbucht");
    return "null";
  }
  void delete_word_counts() override {}
  void delete_target_counts() override {}
};

// No usage data leaves the machine, so there is nothing to count for it.
class PendingTelemetry final : public telemetry::ErrorCounts {
 public:
  void count_and_save(std::string_view) override {}
};

AppError no_discord() { return {ErrorKind::discord, "die Discord-Anbindung ist in dieser Fassung nicht enthalten"}; }

// A user who switched muting on learns through the session's error report
// that nothing was muted; a key combination is never pressed.
class PendingDiscord final : public discord::DiscordMute {
 public:
  std::optional<discord::PendingMute> take_pending_mute() override { return std::nullopt; }
  asio::awaitable<Result<discord::VoiceState>> read_voice_state() override { co_return fail(no_discord()); }
  asio::awaitable<Result<void>> set_mute_reconnecting(bool) override { co_return fail(no_discord()); }
  Result<std::optional<discord::PendingMute>> mute_via_key(const core::DiscordSettings&) override {
    return fail(no_discord());
  }
  asio::awaitable<Result<void>> take_back_mute(discord::PendingMute, core::Settings) override {
    co_return Result<void>{};
  }
  void spawn_unmute_task(discord::PendingMute, core::DiscordSettings) override {}
  void park_with_delayed_unmute(discord::PendingMute, core::DiscordSettings) override {}
};

// No add-on runs, so no one answers.
class PendingAddons final : public addons::AddonEvents {
 public:
  asio::awaitable<std::optional<std::string>> deliver_event(std::string, core::AddonSettings,
                                                            std::optional<std::string>) override {
    co_return std::nullopt;
  }
};

}  // namespace

PendingSubsystems pending_subsystems() {
  auto statistics = std::make_shared<PendingStatistics>();
  return {statistics, statistics, std::make_shared<PendingTelemetry>(),
          std::make_shared<PendingDiscord>(), std::make_shared<PendingAddons>()};
}

}  // namespace zarvo::lib
