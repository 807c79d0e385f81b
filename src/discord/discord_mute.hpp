#pragma once
// What the dictation session asks of the Discord integration: mute the
// client while the user speaks and take the mute back afterwards.

#include <asio.hpp>

#include <cstdint>
#include <memory>
#include <optional>

#include "base/result.hpp"
#include "core/config/hotkey.hpp"
#include "core/config/settings.hpp"
#include "core/notify.hpp"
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
  // The combination a toggled mute taps again.
  core::Hotkey combo{};
};

class DiscordMute {
 public:
  virtual ~DiscordMute() = default;
  // The start's step: takes over a mute the last dictation left waiting,
  // else mutes as the settings say. None: nothing to undo.
  virtual asio::awaitable<Result<std::optional<PendingMute>>> mute_for_dictation(core::DiscordSettings settings) = 0;
  // The mute parked by the last stop, leaving none; taking one cancels its
  // delayed unmute.
  virtual std::optional<PendingMute> take_pending_mute() = 0;
  virtual asio::awaitable<Result<void>> take_back_mute(PendingMute mute, core::DiscordSettings settings) = 0;
  // The stop's step: takes the mute back in a task of its own, at once or
  // after the follow-on time; the task reports its failure through `report`.
  virtual void schedule_unmute(PendingMute mute, core::DiscordSettings settings, core::ErrorReport report) = 0;
  // A mute combination still held for the follow-on time goes at once, so
  // that its keys cannot mix into text that is typed or pasted.
  virtual Result<void> release_held_keys() = 0;
};

}  // namespace zarvo::discord
