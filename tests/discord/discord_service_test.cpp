#include "discord/discord_service.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "base/log.hpp"
#include "base/log_targets.hpp"
#include "core/app_state.hpp"
#include "discord_fixture.hpp"
#include "platform/fake/fake_notifier.hpp"
#include "support/recording_event_sink.hpp"

namespace zarvo::discord {
namespace {

using namespace std::chrono_literals;
using secrets::SecretKind;
using testing::DiscordFrame;
using testing::FakeDiscordClient;
using testing::FakeResponse;
using json = nlohmann::json;

constexpr std::uint16_t kCtrl = 0x11;
constexpr std::uint16_t kShift = 0x10;
constexpr std::uint16_t kM = 0x4D;

class Service : public DiscordFixture {
 protected:
  Result<RpcConnection> session() { return run(service->ensure_session(settings)); }
  // Has three outcomes: an error, success with nothing to undo, and success with a PendingMute.
  // That is why tests check both pending and *pending.
  Result<std::optional<PendingMute>> mute() { return run(service->mute_for_dictation(settings)); }
  // Sets the reply of the token endpoint; a test without it can still count the requests, and zero
  // of them shows that no renewal was tried.
  void answer_tokens(FakeResponse response) { token_server.on("POST", "/api/oauth2/token", std::move(response)); }
  std::vector<json> commands_sent() const {
    std::vector<json> out;
    for (const auto& request : client->requests()) out.push_back(request["cmd"]);
    return out;
  }
  // Switches from RPC to the key way; no client or tokens are needed then. The mode decides
  // whether the combination is held for the whole dictation or tapped at both ends.
  void use_keys(core::MuteMode mode) {
    settings.mute_via = core::MuteVia::hotkey;
    settings.mute_hotkey = "Ctrl+Shift+M";
    settings.mute_mode = mode;
  }
  // Built on the shared events sink, so an error reported in the background can be found there by
  // the test.
  core::ErrorReport report() { return {app_state, events, std::make_shared<platform::FakeNotifier>(), nullptr}; }

  std::shared_ptr<core::AppState> app_state = std::make_shared<core::AppState>(core::default_settings());
  std::shared_ptr<testing::RecordingEventSink> events = std::make_shared<testing::RecordingEventSink>();
  // Built after the base fixture, so lines logged while the service was being constructed are not
  // captured.
  log::LogCapture logs;
};

TEST_F(Service, TokensADayFromTheirEndAreRenewedAndStoredOnesLaterAreUsedAsTheyAre) {
  start_client();
  put_secret(SecretKind::discord_client_secret, "geheim");
  answer_tokens(FakeResponse::json(R"({"access_token":"neu","refresh_token":"R2","expires_in":604800})"));
  // One second above a day (86,400 s) is still used as it is; exactly a day, as in the second
  // half, already leads to a renewal.
  link_for(86'401);
  ASSERT_TRUE(session());
  EXPECT_EQ(token_server.request_count(), 0u);
  link_for(86'400, "alt");
  const auto renewed = session();
  ASSERT_TRUE(renewed) << renewed.error().message();
  EXPECT_TRUE(renewed->authenticated());
  ASSERT_EQ(token_server.request_count(), 1u);
  // The id comes from the settings, the secret from the credential store and "erneuern" from
  // link_for().
  EXPECT_EQ(token_server.requests()[0].body,
            "client_id=4711&client_secret=geheim&grant_type=refresh_token&refresh_token=erneuern");
  EXPECT_EQ(parse_tokens(*secret(SecretKind::discord_tokens))->access_token, "neu");
  // The login that follows must already use the new token, not the one read before the renewal.
  EXPECT_EQ(client->requests().back()["args"]["access_token"], "neu");
  EXPECT_EQ(logs.with_message("Discord-Anmeldung wird erneuert", kDiscordOauthLogTarget).size(), 1u);
}

TEST_F(Service, ValidTokensNeedNoClientSecret) {
  start_client();
  link_for(100'000);
  // Makes each read of the client secret fail. The tokens last longer than a day, so the session
  // can only succeed if the secret is not asked for when nothing has to be renewed.
  store->fail(platform::MemoryCredentialStore::Operation::read, secrets::kServiceName,
              secrets::entry_name(SecretKind::discord_client_secret), "gesperrt");
  EXPECT_TRUE(session());
}

TEST_F(Service, ARefusedRefreshKeepsTheOldTokensAndStillLogsIn) {
  start_client();
  put_secret(SecretKind::discord_client_secret, "geheim");
  answer_tokens(FakeResponse::json(R"({"error":"invalid_grant"})", 400));
  // Ten seconds are left: due for renewal, but the old token still works. The refused refresh
  // therefore costs one warning and not the session.
  link_for(10, "alt");
  const auto stored = secret(SecretKind::discord_tokens);
  ASSERT_TRUE(session());
  const auto warnings = logs.with_message("Discord-Anmeldung nicht erneuerbar", kDiscordServiceLogTarget);
  ASSERT_EQ(warnings.size(), 1u);
  EXPECT_EQ(warnings[0].field("error")->value,
            "Interner Fehler: Discord lehnte die Anmeldung ab (400 Bad Request): Der Code ist abgelaufen oder wurde "
            "bereits eingelöst. Die Freigabe muss erneut erteilt werden.");
  EXPECT_EQ(secret(SecretKind::discord_tokens), stored);
  EXPECT_EQ(client->requests().back()["args"]["access_token"], "alt");
}

// No client is started, so the connection fails after the renewal. The new pair must be stored
// before that attempt, because the old refresh token may be used up by the exchange and the
// consent would then be lost.
TEST_F(Service, ARenewedPairIsStoredEvenWhenDiscordDoesNotRun) {
  put_secret(SecretKind::discord_client_secret, "geheim");
  answer_tokens(FakeResponse::json(R"({"access_token":"neu","refresh_token":"R2","expires_in":0})"));
  link_for(0);
  const auto connection = session();
  ASSERT_FALSE(connection);
  EXPECT_EQ(connection.error().detail(), "Discord ist nicht erreichbar. Läuft der Discord-Client?");
  // With expires_in 0 the end of the new pair is the present time plus 0.
  EXPECT_EQ(parse_tokens(*secret(SecretKind::discord_tokens))->expires_at, now());
}

TEST_F(Service, MissingSetUp) {
  settings.rpc_application_id.reset();
  auto connection = session();
  ASSERT_FALSE(connection);
  EXPECT_EQ(connection.error().kind(), ErrorKind::config_invalid);
  EXPECT_TRUE(connection.error().detail().starts_with("Es ist keine Discord-Anwendungskennung hinterlegt."));
  settings.rpc_application_id = "";
  // Stored text that is no token pair counts as consent not given, and it is removed from the
  // store, as the last line checks.
  put_secret(SecretKind::discord_tokens, "{}");
  connection = session();
  ASSERT_FALSE(connection);
  EXPECT_EQ(connection.error().kind(), ErrorKind::config_invalid);
  EXPECT_TRUE(connection.error().detail().starts_with("Die Freigabe in Discord wurde noch nicht erteilt."));
  EXPECT_EQ(secret(SecretKind::discord_tokens), std::nullopt);
}

TEST_F(Service, ABrokenConnectionIsReplacedOnceWithOneWarning) {
  auto& fake = start_client();
  link_for(100'000);
  ASSERT_TRUE(run(service->set_mute_reconnecting(settings, true)));
  EXPECT_EQ(fake.connections(), 1);
  // Nothing tells the service about this; it finds the break when it next uses the connection it
  // holds.
  fake.drop_connections();
  const auto unmuted = run(service->set_mute_reconnecting(settings, false));
  ASSERT_TRUE(unmuted) << unmuted.error().message();
  EXPECT_EQ(fake.connections(), 2);
  // The command that failed on the broken connection is repeated on the new one and takes effect
  // once, so there is one false and not two.
  EXPECT_EQ(fake.mute_changes(), (std::vector{true, false}));
  EXPECT_EQ(logs.with_message("Discord-Verbindung gestört, es wird neu verbunden", kDiscordServiceLogTarget).size(),
            1u);
  EXPECT_TRUE(run(service->rpc_connected()));

  // Now the second attempt has no client to reach either. The call warns once more, returns the
  // error and holds no connection afterwards.
  client.reset();
  const auto failed = run(service->set_mute_reconnecting(settings, true));
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error().detail(), "Discord ist nicht erreichbar. Läuft der Discord-Client?");
  EXPECT_EQ(logs.with_message("Discord-Verbindung gestört, es wird neu verbunden", kDiscordServiceLogTarget).size(),
            2u);
  EXPECT_FALSE(run(service->rpc_connected()));
}

TEST_F(Service, AVoiceStateReadThatFailsLeavesTheConnectionHeld) {
  link_for(100'000);
  EXPECT_FALSE(run(service->read_voice_state(settings)));
  EXPECT_FALSE(run(service->rpc_connected()));
  auto& fake = start_client();
  fake.set_handler([&](const json& request) {
    // The reply lacks the mute field, so the state cannot be read. The request was answered in
    // full, though, and the stream is in order, which is why the connection may be kept.
    if (request["cmd"] == "GET_VOICE_SETTINGS") return std::vector{FakeDiscordClient::reply(request, {{"deaf", true}})};
    return fake.answer_like_discord(request);
  });
  const auto state = run(service->read_voice_state(settings));
  ASSERT_FALSE(state);
  EXPECT_EQ(state.error().detail(), "Discord hat den Stummschaltzustand nicht geliefert.");
  EXPECT_TRUE(run(service->rpc_connected()));
}

// A read whose stream broke or timed out half-way leaves a connection no
// later read can use: the next one connects afresh.
TEST_F(Service, AVoiceStateReadWhoseStreamBrokeConnectsAnewNextTime) {
  auto& fake = start_client();
  link_for(100'000);
  ASSERT_TRUE(run(service->read_voice_state(settings)));
  fake.drop_connections();
  // Unlike set_mute_reconnecting, this read does not try again by itself: it returns the error and
  // gives up the connection, and the next call opens the second one.
  EXPECT_FALSE(run(service->read_voice_state(settings)));
  EXPECT_FALSE(run(service->rpc_connected()));
  const auto again = run(service->read_voice_state(settings));
  ASSERT_TRUE(again) << again.error().message();
  EXPECT_EQ(fake.connections(), 2);
}

TEST_F(Service, TheStartUpTaskConnectsOnceOrSaysWhy) {
  link_for(100'000);
  // Without a client the task still ends normally; the failure shows only as a log line.
  run(discord_connect_task(service, settings));
  EXPECT_EQ(logs.with_message("Discord noch nicht erreichbar", kDiscordServiceLogTarget).size(), 1u);
  start_client();
  run(discord_connect_task(service, settings));
  EXPECT_EQ(logs.with_message("Discord-Verbindung steht bereit", kDiscordServiceLogTarget).size(), 1u);
  EXPECT_TRUE(run(service->rpc_connected()));
  run(service->disconnect());
  // The second call finds no connection, so it has nothing to close and logs nothing.
  run(service->disconnect());
  EXPECT_EQ(logs.with_message("Verbindung zu Discord getrennt", kDiscordServiceLogTarget).size(), 1u);
}

TEST_F(Service, TheRpcWayMutesOnceAndLeavesAnAlreadySilentClientAlone) {
  auto& fake = start_client();
  link_for(100'000);
  auto pending = mute();
  ASSERT_TRUE(pending && *pending) << (pending ? "none" : pending.error().message());
  EXPECT_EQ((*pending)->kind, MuteKind::rpc_muted);
  EXPECT_TRUE(fake.muted());
  ASSERT_TRUE(run(service->take_back_mute(std::move(**pending), settings)));
  EXPECT_FALSE(fake.muted());

  // A client that is deafened counts as silent just like one that is muted. In both cases nothing
  // is sent at either end, so the user's own setting survives the dictation and mute_changes keeps
  // only the pair from above.
  for (const auto& [mute_flag, deaf_flag] : {std::pair{true, false}, std::pair{false, true}}) {
    fake.set_voice(mute_flag, deaf_flag);
    pending = mute();
    ASSERT_TRUE(pending && *pending);
    EXPECT_EQ((*pending)->kind, MuteKind::already_muted);
    ASSERT_TRUE(run(service->take_back_mute(std::move(**pending), settings)));
  }
  EXPECT_EQ(fake.mute_changes(), (std::vector{true, false}));
  EXPECT_EQ(logs.with_message("Discord war schon vorher still — es gibt nichts zurückzunehmen").size(), 2u);
}

TEST_F(Service, AnUnreadableVoiceStateStillMutes) {
  auto& fake = start_client();
  link_for(100'000);
  fake.set_handler([&](const json& request) {
    // The read is answered with an error. An unknown state is treated as not silent, so the mute
    // is sent and marked rpc_muted, which means it will also be taken back.
    if (request["cmd"] == "GET_VOICE_SETTINGS") return std::vector{FakeDiscordClient::error_reply(request, 5000, "x")};
    return fake.answer_like_discord(request);
  });
  const auto pending = mute();
  ASSERT_TRUE(pending && *pending);
  EXPECT_EQ((*pending)->kind, MuteKind::rpc_muted);
  EXPECT_EQ(logs.with_message("Discord-Zustand nicht lesbar, es wird stummgeschaltet", kDiscordServiceLogTarget).size(),
            1u);
}

TEST_F(Service, PushToMuteHoldsTheKeysAndLetsThemGoLastPressedFirst) {
  use_keys(core::MuteMode::push_to_mute);
  auto pending = mute();
  ASSERT_TRUE(pending && *pending);
  EXPECT_EQ((*pending)->kind, MuteKind::held_key);
  ASSERT_TRUE(run(service->take_back_mute(std::move(**pending), settings)));
  const auto batches = keys->batches();
  ASSERT_EQ(batches.size(), 2u);
  // The whole combination goes out as one batch, modifiers first. The release is the second batch
  // in reverse order, so M is up before the modifiers change.
  EXPECT_EQ(batches[0], (std::vector{platform::key_down(kCtrl), platform::key_down(kShift), platform::key_down(kM)}));
  EXPECT_EQ(batches[1], (std::vector{platform::key_up(kM), platform::key_up(kShift), platform::key_up(kCtrl)}));
  EXPECT_EQ(logs.with_message("Discord-Taste gehalten").size(), 1u);
  EXPECT_EQ(logs.with_message("Discord-Taste gelöst").size(), 1u);
}

TEST_F(Service, AFailedKeyReleaseIsReportedAndNotSentAgain) {
  use_keys(core::MuteMode::push_to_mute);
  auto pending = mute();
  ASSERT_TRUE(pending && *pending);
  // From here on the sender accepts no key event, so the release fails.
  keys->accept_at_most(0);
  const auto back = run(service->take_back_mute(std::move(**pending), settings));
  ASSERT_FALSE(back);
  EXPECT_EQ(back.error().kind(), ErrorKind::text_injection_failed);
  // The two batches are the press and the failed release. The PendingMute has been moved into the
  // call and is gone by now; if its end released the keys once more, a third batch would show.
  EXPECT_EQ(keys->batches().size(), 2u) << "the dropped mute sends nothing more";
}

TEST_F(Service, ToggleMuteTapsAtTheStartAndAgainAtTheEnd) {
  use_keys(core::MuteMode::toggle_mute);
  auto pending = mute();
  ASSERT_TRUE(pending && *pending);
  EXPECT_EQ((*pending)->kind, MuteKind::toggled);
  // One tap makes two batches, so the count is 2 after the start and 4 after the tap that switches
  // back.
  EXPECT_EQ(keys->batches().size(), 2u);
  ASSERT_TRUE(run(service->take_back_mute(std::move(**pending), settings)));
  EXPECT_EQ(keys->batches().size(), 4u);
  EXPECT_EQ(logs.with_message("Discord-Umschaltung zurückgenommen").at(0).field("binding")->value, "Ctrl+Shift+M");
}

TEST_F(Service, WithoutACombinationTheKeyWayDoesNothingAndAnUnreadableOneIsLogged) {
  use_keys(core::MuteMode::push_to_mute);
  settings.mute_hotkey.reset();
  // A missing combination is a success without anything to undo, not an error, so the dictation
  // can go on.
  EXPECT_EQ(mute().value(), std::nullopt);
  settings.mute_hotkey = "Strg+Nichts";
  EXPECT_EQ(mute().value(), std::nullopt);
  // One line for two calls: only the combination that cannot be read is logged, not the missing
  // one.
  EXPECT_EQ(logs.with_message("Discord-Kombination ist unbrauchbar").size(), 1u);
  EXPECT_TRUE(keys->batches().empty());
}

TEST_F(Service, TheNextDictationTakesOverTheDelayedUnmute) {
  auto& fake = start_client();
  link_for(100'000);
  settings.unmute_delay_ms = 150;
  auto first = mute();
  ASSERT_TRUE(first && *first);
  service->schedule_unmute(std::move(**first), settings, report());
  // Comes within the 150 ms, so it picks up the mute that is still waiting instead of sending
  // another one.
  auto second = mute();
  ASSERT_TRUE(second && *second);
  EXPECT_EQ(logs.with_message("Discord ist noch vom vorigen Diktat stumm, wird übernommen").size(), 1u);
  // Well beyond the 150 ms of the first delay, so an unmute still to come from it would have
  // happened by now.
  std::this_thread::sleep_for(400ms);
  EXPECT_TRUE(fake.muted()) << "the first delay ended without unmuting";
  service->schedule_unmute(std::move(**second), settings, report());
  ASSERT_TRUE(testing::wait_until([&] { return !fake.muted(); }));
  // Two dictations, but one mute and one unmute: the client stays silent in between without a gap.
  EXPECT_EQ(fake.mute_changes(), (std::vector{true, false}));
  // The client is already unmuted before the line is written, so the log needs a wait of its own.
  ASSERT_TRUE(testing::wait_until(
      [&] { return !logs.with_message("Discord nach dem Nachlauf lautgestellt", kDiscordServiceLogTarget).empty(); }));
  EXPECT_EQ(logs.with_message("Discord nach dem Nachlauf lautgestellt").at(0).field("nachlauf_ms")->value, "150");
}

TEST_F(Service, WithoutADelayOrWhenAlreadySilentTheUnmuteRunsAtOnce) {
  auto& fake = start_client();
  link_for(100'000);
  settings.unmute_delay_ms = 0;
  auto pending = mute();
  ASSERT_TRUE(pending && *pending);
  service->schedule_unmute(std::move(**pending), settings, report());
  // With a delay of 0 the mute is not set aside, so the next dictation would find nothing to take
  // over.
  EXPECT_EQ(service->take_pending_mute(), std::nullopt) << "nothing waits";
  ASSERT_TRUE(testing::wait_until([&] { return !fake.muted(); }));

  settings.unmute_delay_ms = 2000;
  // Nothing has to be undone for already_muted, so the 2000 ms are not waited for; the log line
  // comes at once.
  service->schedule_unmute(PendingMute{.kind = MuteKind::already_muted, .held = nullptr, .combo = {}}, settings,
                           report());
  ASSERT_TRUE(testing::wait_until(
      [&] { return !logs.with_message("Discord war schon vorher still — es gibt nichts zurückzunehmen").empty(); }));
}

TEST_F(Service, AFailedDelayedUnmuteIsReported) {
  start_client();
  link_for(100'000);
  settings.unmute_delay_ms = 20;
  auto pending = mute();
  ASSERT_TRUE(pending && *pending);
  // Discord goes away between the mute and the delayed unmute. No caller waits for that unmute any
  // more, so its failure has to reach the user through the ErrorReport.
  client.reset();
  service->schedule_unmute(std::move(**pending), settings, report());
  ASSERT_TRUE(testing::wait_until([&] { return !events->named("error").empty(); }));
  // Read without waiting once the event is there, so the log line must be written before the event
  // is sent.
  EXPECT_EQ(logs.with_message("Discord liess sich nicht wieder lautstellen", kDiscordServiceLogTarget).size(), 1u);
}

// Held keys must not still be down while the text is typed or pasted: the
// session lets them go before it inserts, even within the follow-on time.
TEST_F(Service, HeldKeysWaitingForTheFollowOnTimeGoBeforeTheInsertion) {
  use_keys(core::MuteMode::push_to_mute);
  settings.unmute_delay_ms = 2000;
  auto pending = mute();
  ASSERT_TRUE(pending && *pending);
  service->schedule_unmute(std::move(**pending), settings, report());
  EXPECT_EQ(keys->batches().size(), 1u) << "still held during the follow-on time";
  // Runs directly and not through run(): when it returns, the release has been sent, and the
  // session can insert its text.
  ASSERT_TRUE(service->release_held_keys());
  const auto batches = keys->batches();
  ASSERT_EQ(batches.size(), 2u);
  EXPECT_EQ(batches[1], (std::vector{platform::key_up(kM), platform::key_up(kShift), platform::key_up(kCtrl)}));
  // The release has also taken the waiting mute away, so the end of the 2000 ms finds nothing to
  // let go a second time.
  EXPECT_EQ(service->take_pending_mute(), std::nullopt);
  // With nothing held, the call succeeds and sends no keys, so the session can make it before each
  // insertion.
  ASSERT_TRUE(service->release_held_keys());
  EXPECT_EQ(keys->batches().size(), 2u);
}

TEST_F(Service, AnRpcMuteWaitingForTheFollowOnTimeIsNotTouchedBeforeTheInsertion) {
  // The mute is made by hand, as neither client nor tokens are needed here. unmute_delay_ms keeps
  // its default, which must be above zero and outlast the next lines, or no mute would be left
  // waiting.
  service->schedule_unmute(PendingMute{.kind = MuteKind::rpc_muted, .held = nullptr, .combo = {}}, settings, report());
  ASSERT_TRUE(service->release_held_keys());
  const auto waiting = service->take_pending_mute();
  ASSERT_TRUE(waiting);
  EXPECT_EQ(waiting->kind, MuteKind::rpc_muted);
}

}  // namespace
}  // namespace zarvo::discord
