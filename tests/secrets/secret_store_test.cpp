/*
 * Checks store_secret, read_secret and delete_secret on a credential store in memory: which entry
 * a kind maps to, what empty and missing values mean, which log lines appear and how store
 * failures are reported. The plain tests go through the functions and compare with the store's
 * contents and the captured log. The parameterized ones arm a single failure, run one function
 * through a small adapter and expect an exact error text, an untouched entry and a silent log.
 */
#include "secrets/secret_store.hpp"

#include <gtest/gtest.h>

#include <functional>

#include "base/log.hpp"
#include "platform/fake/memory_credential_store.hpp"

namespace zarvo::secrets {
namespace {

using Operation = platform::MemoryCredentialStore::Operation;

// Distinctive enough that finding it in a log or an error can only mean that the value leaked.
constexpr std::string_view kSecret = "geheim-123";

class SecretStoreTest : public ::testing::Test {
 protected:
  // Looks past read_secret into the store, so a blank or deleted value is seen as it was really
  // left.
  std::optional<std::string> stored(SecretKind kind) const { return store_.secret(kServiceName, entry_name(kind)); }

  platform::MemoryCredentialStore store_;
  log::LogCapture capture_;
};

struct KindNames {
  SecretKind kind;
  std::string_view entry;
  std::string_view label;
};

// The names and labels are written out here instead of being taken from the code under test.
// Stored secrets are found by their entry name, so a changed name would leave existing entries
// unread.
const KindNames kKinds[] = {
    {SecretKind::discord_client_secret, "discord-client-secret", "Der Discord-Client-Schlüssel"},
    {SecretKind::discord_tokens, "discord-tokens", "Die Discord-Anmeldung"},
    {SecretKind::gemini_api_key, "gemini-api-key", "Der Gemini-API-Schlüssel"},
    {SecretKind::openrouter_api_key, "openrouter-api-key", "Der OpenRouter-API-Schlüssel"},
    {SecretKind::openai_api_key, "openai-api-key", "Der Schlüssel des eigenen Dienstes"},
};

TEST_F(SecretStoreTest, EveryKindLivesUnderItsEntryNameAndNamesItsLabelInErrors) {
  // A kind added without a row here fails at once instead of going untested.
  ASSERT_EQ(std::size(kKinds), kAllSecretKinds.size());
  for (const auto& [kind, entry, kind_label] : kKinds) {
    const auto value = std::string(entry) + "-wert";
    ASSERT_TRUE(store_secret(store_, kind, value));
    EXPECT_EQ(store_.secret("Zarvo Dedev", entry), value);
    EXPECT_EQ(read_secret(store_, kind).value(), std::optional<std::string>(value));

    // The failure is tied to this entry, so the kinds that follow can still be stored and read.
    // For discord-tokens the text becomes "Die Discord-Anmeldung liess sich nicht lesen: x".
    store_.fail(Operation::read, "Zarvo Dedev", entry, "x");
    const auto failed = read_secret(store_, kind);
    ASSERT_FALSE(failed);
    EXPECT_EQ(failed.error().detail(), std::string(kind_label) + " liess sich nicht lesen: x");
  }
}

TEST_F(SecretStoreTest, StoreReplacesAndLogsTheEntryButNeverTheValue) {
  ASSERT_TRUE(store_secret(store_, SecretKind::gemini_api_key, "alt"));
  ASSERT_TRUE(store_secret(store_, SecretKind::gemini_api_key, kSecret));
  EXPECT_EQ(read_secret(store_, SecretKind::gemini_api_key).value(), std::optional<std::string>(kSecret));

  const auto lines = capture_.with_message("Geheimnis abgelegt", "zarvo_voice_lib::secrets");
  // The first store and the replacement each log the same message, hence two lines for one entry.
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[1].level, log::Level::info);
  EXPECT_EQ(lines[1].field("eintrag")->value, "gemini-api-key");
  EXPECT_EQ(capture_.text().find(kSecret), std::string::npos);
}

// Only a text of length zero deletes. Two blanks are a value and are neither trimmed nor taken for
// empty.
TEST_F(SecretStoreTest, BlanksAreStoredAsTheyAre) {
  ASSERT_TRUE(store_secret(store_, SecretKind::openai_api_key, "  "));
  EXPECT_EQ(stored(SecretKind::openai_api_key), "  ");
}

TEST_F(SecretStoreTest, EmptyTextDeletes) {
  ASSERT_TRUE(store_secret(store_, SecretKind::openai_api_key, kSecret));
  // Drops the line from storing, so the single record left must be the removal.
  capture_.clear();
  ASSERT_TRUE(store_secret(store_, SecretKind::openai_api_key, ""));
  EXPECT_EQ(stored(SecretKind::openai_api_key), std::nullopt);
  ASSERT_EQ(capture_.records().size(), 1u);
  EXPECT_EQ(capture_.records()[0].message, "Geheimnis entfernt");
  EXPECT_EQ(capture_.records()[0].field("eintrag")->value, "openai-api-key");
}

TEST_F(SecretStoreTest, EmptyTextOnAMissingEntrySucceedsSilently) {
  ASSERT_TRUE(store_secret(store_, SecretKind::discord_tokens, ""));
  EXPECT_TRUE(capture_.records().empty());
}

// A missing entry is a successful read without a value, not an error, so callers can tell "nothing
// stored" from "could not look".
TEST_F(SecretStoreTest, MissingEntryReadsAsNoneAndDeletesSilently) {
  EXPECT_EQ(read_secret(store_, SecretKind::discord_tokens).value(), std::optional<std::string>());
  ASSERT_TRUE(store_secret(store_, SecretKind::discord_tokens, kSecret));
  ASSERT_TRUE(delete_secret(store_, SecretKind::discord_tokens));
  EXPECT_EQ(read_secret(store_, SecretKind::discord_tokens).value(), std::optional<std::string>());
  capture_.clear();
  EXPECT_TRUE(delete_secret(store_, SecretKind::discord_tokens));
  EXPECT_TRUE(capture_.records().empty());
}

TEST_F(SecretStoreTest, EntriesOfOtherServicesAreNotSeen) {
  store_.put("Tavrix", "gemini-api-key", "alt");
  EXPECT_EQ(read_secret(store_, SecretKind::gemini_api_key).value(), std::optional<std::string>());
}

struct FailureCase {
  const char* name;
  Operation failing;
  // Reading, storing and deleting have different parameters and results. The adapters below bring
  // them to this one signature, so that a single test body can run them all.
  std::function<Result<void>(platform::CredentialStore&, SecretKind)> run;
  const char* message;
};

// Test output names the case by this, as a std::function has no readable form.
void PrintTo(const FailureCase& row, std::ostream* out) { *out << row.name; }

// Drops the value that was read and passes on only a failure, which is all the table needs.
Result<void> reading(platform::CredentialStore& store, SecretKind kind) {
  TRY(read_secret(store, kind));
  return {};
}
Result<void> storing(platform::CredentialStore& store, SecretKind kind) { return store_secret(store, kind, kSecret); }
Result<void> storing_empty(platform::CredentialStore& store, SecretKind kind) { return store_secret(store, kind, ""); }
Result<void> deleting(platform::CredentialStore& store, SecretKind kind) { return delete_secret(store, kind); }

// A store that cannot be opened gives the same text whatever was attempted, while the other
// failures name their own step. The last row shows that storing an empty text takes the deleting
// path, down to the word "entfernen" in its error.
const FailureCase kFailures[] = {
    {"OpenForRead", Operation::open, reading, "Der Gemini-API-Schlüssel ist nicht erreichbar: Dienst weg"},
    {"OpenForStore", Operation::open, storing, "Der Gemini-API-Schlüssel ist nicht erreichbar: Dienst weg"},
    {"OpenForDelete", Operation::open, deleting, "Der Gemini-API-Schlüssel ist nicht erreichbar: Dienst weg"},
    {"Read", Operation::read, reading, "Der Gemini-API-Schlüssel liess sich nicht lesen: Dienst weg"},
    {"Write", Operation::write, storing, "Der Gemini-API-Schlüssel liess sich nicht ablegen: Dienst weg"},
    {"Delete", Operation::remove, deleting, "Der Gemini-API-Schlüssel liess sich nicht entfernen: Dienst weg"},
    {"EmptyStoreIsADelete", Operation::remove, storing_empty,
     "Der Gemini-API-Schlüssel liess sich nicht entfernen: Dienst weg"},
};

class SecretStoreFailure : public SecretStoreTest, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(SecretStoreFailure, IsInternalWithLabelAndStoreTextAndNoLogLine) {
  const auto& row = GetParam();
  // An entry has to exist beforehand, so that reading and deleting have something to fail on and
  // the last check can tell that it was not changed.
  store_.put("Zarvo Dedev", "gemini-api-key", "vorher");
  store_.fail(row.failing, "Zarvo Dedev", "gemini-api-key", "Dienst weg");

  const auto result = row.run(store_, SecretKind::gemini_api_key);
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().kind(), ErrorKind::internal);
  EXPECT_EQ(result.error().detail(), row.message);
  // Matters for the rows that store kSecret: the error must not carry the value that could not be
  // written.
  EXPECT_EQ(result.error().message().find(kSecret), std::string::npos);
  EXPECT_TRUE(capture_.records().empty());
  // Without this the rows that fail on open or read would also fail the closing read.
  store_.clear_failures();
  EXPECT_EQ(read_secret(store_, SecretKind::gemini_api_key).value(), std::optional<std::string>("vorher"));
}

// The row names become part of the test names, so they have to be unique and made of letters and
// digits.
INSTANTIATE_TEST_SUITE_P(Cases, SecretStoreFailure, ::testing::ValuesIn(kFailures),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace zarvo::secrets
