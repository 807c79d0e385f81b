/*
 * Answers the Discord commands with the parts of one DiscordService: IPC access, key sender, token
 * endpoint, clock and credential store. A command that needs settings copies them once at its
 * start, so a change saved while it waits does not reach it. Linking drops the old connection,
 * opens a new one, asks for approval, trades the code for tokens, stores them, authenticates and
 * hands the connection to the service. The coroutines reach the keyring through
 * secrets::ask_keyring or the pool read, while the plain functions call the store directly and
 * block their caller.
 */
#include "commands/discord.hpp"

#include <algorithm>

#include "base/json_writer.hpp"
#include "base/log.hpp"
#include "base/log_targets.hpp"
#include "base/result.hpp"
#include "base/text.hpp"
#include "discord/detect.hpp"
#include "discord/mute_keys.hpp"
#include "discord/oauth.hpp"
#include "input/send_input.hpp"
#include "secrets/keyring_queue.hpp"
#include "secrets/secret_store.hpp"

namespace zarvo::commands {
namespace {

using secrets::SecretKind;

// Every store call of a task goes to the keyring queue: the keyring may wait
// for its unlock.
asio::awaitable<bool> is_linked(std::shared_ptr<platform::CredentialStore> store) {
  // The lambda owns a share of the store, so the store stays alive until the queued call has run.
  auto load = [store = std::move(store)] {
    const auto tokens = discord::load_tokens(*store);
    // There are two layers: the outer one tells whether the load worked, the inner one whether
    // tokens are stored. A failed load therefore counts as not linked and does not fail the
    // status.
    return tokens && tokens->has_value();
  };
  co_return co_await secrets::ask_keyring(std::move(load));
}

bool will_mute(const core::DiscordSettings& settings, bool hotkey_usable, bool linked) {
  if (settings.mute_via == core::MuteVia::hotkey) return hotkey_usable;
  // The RPC way needs four things at once. A stored link with no application id in the settings
  // still gives false.
  return settings.enabled && settings.mute_while_dictating && settings.rpc_application_id.has_value() && linked;
}

}  // namespace

asio::awaitable<Result<std::string>> get_discord_status(std::shared_ptr<core::AppState> state,
                                                        std::shared_ptr<discord::DiscordService> service) {
  const auto settings = state->settings.copy().discord;
  // Counted before the two waits below, so in one reply this number can be older than the
  // connection flag.
  const auto pipes = discord::count_discord_endpoints(*service->parts().ipc);
  const auto combo = discord::parse_mute_hotkey(settings);
  auto asking = is_linked(service->parts().credentials);
  const bool linked = co_await std::move(asking);
  const bool connected = co_await service->rpc_connected();
  json::Writer out;
  out.begin_object();
  out.key("running");
  out.boolean(pipes > 0);
  out.key("pipes");
  out.number(static_cast<std::uint64_t>(pipes));
  out.key("willMute");
  out.boolean(will_mute(settings, combo.has_value(), linked));
  out.key("normalizedHotkey");
  // Without a usable combination the key is still written, with null as its value.
  if (combo) {
    out.string(core::format_hotkey(*combo));
  } else {
    out.null();
  }
  out.key("rpcLinked");
  out.boolean(linked);
  out.key("rpcConnected");
  out.boolean(connected);
  out.end_object();
  co_return out.take();
}

Result<std::string> test_discord_hotkey(core::AppState& state, discord::DiscordService& service) {
  const auto settings = state.settings.copy().discord;
  if (!settings.mute_hotkey) return fail(AppError::config_invalid("Es ist keine Discord-Kombination hinterlegt."));
  const auto combo = core::parse_hotkey(*settings.mute_hotkey);
  // A combination that does not parse ends the test with the parser's own error, where the status
  // would just report null.
  TRY(combo);
  TRY(input::send_combo(*service.parts().keys, *combo));
  const auto binding = core::format_hotkey(*combo);
  // Reached after a successful send, so the log line stands for keys that really went out.
  log::info(kDiscordMuteLogTarget, "Discord-Kombination zur Probe gesendet", {{"binding", binding}});
  // The reply is a single quoted JSON string, not an object.
  std::string reply;
  json::append_quoted(reply, binding);
  return reply;
}

Result<void> set_discord_client_secret(discord::DiscordService& service, std::string_view secret) {
  const auto trimmed = text::trim(secret);
  auto& store = *service.parts().credentials;
  // Must stay ahead of the digit test: all_of is true for an empty range, so an emptied field
  // would be refused as an application id instead of deleting the secret.
  if (trimmed.empty()) return secrets::delete_secret(store, SecretKind::discord_client_secret);
  // Only ASCII digits: an application id, which people paste here by mistake.
  if (std::ranges::all_of(trimmed, [](char c) { return c >= '0' && c <= '9'; })) {
    return fail(AppError::config_invalid(
        "Das sieht nach der Anwendungskennung aus, nicht nach dem Client-Schlüssel. Den findest du im "
        "Entwicklerportal unter OAuth2."));
  }
  // The trimmed text is stored, so blanks or a line break around a pasted secret do not become
  // part of it.
  return secrets::store_secret(store, SecretKind::discord_client_secret, trimmed);
}

bool has_discord_secret(discord::DiscordService& service) {
  const auto secret = secrets::read_secret(*service.parts().credentials, SecretKind::discord_client_secret);
  // A store that cannot be read gives the same false as a secret that is not there.
  return secret && secret->has_value();
}

asio::awaitable<Result<void>> link_discord(std::shared_ptr<core::AppState> state,
                                           std::shared_ptr<discord::DiscordService> service) {
  const auto settings = state->settings.copy().discord;
  // Tested before the disconnect, so a missing id leaves a running connection alone.
  if (!settings.rpc_application_id) {
    co_return fail(AppError::config_invalid("Trage zuerst die Anwendungskennung aus Discords Entwicklerportal ein."));
  }
  const std::string application_id = *settings.rpc_application_id;
  // From here on a failed step returns without putting the old connection back. Stored tokens are
  // not overwritten until the exchange has succeeded.
  co_await service->disconnect();
  const auto& parts = service->parts();
  auto connection = co_await discord::connect_ipc(*parts.ipc, application_id);
  CO_TRY(connection);
  log::info(kDiscordServiceLogTarget, "Discord fragt den Nutzer um Freigabe");
  auto code = co_await discord::authorize(*connection, application_id);
  CO_TRY(code);
  auto reading = secrets::read_secret_on_pool(parts.credentials, SecretKind::discord_client_secret);
  auto secret = co_await std::move(reading);
  CO_TRY(secret);
  // CO_TRY above ends on a store that could not be read. An empty optional means that the read
  // worked and no secret is stored, which gets its own error.
  if (!*secret) co_return fail(discord::missing_client_secret());
  // The fields of an OAuth2 authorization-code grant. Such a code is good for one exchange, so
  // after a failure here linking has to start again from the approval.
  std::vector<discord::FormField> fields = {{"client_id", application_id},
                                            {"client_secret", std::move(**secret)},
                                            {"grant_type", "authorization_code"},
                                            {"code", std::move(*code)},
                                            {"redirect_uri", std::string(discord::kRedirectUri)}};
  auto tokens = co_await discord::request_tokens(parts.token_endpoint, std::move(fields), *parts.clock);
  CO_TRY(tokens);
  // Copies the tokens instead of moving them, because the access token is still needed for the
  // authentication below.
  auto save = [store = parts.credentials, tokens = *tokens] { return discord::store_tokens(*store, tokens); };
  CO_TRY(co_await secrets::ask_keyring(std::move(save)));
  CO_TRY(co_await discord::authenticate(*connection, tokens->access_token));
  // The service receives the connection after authentication; on an earlier failure it is closed
  // with this coroutine's frame.
  co_await service->store_connection(std::move(*connection));
  log::info(kDiscordServiceLogTarget, "Discord-Freigabe erteilt");
  co_return Result<void>{};
}

asio::awaitable<Result<void>> unlink_discord(std::shared_ptr<discord::DiscordService> service) {
  co_await service->disconnect();
  auto delete_both = [store = service->parts().credentials]() -> Result<void> {
    // The tokens go first. If that fails, the client secret stays and the caller gets the error;
    // if the second deletion fails, the link is already gone and logged as withdrawn.
    if (auto deleted = secrets::delete_secret(*store, SecretKind::discord_tokens); !deleted) return deleted;
    log::info(kDiscordServiceLogTarget, "Discord-Freigabe zurückgenommen");
    return secrets::delete_secret(*store, SecretKind::discord_client_secret);
  };
  co_return co_await secrets::ask_keyring(std::move(delete_both));
}

asio::awaitable<Result<bool>> set_discord_mute(std::shared_ptr<core::AppState> state,
                                               std::shared_ptr<discord::DiscordService> service, bool mute) {
  const auto settings = state->settings.copy().discord;
  CO_TRY(co_await service->set_mute_reconnecting(settings, mute));
  // Uses the same settings copy as the change above, so both calls work with the same
  // configuration.
  auto voice = co_await service->read_voice_state(settings);
  CO_TRY(voice);
  co_return voice->mute;
}

}  // namespace zarvo::commands
