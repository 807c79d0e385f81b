/*
 * Exercises storing, reading, deleting and migrating secrets against the desktop's real secret
 * service through libsecret. Entries there outlive a test, so each test first brings its kinds
 * into a known state and only then checks results and log lines. The log is captured throughout,
 * to prove that the secret values do not reach it.
 */
#include <gtest/gtest.h>

#include "base/log.hpp"
#include "platform/freedesktop/libsecret_credential_store.hpp"
#include "secrets/migrate_secrets.hpp"
#include "secrets/secret_store.hpp"
#include "support/result_assertions.hpp"
#include "support/secret_service.hpp"

namespace zarvo::secrets {
namespace {

// The suite's tests run in parallel against one keyring and these work
// under the real service name, so each test keeps to kinds of its own.
class RealSecretStoreTest : public ::testing::Test {
 protected:
  // A fatal failure in SetUp keeps the test body from running, so nothing is written when the
  // service cannot be used.
  void SetUp() override { ASSERT_TRUE(testing::secret_service_usable(store_)); }

  platform::LibsecretCredentialStore store_;
  log::LogCapture capture_;
};

TEST_F(RealSecretStoreTest, StoreReadReplaceDeleteWithoutTheValueInAnyLine) {
  const auto kind = SecretKind::discord_client_secret;
  // Clears what an earlier run may have left. Deleting an entry that does not exist also succeeds,
  // so this holds on a fresh keyring too.
  ASSERT_TRUE(testing::succeeded(delete_secret(store_, kind)));
  EXPECT_EQ(read_secret(store_, kind).value(), std::nullopt);

  ASSERT_TRUE(testing::succeeded(store_secret(store_, kind, "erstes-geheimnis")));
  EXPECT_EQ(read_secret(store_, kind).value(), std::optional<std::string>("erstes-geheimnis"));
  ASSERT_TRUE(testing::succeeded(store_secret(store_, kind, "zweites-geheimnis")));
  EXPECT_EQ(read_secret(store_, kind).value(), std::optional<std::string>("zweites-geheimnis"));

  // Storing an empty text removes the entry, so the delete after it finds nothing and must still
  // succeed.
  ASSERT_TRUE(testing::succeeded(store_secret(store_, kind, "")));
  EXPECT_EQ(read_secret(store_, kind).value(), std::nullopt);
  ASSERT_TRUE(testing::succeeded(delete_secret(store_, kind)));

  EXPECT_EQ(capture_.with_message("Geheimnis abgelegt").size(), 2u);
  // The one line comes from storing the empty text. The count relies on the deletes at the start
  // and the end finding no entry, because those write no line.
  EXPECT_EQ(capture_.with_message("Geheimnis entfernt").size(), 1u);
  const auto text = capture_.text();
  EXPECT_EQ(text.find("erstes-geheimnis"), std::string::npos) << text;
  EXPECT_EQ(text.find("zweites-geheimnis"), std::string::npos) << text;
}

TEST_F(RealSecretStoreTest, MigrationMovesEntriesFromTheOldService) {
  ASSERT_TRUE(testing::succeeded(delete_secret(store_, SecretKind::gemini_api_key)));
  ASSERT_TRUE(testing::succeeded(store_secret(store_, SecretKind::openrouter_api_key, "bleibt-hier")));
  // These go to the store itself, since store_secret writes only under the current service name.
  // write() returns the error, so nullopt means success.
  ASSERT_EQ(store_.write("Tavrix", "gemini-api-key", "alter-gemini-schluessel"), std::nullopt);
  ASSERT_EQ(store_.write("Tavrix", "openrouter-api-key", "alter-openrouter-schluessel"), std::nullopt);
  // Preparing the entries logged lines of its own. From here on the capture holds the migration
  // alone.
  capture_.clear();

  migrate_secrets(store_);

  EXPECT_EQ(read_secret(store_, SecretKind::gemini_api_key).value(),
            std::optional<std::string>("alter-gemini-schluessel"));
  // EntryMissing is a result of its own, so this proves that the old entry is gone and not merely
  // unreadable.
  EXPECT_TRUE(std::holds_alternative<platform::EntryMissing>(store_.read("Tavrix", "gemini-api-key")));
  EXPECT_EQ(read_secret(store_, SecretKind::openrouter_api_key).value(), std::optional<std::string>("bleibt-hier"));
  EXPECT_EQ(std::get<std::string>(store_.read("Tavrix", "openrouter-api-key")), "alter-openrouter-schluessel");

  const auto moved = capture_.with_message("Geheimnis umgezogen", "zarvo_voice_lib::secrets");
  ASSERT_EQ(moved.size(), 1u);
  EXPECT_EQ(moved[0].field("eintrag")->value, "gemini-api-key");
  const auto summary = capture_.with_message("Geheimnisse umgezogen", "zarvo_voice_lib");
  ASSERT_EQ(summary.size(), 1u);
  EXPECT_EQ(summary[0].field("anzahl")->value, "1");
  const auto text = capture_.text();
  EXPECT_EQ(text.find("alter-gemini-schluessel"), std::string::npos) << text;
  EXPECT_EQ(text.find("bleibt-hier"), std::string::npos) << text;
}

}  // namespace
}  // namespace zarvo::secrets
