/*
 * Runs the Discord commands against a fake client, a fake token server and recorded key presses,
 * which the shared fixture supplies. A test changes the fixture's Discord settings, and `use`
 * copies them into the application state where the commands read them; `status` and `link` do that
 * copy themselves. Secrets and the held connection live in the service, so they outlast a single
 * command and later steps of a test build on earlier ones.
 */
#include "commands/discord.hpp"

#include <gtest/gtest.h>

#include "base/log.hpp"
#include "base/log_targets.hpp"
#include "discord/detect.hpp"
#include "discord/discord_fixture.hpp"

namespace zarvo::commands {
namespace {

using discord::MuteKind;
using secrets::SecretKind;
using testing::DiscordFrame;
using testing::FakeDiscordClient;
using testing::FakeResponse;
using json = nlohmann::json;

// Endpoints whose names a test sets by hand. Opening one fails, so a count that tried to connect
// would find nothing; unset names stand for a listing that fails.
class NamedEndpoints final : public platform::DiscordIpc {
 public:
  Result<platform::IpcStream> open(int) override { return fail(AppError(ErrorKind::discord, "nein")); }
  Result<std::vector<std::string>> list_names() override {
    if (!names) return fail(AppError(ErrorKind::discord, "nicht lesbar"));
    return *names;
  }
  std::optional<std::vector<std::string>> names;
};

class DiscordCommands : public discord::DiscordFixture {
 protected:
  // Parsing puts the reply into a sorted JSON object, so the order of the keys has to be checked
  // on the raw text instead.
  json status() {
    use(settings);
    return json::parse(run(get_discord_status(state, service)).value());
  }
  core::Settings settings_with(const core::DiscordSettings& discord) {
    auto all = core::default_settings();
    all.discord = discord;
    return all;
  }
  // Without this call a command would go on seeing the settings of the previous step.
  void use(const core::DiscordSettings& discord) { state->settings.replace(settings_with(discord)); }
  Result<void> link() {
    use(settings);
    return run(link_discord(state, service));
  }

  std::shared_ptr<core::AppState> state = std::make_shared<core::AppState>(core::default_settings());
  log::LogCapture logs;
};

TEST_F(DiscordCommands, OnlyEndpointNamesCountAndAtMostTen) {
  NamedEndpoints endpoints;
  // The second row holds near misses: two digits, a letter, no digit, a capital D and a suffix,
  // none of which counts. The third row has eleven valid names and must stop at 10; the repeated
  // name shows that duplicates are counted too.
  const std::pair<std::vector<std::string>, int> cases[] = {
      {{"discord-ipc-0", "discord-ipc-9"}, 2},
      {{"discord-ipc-10", "discord-ipc-a", "discord-ipc-", "Discord-ipc-1", "discord-ipc-1.lock"}, 0},
      {std::vector<std::string>(11, "discord-ipc-3"), 10},
  };
  for (const auto& [names, count] : cases) {
    endpoints.names = names;
    EXPECT_EQ(discord::count_discord_endpoints(endpoints), count) << names.front();
  }
  // A failed listing reads as zero endpoints and does not become an error for the caller.
  endpoints.names.reset();
  EXPECT_EQ(discord::count_discord_endpoints(endpoints), 0);
  // One line in all, so the readable listings above must have logged nothing.
  EXPECT_EQ(
      logs.with_message("Der Namensraum der Named Pipes liess sich nicht auflisten", kDiscordDetectLogTarget).size(),
      1u);
}

TEST_F(DiscordCommands, TheStatusSaysWhetherADictationWouldMute) {
  auto shown = status();
  // The keys appear in alphabetical order here because the parsed object sorts them.
  EXPECT_EQ(
      shown.dump(),
      R"({"normalizedHotkey":null,"pipes":0,"rpcConnected":false,"rpcLinked":false,"running":false,"willMute":false})");
  // The first 20 characters of the raw reply end inside the second key, which is enough to show
  // that "running" comes before "pipes".
  EXPECT_EQ(run(get_discord_status(state, service)).value().substr(0, 20), R"({"running":false,"pi)") << "key order";
  // An empty application id does not take the link away: after link_for the status still reports
  // linked.
  settings.rpc_application_id = "";
  link_for(10);
  shown = status();
  EXPECT_EQ(shown["willMute"], true) << "linked, also while Discord does not run";
  EXPECT_EQ(shown["rpcLinked"], true);

  // On this route the combination decides, not the link. German key names and spaces are accepted
  // and come back in normal form, while "Strg+Nichts" names no known key and so would not mute.
  settings.mute_via = core::MuteVia::hotkey;
  settings.mute_hotkey = "strg + umschalt + m";
  shown = status();
  EXPECT_EQ(shown["willMute"], true);
  EXPECT_EQ(shown["normalizedHotkey"], "Ctrl+Shift+M");
  settings.mute_hotkey = "Strg+Nichts";
  EXPECT_EQ(status()["willMute"], false);
  settings.mute_hotkey = "Ctrl+M";
  // Switched off, even the valid Ctrl+M is reported as null, not merely as something that would
  // not mute.
  settings.enabled = false;
  shown = status();
  EXPECT_EQ(shown["willMute"], false);
  EXPECT_EQ(shown["normalizedHotkey"], nullptr);

  // The endpoint and the running flag follow the client and not the settings, which are still
  // switched off here.
  start_client();
  shown = status();
  EXPECT_EQ(shown["pipes"], 1);
  EXPECT_EQ(shown["running"], true);
}

TEST_F(DiscordCommands, TheClientSecretIsTrimmedAndAnApplicationIdRefused) {
  // Whitespace goes at both ends only; the plus sign inside the secret must survive.
  ASSERT_TRUE(set_discord_client_secret(*service, "  abc+def \n"));
  EXPECT_EQ(secret(SecretKind::discord_client_secret), "abc+def");
  EXPECT_TRUE(has_discord_secret(*service));
  // The check runs on the trimmed text, so the spaces around the digits do not hide the
  // application id.
  const auto refused = set_discord_client_secret(*service, " 123456 ");
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().kind(), ErrorKind::config_invalid);
  EXPECT_EQ(refused.error().detail(),
            "Das sieht nach der Anwendungskennung aus, nicht nach dem Client-Schlüssel. Den findest du im "
            "Entwicklerportal unter OAuth2.");
  // A refused value leaves the stored secret as it was.
  EXPECT_EQ(secret(SecretKind::discord_client_secret), "abc+def");
  // Only the digits 0 to 9 make a value look like an application id, so these are stored as a
  // secret.
  ASSERT_TRUE(set_discord_client_secret(*service, "١٢٣"));  // digits of another script
  EXPECT_EQ(secret(SecretKind::discord_client_secret), "١٢٣");
  // Text that is empty after trimming deletes the stored secret.
  ASSERT_TRUE(set_discord_client_secret(*service, " \t "));
  EXPECT_FALSE(has_discord_secret(*service));
}

TEST_F(DiscordCommands, LinkingExchangesTheApprovalCodeAndKeepsTheConnection) {
  auto& fake = start_client();
  put_secret(SecretKind::discord_client_secret, "geheim");
  token_server.on("POST", "/api/oauth2/token",
                  FakeResponse::json(R"({"access_token":"A","refresh_token":"R","expires_in":604800})"));
  const auto linked = link();
  ASSERT_TRUE(linked) << linked.error().message();
  // The whole form body is compared, so the order of the fields and the percent encoding count.
  // The code in it is the one the fake client handed out on approval.
  EXPECT_EQ(token_server.requests().at(0).body,
            "client_id=4711&client_secret=geheim&grant_type=authorization_code&code=fake-code&redirect_uri=http%3A%2F%"
            "2Flocalhost");
  EXPECT_EQ(discord::parse_tokens(*secret(SecretKind::discord_tokens))->access_token, "A");
  EXPECT_TRUE(run(service->rpc_connected()));
  // The connection that fetched the approval is kept for later use, so no second one is opened.
  EXPECT_EQ(fake.connections(), 1);
  EXPECT_EQ(logs.with_message("Discord-Freigabe erteilt", kDiscordServiceLogTarget).size(), 1u);
  // Neither the client secret nor the approval code may reach the log.
  EXPECT_EQ(logs.text().find("geheim"), std::string::npos);
  EXPECT_EQ(logs.text().find("fake-code"), std::string::npos);

  ASSERT_TRUE(run(unlink_discord(service)));
  EXPECT_FALSE(run(service->rpc_connected()));
  EXPECT_EQ(secret(SecretKind::discord_tokens), std::nullopt);
  // Unlinking removes the client secret as well as the tokens, so linking again needs the secret
  // entered anew.
  EXPECT_FALSE(has_discord_secret(*service));
  // Unlinking with nothing left to remove still succeeds, and it logs its line a second time.
  ASSERT_TRUE(run(unlink_discord(service)));
  EXPECT_EQ(logs.with_message("Discord-Freigabe zurückgenommen").size(), 2u);
}

TEST_F(DiscordCommands, LinkingWithoutAClientSecretFailsOnlyAfterTheApproval) {
  auto& fake = start_client();
  const auto linked = link();
  ASSERT_FALSE(linked);
  EXPECT_EQ(linked.error().kind(), ErrorKind::config_invalid);
  EXPECT_TRUE(linked.error().detail().starts_with("Es ist kein Discord-Client-Schlüssel hinterlegt."));
  // The approval request went out although no secret is stored: the secret is first needed to
  // exchange the code.
  ASSERT_EQ(fake.requests().size(), 1u);
  EXPECT_EQ(fake.requests()[0]["cmd"], "AUTHORIZE");
  EXPECT_FALSE(run(service->rpc_connected()));
}

TEST_F(DiscordCommands, LinkingWithoutAnApplicationIdLeavesTheHeldConnection) {
  start_client();
  link_for(100'000);
  // Sets up the held connection that the failing link below must not close.
  run(discord::discord_connect_task(service, settings));
  // Without an id the command fails before it touches the connection.
  settings.rpc_application_id.reset();
  const auto linked = link();
  ASSERT_FALSE(linked);
  EXPECT_EQ(linked.error().detail(), "Trage zuerst die Anwendungskennung aus Discords Entwicklerportal ein.");
  EXPECT_TRUE(run(service->rpc_connected()));
}

TEST_F(DiscordCommands, MutingByHandAnswersWhatDiscordReports) {
  auto& fake = start_client();
  link_for(100'000);
  use(settings);
  EXPECT_EQ(run(set_discord_mute(state, service, true)).value(), true);
  // The fake now acknowledges the change with an empty object and, after set_voice, reports
  // unmuted. A command that echoed its own argument would still answer true here.
  fake.set_handler([&](const json& request) {
    if (request["cmd"] == "SET_VOICE_SETTINGS") return std::vector{FakeDiscordClient::reply(request, json::object())};
    return fake.answer_like_discord(request);
  });
  fake.set_voice(false, false);
  EXPECT_EQ(run(set_discord_mute(state, service, true)).value(), false);
}

TEST_F(DiscordCommands, TheCombinationTestSendsWhateverTheSwitchesSay) {
  settings.enabled = false;
  use(settings);
  // The master switch is off throughout this test, so both results depend on the combination
  // alone.
  const auto missing = test_discord_hotkey(*state, *service);
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().detail(), "Es ist keine Discord-Kombination hinterlegt.");
  EXPECT_TRUE(keys->batches().empty());
  settings.mute_hotkey = "ctrl+shift+m";
  use(settings);
  // The reply is a JSON string, hence the quotes, and it holds the normal form of what was typed.
  EXPECT_EQ(test_discord_hotkey(*state, *service).value(), "\"Ctrl+Shift+M\"");
  EXPECT_EQ(keys->batches().size(), 2u);
}

}  // namespace
}  // namespace zarvo::commands
