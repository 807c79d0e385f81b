#pragma once
// The one Discord service of the program: at most one ready connection to
// the local client behind an asynchronous lock, the voice state read over
// it, muting with one reconnect, the logged-in connection with its token
// refresh, and what dictations do to the client (the mute at a start, its
// take-back, the follow-on time that a new dictation can take over).

#include <asio.hpp>

#include <chrono>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "base/cancel_token.hpp"
#include "base/clock.hpp"
#include "base/runtime/async_mutex.hpp"
#include "discord/discord_mute.hpp"
#include "discord/oauth.hpp"
#include "discord/rpc.hpp"
#include "platform/credential_store.hpp"
#include "platform/discord_ipc.hpp"
#include "platform/key_input.hpp"

namespace zarvo::discord {

// Tokens with at most this much time left are renewed before they are used.
inline constexpr std::uint64_t kRefreshMarginSeconds = 86'400;

struct DiscordParts {
  std::shared_ptr<platform::CredentialStore> credentials;
  std::shared_ptr<platform::DiscordIpc> ipc;
  // Where the mute combination is pressed.
  std::shared_ptr<platform::KeyInputSender> keys;
  std::shared_ptr<const Clock> clock;
  std::string token_endpoint = std::string(kTokenEndpoint);
};

class DiscordService final : public DiscordMute, public std::enable_shared_from_this<DiscordService> {
 public:
  // The follow-on tasks run on `executor`.
  DiscordService(asio::any_io_executor executor, DiscordParts parts);

  const DiscordParts& parts() const { return parts_; }

  // A new authenticated connection, the stored tokens renewed first when
  // they are due; it is the caller's to keep.
  asio::awaitable<Result<RpcConnection>> ensure_session(core::DiscordSettings settings);
  // Over the held connection, connecting first when none is held.
  asio::awaitable<Result<VoiceState>> read_voice_state(core::DiscordSettings settings);
  // A failure on the held connection drops it and tries once more on a new one.
  asio::awaitable<Result<void>> set_mute_reconnecting(core::DiscordSettings settings, bool mute);
  asio::awaitable<void> disconnect();
  // Holds `connection` from now on, closing the one held before.
  asio::awaitable<void> store_connection(RpcConnection connection);
  // A connection is held and logged in.
  asio::awaitable<bool> rpc_connected();

  asio::awaitable<Result<std::optional<PendingMute>>> mute_for_dictation(core::DiscordSettings settings) override;
  std::optional<PendingMute> take_pending_mute() override;
  asio::awaitable<Result<void>> take_back_mute(PendingMute mute, core::DiscordSettings settings) override;
  void schedule_unmute(PendingMute mute, core::DiscordSettings settings, core::ErrorReport report) override;
  Result<void> release_held_keys() override;

 private:
  asio::awaitable<Result<Tokens>> refresh(std::string application_id, std::string refresh_token);
  asio::awaitable<void> unmute_task(PendingMute mute, core::DiscordSettings settings, core::ErrorReport report);
  asio::awaitable<void> delayed_unmute_task(std::chrono::milliseconds delay, CancelToken cancel,
                                            core::DiscordSettings settings, core::ErrorReport report);
  void spawn(asio::awaitable<void> task);

  asio::any_io_executor executor_;
  DiscordParts parts_;
  runtime::AsyncMutex connection_lock_;
  std::optional<RpcConnection> connection_;  // only while connection_lock_ is held
  // Never held across a wait.
  std::mutex pending_mutex_;
  std::optional<std::pair<PendingMute, CancelToken>> pending_;
};

// Whether the set-up starts the connection task: the RPC way is on and an
// application id is set (an empty one too).
bool wants_connect_task(const core::DiscordSettings& settings);

// Runs once at start: one logged-in connection into the service, or a line
// in the log; no retry.
asio::awaitable<void> discord_connect_task(std::shared_ptr<DiscordService> service, core::DiscordSettings settings);

// The text both the refresh and the link give when no client secret is stored.
AppError missing_client_secret();

}  // namespace zarvo::discord
