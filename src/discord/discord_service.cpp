/*
 * Mutes the client for a dictation and undoes it later, around two pieces of shared state: the
 * connection, used under the asynchronous lock, and one parked mute with its cancel token, swapped
 * under a plain mutex. A start claims a parked mute before it presses keys or talks to the client.
 * A stop unmutes at once or parks the mute and starts a timer task. Whoever empties the slot
 * first, be it timer, new start or key release, owns the mute from then on. RPC muting goes
 * through set_mute_reconnecting, which gets new connections from ensure_session.
 */
#include "discord/discord_service.hpp"

#include <asio/experimental/awaitable_operators.hpp>

#include <exception>

#include "base/log.hpp"
#include "base/log_targets.hpp"
#include "base/result.hpp"
#include "base/runtime/cancel_wait.hpp"
#include "discord/mute_keys.hpp"
#include "secrets/keyring_queue.hpp"
#include "secrets/secret_store.hpp"

namespace zarvo::discord {
namespace {

using namespace asio::experimental::awaitable_operators;

constexpr const char* kNotUnmuted = "Discord liess sich nicht wieder lautstellen";

std::int64_t elapsed_ms(std::chrono::steady_clock::time_point since, const Clock& clock) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(clock.now() - since).count();
}

}  // namespace

AppError missing_client_secret() {
  return AppError::config_invalid(
      "Es ist kein Discord-Client-Schlüssel hinterlegt. Discord verlangt ihn, um den Autorisierungscode gegen ein "
      "Zugriffstoken zu tauschen. Du findest ihn im Entwicklerportal unter OAuth2.");
}

bool wants_connect_task(const core::DiscordSettings& settings) {
  return settings.enabled && settings.mute_while_dictating && settings.mute_via == core::MuteVia::rpc &&
         settings.rpc_application_id.has_value();
}

DiscordService::DiscordService(asio::any_io_executor executor, DiscordParts parts)
    : executor_(std::move(executor)), parts_(std::move(parts)) {}

// ---- the connection --------------------------------------------------------

asio::awaitable<Result<Tokens>> DiscordService::refresh(std::string application_id, std::string refresh_token) {
  log::info(kDiscordOauthLogTarget, "Discord-Anmeldung wird erneuert");
  auto reading = secrets::read_secret_on_pool(parts_.credentials, secrets::SecretKind::discord_client_secret);
  auto secret = co_await std::move(reading);
  CO_TRY(secret);
  // A read can succeed and still find nothing stored; that case gets its own text, apart from a
  // keyring failure.
  if (!*secret) co_return fail(missing_client_secret());
  std::vector<FormField> fields = {{"client_id", std::move(application_id)},
                                   {"client_secret", std::move(**secret)},
                                   {"grant_type", "refresh_token"},
                                   {"refresh_token", std::move(refresh_token)}};
  co_return co_await request_tokens(parts_.token_endpoint, std::move(fields), *parts_.clock);
}

asio::awaitable<Result<RpcConnection>> DiscordService::ensure_session(core::DiscordSettings settings) {
  if (!settings.rpc_application_id) {
    co_return fail(AppError::config_invalid(
        "Es ist keine Discord-Anwendungskennung hinterlegt. Der RPC-Weg braucht eine eigene Anwendung in Discords "
        "Entwicklerportal."));
  }
  // Copied out because it is needed twice, for a token refresh and for opening the connection.
  const std::string application_id = *settings.rpc_application_id;
  // The keyring may wait for its unlock.
  auto load = [store = parts_.credentials] { return load_tokens(*store); };
  auto loaded = co_await secrets::ask_keyring(std::move(load));
  CO_TRY(loaded);
  if (!*loaded) {
    co_return fail(AppError::config_invalid(
        "Die Freigabe in Discord wurde noch nicht erteilt. Sie muss einmalig bestätigt werden, bevor Zarvo Dedev "
        "stummschalten darf."));
  }
  Tokens tokens = std::move(**loaded);
  // With a margin of 86,400 seconds, a token that expires at 1,000,000 is renewed from 913,600
  // onwards.
  if (tokens.expires_at <= unix_seconds(*parts_.clock) + kRefreshMarginSeconds) {
    auto renewed = co_await refresh(application_id, tokens.refresh_token);
    // A failed renewal does not end the attempt: the old access token may still be valid, so it is
    // tried and authenticate decides.
    if (!renewed) {
      log::warn(kDiscordServiceLogTarget, "Discord-Anmeldung nicht erneuerbar", {{"error", renewed.error()}});
    } else {
      auto save = [store = parts_.credentials, tokens = *renewed] { return store_tokens(*store, tokens); };
      // Saved before the connection is opened, so that a client that is not running cannot cost
      // the renewed tokens. A failed save ends the call with its error.
      CO_TRY(co_await secrets::ask_keyring(std::move(save)));
      tokens = std::move(*renewed);
    }
  }
  auto connection = co_await connect_ipc(*parts_.ipc, application_id);
  CO_TRY(connection);
  // Until this succeeds the connection belongs to this call alone, so a refused login drops it and
  // no caller sees one that is not logged in.
  CO_TRY(co_await authenticate(*connection, tokens.access_token));
  co_return std::move(*connection);
}

asio::awaitable<Result<VoiceState>> DiscordService::read_voice_state(core::DiscordSettings settings) {
  // Held across every wait below, so a second caller finds the connection the first one made
  // instead of opening another.
  auto guard = co_await connection_lock_.lock();
  if (!connection_) {
    auto fresh = co_await ensure_session(std::move(settings));
    CO_TRY(fresh);
    connection_.emplace(std::move(*fresh));
  }
  auto voice = co_await get_voice_settings(*connection_);
  // A connection whose stream broke or fell out of step is of no further
  // use; the next call connects anew.
  if (connection_->failure()) connection_.reset();
  co_return voice;
}

asio::awaitable<Result<void>> DiscordService::set_mute_reconnecting(core::DiscordSettings settings, bool mute) {
  auto guard = co_await connection_lock_.lock();
  // Any failed mute on the held connection drops it, a refusal by the client included. Without a
  // held connection there is only the one attempt below.
  if (connection_) {
    auto set = co_await set_voice_mute(*connection_, mute);
    if (set) co_return Result<void>{};
    log::warn(kDiscordServiceLogTarget, "Discord-Verbindung gestört, es wird neu verbunden", {{"error", set.error()}});
    connection_.reset();
  }
  auto fresh = co_await ensure_session(std::move(settings));
  CO_TRY(fresh);
  // The new connection is kept only once the mute went through on it; a failure here leaves none
  // held, and the next call starts afresh.
  CO_TRY(co_await set_voice_mute(*fresh, mute));
  connection_.emplace(std::move(*fresh));
  co_return Result<void>{};
}

asio::awaitable<void> DiscordService::disconnect() {
  auto guard = co_await connection_lock_.lock();
  if (!connection_) co_return;
  connection_.reset();
  // The shared state is settled by now, so the lock is let go before the log line is written.
  guard.release();
  log::info(kDiscordServiceLogTarget, "Verbindung zu Discord getrennt");
}

asio::awaitable<void> DiscordService::store_connection(RpcConnection connection) {
  auto guard = co_await connection_lock_.lock();
  connection_.reset();
  connection_.emplace(std::move(connection));
}

asio::awaitable<bool> DiscordService::rpc_connected() {
  auto guard = co_await connection_lock_.lock();
  co_return connection_ && !connection_->failure() && connection_->authenticated();
}

asio::awaitable<void> discord_connect_task(std::shared_ptr<DiscordService> service, core::DiscordSettings settings) {
  // Connects without holding the lock, so a dictation that starts meanwhile need not wait for the
  // keyring. Should it have connected by itself, store_connection replaces its connection with
  // this one.
  auto connection = co_await service->ensure_session(std::move(settings));
  if (!connection) {
    log::info(kDiscordServiceLogTarget, "Discord noch nicht erreichbar", {{"error", connection.error()}});
    co_return;
  }
  co_await service->store_connection(std::move(*connection));
  log::info(kDiscordServiceLogTarget, "Discord-Verbindung steht bereit");
}

// ---- what dictations do ------------------------------------------------------

asio::awaitable<Result<std::optional<PendingMute>>> DiscordService::mute_for_dictation(core::DiscordSettings settings) {
  // The client is still muted from the last dictation. Taking the record over also stops its
  // timer, which would otherwise unmute in the middle of this dictation, and it spares a second
  // tap that would switch a toggled mute off.
  if (auto waiting = take_pending_mute()) {
    log::debug(kDiscordServiceLogTarget, "Discord ist noch vom vorigen Diktat stumm, wird übernommen");
    co_return std::move(waiting);
  }
  // The key way needs no connection and cannot see the client's state, so it leaves before the
  // voice state is read.
  if (settings.mute_via == core::MuteVia::hotkey) co_return mute_via_key(*parts_.keys, settings);
  auto voice = co_await read_voice_state(settings);
  // A deafened client counts as muted too. The record returned here makes the stop leave the
  // client alone, so a mute the user set outlives the dictation.
  if (voice && (voice->mute || voice->deaf)) {
    log::info(kDiscordServiceLogTarget, "Discord war schon still — es bleibt, wie es ist",
              {{"mute", voice->mute}, {"deaf", voice->deaf}});
    co_return PendingMute{.kind = MuteKind::already_muted, .held = nullptr, .combo = {}};
  }
  // An unreadable state does not stop the mute: set_mute_reconnecting gets its own chance to
  // connect. The result is then rpc_muted, so the stop will unmute.
  if (!voice)
    log::warn(kDiscordServiceLogTarget, "Discord-Zustand nicht lesbar, es wird stummgeschaltet",
              {{"error", voice.error()}});
  CO_TRY(co_await set_mute_reconnecting(std::move(settings), true));
  co_return PendingMute{.kind = MuteKind::rpc_muted, .held = nullptr, .combo = {}};
}

std::optional<PendingMute> DiscordService::take_pending_mute() {
  std::optional<std::pair<PendingMute, CancelToken>> entry;
  {
    std::lock_guard lock(pending_mutex_);
    // Emptying the slot under the mutex is what decides ownership: of two callers at the same
    // moment, one gets the mute and the other gets none.
    entry = std::exchange(pending_, std::nullopt);
  }
  if (!entry) return std::nullopt;
  // Cancelled after the mutex is free, so nothing the cancel wakes can meet it locked. When the
  // delayed task itself calls here its wait is already over, and the cancel changes nothing.
  entry->second.cancel();
  return std::move(entry->first);
}

asio::awaitable<Result<void>> DiscordService::take_back_mute(PendingMute mute, core::DiscordSettings settings) {
  switch (mute.kind) {
    case MuteKind::already_muted:
      log::debug(kDiscordServiceLogTarget, "Discord war schon vorher still — es gibt nichts zurückzunehmen");
      co_return Result<void>{};
    case MuteKind::rpc_muted: co_return co_await set_mute_reconnecting(std::move(settings), false);
    // Both key kinds leave the switch for take_back_keys, which needs neither a connection nor the
    // settings.
    case MuteKind::held_key:
    case MuteKind::toggled: break;
  }
  co_return take_back_keys(*parts_.keys, std::move(mute));
}

void DiscordService::schedule_unmute(PendingMute mute, core::DiscordSettings settings, core::ErrorReport report) {
  // Neither case is parked. An already_muted record in the slot would be taken over by the next
  // start, which would then skip looking at the client's present state.
  if (mute.kind == MuteKind::already_muted || settings.unmute_delay_ms == 0) {
    spawn(unmute_task(std::move(mute), std::move(settings), std::move(report)));
    return;
  }
  CancelToken cancel;
  std::optional<std::pair<PendingMute, CancelToken>> discarded;
  {
    std::lock_guard lock(pending_mutex_);
    discarded = std::exchange(pending_, std::pair(std::move(mute), cancel));
  }
  // Its task must not take the new entry for its own; its held keys go as
  // the entry is dropped.
  if (discarded) discarded->second.cancel();
  discarded.reset();
  const std::chrono::milliseconds delay(settings.unmute_delay_ms);
  // The task gets the token but not the mute, which stays in the slot for others to claim. With a
  // delay of 2000 ms, a dictation starting after 1500 ms takes the mute over and the task ends
  // without unmuting.
  spawn(delayed_unmute_task(delay, cancel, std::move(settings), std::move(report)));
}

Result<void> DiscordService::release_held_keys() {
  std::optional<std::pair<PendingMute, CancelToken>> entry;
  {
    std::lock_guard lock(pending_mutex_);
    // Checked and taken under one lock, so the kind cannot change in between. A toggled or RPC
    // mute holds no keys and stays parked with its timer running.
    if (!pending_ || pending_->first.kind != MuteKind::held_key) return {};
    entry = std::exchange(pending_, std::nullopt);
  }
  entry->second.cancel();
  return take_back_keys(*parts_.keys, std::move(entry->first));
}

asio::awaitable<void> DiscordService::unmute_task(PendingMute mute, core::DiscordSettings settings,
                                                  core::ErrorReport report) {
  if (auto back = co_await take_back_mute(std::move(mute), std::move(settings)); !back) {
    log::error(kDiscordServiceLogTarget, kNotUnmuted, {{"error", back.error()}});
    core::report_error(report, back.error());
  }
}

asio::awaitable<void> DiscordService::delayed_unmute_task(std::chrono::milliseconds delay, CancelToken cancel,
                                                          core::DiscordSettings settings, core::ErrorReport report) {
  auto sleeping = runtime::sleep_for(delay);
  auto cancelled = runtime::wait_cancelled(cancel);
  const auto first = co_await (std::move(sleeping) || std::move(cancelled));
  // Index 1 is the second operand, the cancel: someone else has claimed the mute or replaced it.
  if (first.index() == 1) co_return;
  auto mute = take_pending_mute();
  // The timer can run out just as another caller empties the slot; finding it empty means that the
  // mute is no longer this task's to undo.
  if (!mute) co_return;
  // Taken after the delay, so the logged "ms" covers the unmuting alone.
  const auto started = parts_.clock->now();
  if (auto back = co_await take_back_mute(std::move(*mute), std::move(settings)); !back) {
    log::error(kDiscordServiceLogTarget, kNotUnmuted, {{"error", back.error()}});
    core::report_error(report, back.error());
    co_return;
  }
  log::debug(kDiscordServiceLogTarget, "Discord nach dem Nachlauf lautgestellt",
             {{"nachlauf_ms", delay.count()}, {"ms", elapsed_ms(started, *parts_.clock)}});
}

// The service must be owned by a shared_ptr, or shared_from_this throws. Failures that come as
// results are handled inside the tasks; the handler below only sees exceptions, which it logs and
// does not pass on.
void DiscordService::spawn(asio::awaitable<void> task) {
  // The task keeps the service alive until it ends.
  auto keep = shared_from_this();
  // The lambda captures nothing: parameters are moved into the coroutine's frame, while captures
  // would die with the lambda object before the task resumes.
  auto body = [](std::shared_ptr<DiscordService>, asio::awaitable<void> inner) -> asio::awaitable<void> {
    co_await std::move(inner);
  };
  // Each task gets a strand of its own, so its steps never run at the same time, even when several
  // threads serve the executor.
  asio::co_spawn(asio::make_strand(executor_), body(std::move(keep), std::move(task)), [](std::exception_ptr failure) {
    if (!failure) return;
    try {
      std::rethrow_exception(failure);
    } catch (const std::exception& error) {
      log::error(kDiscordServiceLogTarget, "Discord-Aufgabe endete mit einer Ausnahme", {{"error", error.what()}});
    } catch (...) {
      log::error(kDiscordServiceLogTarget, "Discord-Aufgabe endete mit einer Ausnahme");
    }
  });
}

}  // namespace zarvo::discord
