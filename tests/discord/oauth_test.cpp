/*
 * Runs the token exchange against a test server with scripted answers and checks what each answer
 * turns into: tokens with an absolute end time, or an error whose detail text names the kind of
 * failure. A test sets the server's answer first and then calls the exchange, which takes its time
 * from the fixture's clock, so end times can be compared exactly. The form encoding and the round
 * trip through the secret store are checked without the server.
 */
#include "discord/oauth.hpp"

#include <gtest/gtest.h>

#include <limits>

#include "base/log.hpp"
#include "base/log_targets.hpp"
#include "base/url_encoding.hpp"
#include "discord_fixture.hpp"

namespace zarvo::discord {
namespace {

using secrets::SecretKind;
using testing::FakeResponse;

class OAuth : public DiscordFixture {
 protected:
  Result<Tokens> exchange(std::vector<FormField> fields = {{"grant_type", "refresh_token"}}) {
    return run(request_tokens(token_server.url("/api/oauth2/token"), std::move(fields), *clock));
  }
  // Must come before exchange(). The loop over refusals relies on a later answer replacing the
  // earlier one.
  void answer(FakeResponse response) { token_server.on("POST", "/api/oauth2/token", std::move(response)); }
  log::LogCapture logs;
};

TEST_F(OAuth, FieldsAreEncodedByteByByte) {
  // A space becomes %20 rather than the + of classic form encoding, and a literal + is escaped
  // too. "ä" is two bytes in UTF-8, C3 A4, so it gives two escapes.
  const std::pair<std::string, std::string> cases[] = {
      {"a b+c", "a%20b%2Bc"}, {"~-._", "~-._"}, {"*", "%2A"}, {"ä", "%C3%A4"}, {"=&", "%3D%26"}, {"Az09", "Az09"},
  };
  for (const auto& [text, encoded] : cases) {
    EXPECT_EQ(percent_encode(text), encoded) << text;
  }
}

TEST_F(OAuth, ASuccessfulExchangePostsTheFormAndDatesTheEnd) {
  answer(FakeResponse::json(R"({"access_token":"A","refresh_token":"R","expires_in":604800,"scope":"rpc"})"));
  const auto tokens = exchange({{"client_id", "4711"}, {"client_secret", "s p+"}, {"grant_type", "refresh_token"}});
  ASSERT_TRUE(tokens) << tokens.error().message();
  // The answer's expires_in is a span, while expires_at is a point in time: the current second
  // plus 604800.
  EXPECT_EQ(*tokens, (Tokens{"A", "R", now() + 604800}));
  const auto requests = token_server.requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].body, "client_id=4711&client_secret=s%20p%2B&grant_type=refresh_token");
  EXPECT_EQ(requests[0].header("Content-Type"), "application/x-www-form-urlencoded");
  EXPECT_EQ(requests[0].header("User-Agent"), "ZarvoVoice/0.1.6");
}

TEST_F(OAuth, ALifetimeBeyondTheClockEndsAtItsLastSecondInsteadOfWrapping) {
  // The largest 64-bit unsigned number: added to a current time t it would wrap to t - 1, and a
  // fresh token would look expired.
  answer(FakeResponse::json(R"({"access_token":"A","refresh_token":"R","expires_in":18446744073709551615})"));
  const auto tokens = exchange();
  ASSERT_TRUE(tokens) << tokens.error().message();
  EXPECT_EQ(tokens->expires_at, std::numeric_limits<std::uint64_t>::max());
}

TEST_F(OAuth, RefusalsAndUnreadableAnswers) {
  struct Case {
    FakeResponse response;
    // Start of the expected error detail; empty means that the exchange succeeds.
    std::string text;
  };
  const std::string refused = "Discord lehnte die Anmeldung ab (400 Bad Request): ";
  // Known error codes get their own sentence, others show code and description as far as present.
  // The last three answers carry status 200 by default: a missing refresh_token and a negative
  // lifetime are unreadable, but a plain array is taken in field order, so its 5 is the lifetime.
  const Case cases[] = {
      {FakeResponse::json(R"({"error":"invalid_grant"})", 400),
       refused + "Der Code ist abgelaufen oder wurde bereits eingelöst. Die Freigabe muss erneut erteilt werden."},
      {FakeResponse::json(R"({"error":"invalid_client"})", 400),
       refused + "Der Client-Schlüssel passt nicht zur Anwendungskennung."},
      {FakeResponse::json(R"({"error":"x","error_description":"y"})", 400), refused + "x — y"},
      {FakeResponse::json(R"({"error":"x"})", 400), refused + "x"},
      {FakeResponse::json("<html>", 400), refused + "ohne verwertbare Angabe"},
      {FakeResponse::json(R"({"access_token":"A","expires_in":1})"), "Antwort von Discord unlesbar: missing field"},
      {FakeResponse::json(R"({"access_token":"A","refresh_token":"R","expires_in":-1})"),
       "Antwort von Discord unlesbar: "},
      {FakeResponse::json(R"(["A","R",5])"), ""},
  };
  for (const auto& c : cases) {
    answer(c.response);
    const auto tokens = exchange();
    if (c.text.empty()) {
      ASSERT_TRUE(tokens) << c.response.body;
      EXPECT_EQ(tokens->expires_at, now() + 5);
      continue;
    }
    ASSERT_FALSE(tokens) << c.response.body;
    EXPECT_EQ(tokens.error().kind(), ErrorKind::internal);
    // Only the start is compared, because the JSON reader's own wording may follow.
    EXPECT_TRUE(tokens.error().detail().starts_with(c.text)) << tokens.error().detail();
  }
}

TEST_F(OAuth, AnAnswerThatBreaksOffOrNeverEndsIsIncompleteNotUnreachable) {
  const std::string incomplete = "Antwort von Discord unvollständig: ";
  // The text is also broken JSON, so the expected prefix shows that the cut is noticed before
  // parsing; otherwise the detail would call the answer unreadable.
  token_server.serve_download("/api/oauth2/token", testing::DownloadContent::of(R"({"access_token":"A","refresh)"),
                              testing::DownloadMode::short_body, 10, "POST");
  auto tokens = exchange();
  ASSERT_FALSE(tokens);
  EXPECT_TRUE(tokens.error().detail().starts_with(incomplete)) << tokens.error().detail();

  token_server.serve_download("/api/oauth2/token", testing::DownloadContent::pattern(2 * 1024 * 1024),
                              testing::DownloadMode::close_mid_body, 2 * 1024 * 1024, "POST");
  tokens = exchange();
  ASSERT_FALSE(tokens);
  EXPECT_TRUE(tokens.error().detail().starts_with(incomplete)) << tokens.error().detail();
}

TEST_F(OAuth, NoEndpointIsUnreachable) {
  // Relies on nothing listening on port 1 of the loopback address.
  const auto tokens = run(request_tokens("http://127.0.0.1:1/api/oauth2/token", {}, *clock));
  ASSERT_FALSE(tokens);
  EXPECT_TRUE(tokens.error().detail().starts_with("Discords Token-Dienst ist nicht erreichbar: "));
}

TEST_F(OAuth, StoredTokensRoundTripAndUnreadableOnesAreDropped) {
  const Tokens tokens{"A", "R", 17};
  ASSERT_TRUE(store_tokens(*store, tokens));
  EXPECT_EQ(secret(SecretKind::discord_tokens), R"({"access_token":"A","refresh_token":"R","expires_at":17})");
  EXPECT_EQ(load_tokens(*store).value(), tokens);
  // The last text lacks only expires_at, which is enough to make the whole entry unreadable.
  for (const char* unreadable : {"{}", "kein JSON", R"({"access_token":"A","refresh_token":"R"})"}) {
    put_secret(SecretKind::discord_tokens, unreadable);
    EXPECT_EQ(load_tokens(*store).value(), std::nullopt) << unreadable;
    EXPECT_EQ(secret(SecretKind::discord_tokens), std::nullopt) << unreadable;
  }
  EXPECT_EQ(
      logs.with_message("Abgelegte Discord-Token sind unlesbar, sie werden verworfen", kDiscordOauthLogTarget).size(),
      3u);
  // The last round removed the entry, so this loads from an empty slot: a success holding no
  // tokens, not an error.
  EXPECT_EQ(load_tokens(*store).value(), std::nullopt);
}

}  // namespace
}  // namespace zarvo::discord
