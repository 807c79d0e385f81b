#pragma once
// What the dictation session asks of the Discord integration: mute the
// client while the user speaks and take the mute back afterwards.

#include <asio.hpp>

#include <cstdint>
#include <memory>
#include <optional>

#include "base/result.hpp"
#include "core/config/settings.hpp"
#include "input/send_input.hpp"

namespace zarvo::discord {

enum class MuteKind : std::uint8_t {
  held_key,       // the mute combination is held down
  toggled,        // the mute combination was tapped
  rpc_muted,      // muted over the local connection
  already_muted,  // the client was muted before: nothing to take back
};

// What one dictation did to the client. Dropping a held-key mute lets the
// keys go.
struct PendingMute {
  MuteKind kind = MuteKind::already_muted;
  std::unique_ptr<input::HeldCombo> held;
};

struct VoiceState {
  bool mute = false;
  bool deaf = false;
};

class DiscordMute {
 public:
  virtual ~DiscordMute() = default;
  // The mute parked by the last stop, leaving none; taking one cancels its
  // delayed unmute.
  virtual std::optional<PendingMute> take_pending_mute() = 0;
  virtual asio::awaitable<Result<VoiceState>> read_voice_state() = 0;
  virtual asio::awaitable<Result<void>> set_mute_reconnecting(bool mute) = 0;
  // None when no usable mute combination is configured.
  virtual Result<std::optional<PendingMute>> mute_via_key(const core::DiscordSettings& settings) = 0;
  virtual asio::awaitable<Result<void>> take_back_mute(PendingMute mute, core::Settings settings) = 0;
  // Both start a task and return at once; the tasks report their failures.
  virtual void spawn_unmute_task(PendingMute mute, core::DiscordSettings settings) = 0;
  // Parks the mute with a fresh cancel signal (a mute parked before is
  // released, its signal dropped unfired) and starts the delayed unmute.
  virtual void park_with_delayed_unmute(PendingMute mute, core::DiscordSettings settings) = 0;
};

}  // namespace zarvo::discord
