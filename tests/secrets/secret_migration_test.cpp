/*
 * Runs the move of secrets from the old service name to the current one against a credential store
 * in memory. Each test puts entries under one or both services, may arm a failure for one
 * operation on one entry, calls migrate_secrets and then compares what both services hold with the
 * captured log lines. The rules checked are that a present current entry wins, that an old entry
 * is given up only after its value has been taken over, and that values stay out of the log.
 */
#include "secrets/migrate_secrets.hpp"

#include <gtest/gtest.h>

#include "base/log.hpp"
#include "platform/fake/memory_credential_store.hpp"
#include "secrets/secret_kind.hpp"

namespace zarvo::secrets {
namespace {

using Operation = platform::MemoryCredentialStore::Operation;

class MigrateSecretsTest : public ::testing::Test {
 protected:
  // Both helpers look into the store directly and not through read_secret, so they show an entry
  // even while a failure is armed for it.
  std::optional<std::string> current(std::string_view entry) const { return store_.secret("Zarvo Dedev", entry); }
  std::optional<std::string> old(std::string_view entry) const { return store_.secret("Tavrix", entry); }
  // A move writes one line per entry, and the run writes one summary under a shorter source name.
  // The second argument keeps the two apart from lines of other sources.
  std::vector<log::Record> moves() const {
    return capture_.with_message("Geheimnis umgezogen", "zarvo_voice_lib::secrets");
  }
  std::vector<log::Record> summaries() const {
    return capture_.with_message("Geheimnisse umgezogen", "zarvo_voice_lib");
  }

  platform::MemoryCredentialStore store_;
  log::LogCapture capture_;
};

// The value is written through the usual storing path, which logs a line of its own. One moved
// entry therefore gives an "abgelegt" line, an "umgezogen" line and the summary.
TEST_F(MigrateSecretsTest, AnEntryOnlyUnderTheOldServiceMoves) {
  store_.put("Tavrix", "gemini-api-key", "alter-schluessel");
  migrate_secrets(store_);

  EXPECT_EQ(current("gemini-api-key"), "alter-schluessel");
  EXPECT_EQ(old("gemini-api-key"), std::nullopt);
  ASSERT_EQ(moves().size(), 1u);
  EXPECT_EQ(moves()[0].field("eintrag")->value, "gemini-api-key");
  EXPECT_EQ(moves()[0].field("von")->value, "Tavrix");
  EXPECT_EQ(capture_.with_message("Geheimnis abgelegt").size(), 1u);
  ASSERT_EQ(summaries().size(), 1u);
  EXPECT_EQ(summaries()[0].field("anzahl")->value, "1");
  EXPECT_EQ(capture_.text().find("alter-schluessel"), std::string::npos);
}

// There are five kinds and one of them already has a current value, so 5 - 1 = 4 move. The lines
// follow the order of kAllSecretKinds with discord-tokens left out, which puts openai-api-key at
// index 3.
TEST_F(MigrateSecretsTest, EveryMissingKindMovesAndTheSummaryCountsThem) {
  for (const auto kind : kAllSecretKinds) store_.put("Tavrix", entry_name(kind), "alt");
  store_.put("Zarvo Dedev", "discord-tokens", "neu");
  migrate_secrets(store_);

  EXPECT_EQ(current("discord-tokens"), "neu");
  EXPECT_EQ(old("discord-tokens"), "alt");
  ASSERT_EQ(moves().size(), 4u);
  EXPECT_EQ(moves()[0].field("eintrag")->value, "discord-client-secret");
  EXPECT_EQ(moves()[3].field("eintrag")->value, "openai-api-key");
  EXPECT_EQ(summaries()[0].field("anzahl")->value, "4");
}

// An empty current value counts as present too.
TEST_F(MigrateSecretsTest, AnEntryUnderBothServicesIsLeftAloneUnderBoth) {
  // Both passes share one store and one capture. The second put replaces the first value, and
  // since the capture is not cleared in between, it must stay empty across both runs.
  for (const std::string current_value : {"neu", ""}) {
    store_.put("Zarvo Dedev", "openrouter-api-key", current_value);
    store_.put("Tavrix", "openrouter-api-key", "alt");
    migrate_secrets(store_);

    EXPECT_EQ(current("openrouter-api-key"), current_value);
    EXPECT_EQ(old("openrouter-api-key"), "alt");
    EXPECT_TRUE(capture_.records().empty());
  }
}

// A summary with a count of zero would be noise at each start, so none is written.
TEST_F(MigrateSecretsTest, NothingToMoveWritesNoLine) {
  migrate_secrets(store_);
  EXPECT_TRUE(capture_.records().empty());
}

// Storing an empty text means deleting, so nothing appears under the current service. The old
// entry still goes and counts as one move.
TEST_F(MigrateSecretsTest, AnEmptyOldEntryIsDeletedAndCounted) {
  store_.put("Tavrix", "discord-tokens", "");
  migrate_secrets(store_);

  EXPECT_EQ(current("discord-tokens"), std::nullopt);
  EXPECT_EQ(old("discord-tokens"), std::nullopt);
  EXPECT_EQ(moves().size(), 1u);
  EXPECT_EQ(summaries()[0].field("anzahl")->value, "1");
}

// The value is written under the current service before the old entry is removed. When the removal
// fails the secret exists twice instead of being lost, and a later run leaves both alone because
// the current entry is present.
TEST_F(MigrateSecretsTest, AFailedDeletionOfTheOldEntryStillCountsTheMove) {
  store_.put("Tavrix", "gemini-api-key", "alt");
  store_.fail(Operation::remove, "Tavrix", "gemini-api-key", "gesperrt");
  migrate_secrets(store_);

  EXPECT_EQ(current("gemini-api-key"), "alt");
  EXPECT_EQ(old("gemini-api-key"), "alt");
  EXPECT_EQ(moves().size(), 1u);
  EXPECT_EQ(summaries()[0].field("anzahl")->value, "1");
}

struct BlockedMove {
  const char* name;
  Operation failing;
  const char* service;
  // Without a value nothing is put there before the run, and nothing may be there afterwards: the
  // field is both the starting state and the expected result.
  std::optional<std::string> current;  // what the current service holds
};

// GoogleTest finds this through the namespace of BlockedMove, so it has to stay beside the type.
// Without it a failing case would be printed as raw bytes.
void PrintTo(const BlockedMove& row, std::ostream* out) { *out << row.name; }

// Each of these failures keeps the old entry where it is, changes nothing
// under the current service and logs nothing; the next start tries again.
// A current entry that cannot be read may well exist: it is never
// overwritten with the old value.
const BlockedMove kBlocked[] = {
    {"CurrentEntryUnreachable", Operation::open, "Zarvo Dedev", "neu"},
    {"CurrentEntryUnreadable", Operation::read, "Zarvo Dedev", "neu"},
    {"OldEntryUnreachable", Operation::open, "Tavrix", std::nullopt},
    {"OldEntryUnreadable", Operation::read, "Tavrix", std::nullopt},
    {"CurrentEntryUnwritable", Operation::write, "Zarvo Dedev", std::nullopt},
};

class MigrateSecretsBlocked : public MigrateSecretsTest, public ::testing::WithParamInterface<BlockedMove> {};

TEST_P(MigrateSecretsBlocked, KeepsBothEntriesAndStaysSilent) {
  const auto& row = GetParam();
  if (row.current) store_.put("Zarvo Dedev", "gemini-api-key", *row.current);
  store_.put("Tavrix", "gemini-api-key", "alt");
  // The failure is armed after the entries are in place and stays armed during the checks below.
  store_.fail(row.failing, row.service, "gemini-api-key", "Dienst weg");
  migrate_secrets(store_);

  EXPECT_EQ(old("gemini-api-key"), "alt");
  EXPECT_EQ(current("gemini-api-key"), row.current);
  EXPECT_TRUE(capture_.records().empty());
}

INSTANTIATE_TEST_SUITE_P(Cases, MigrateSecretsBlocked, ::testing::ValuesIn(kBlocked),
                         [](const auto& info) { return std::string(info.param.name); });

// gemini-api-key comes before openai-api-key in the order of kinds, so the run has to carry on
// past the failure to reach the second entry. Only the entry that really moved is counted.
TEST_F(MigrateSecretsTest, AFailureOnOneKindDoesNotStopTheOthers) {
  store_.put("Tavrix", "gemini-api-key", "alt");
  store_.put("Tavrix", "openai-api-key", "alt");
  store_.fail(Operation::read, "Zarvo Dedev", "gemini-api-key", "Dienst weg");
  migrate_secrets(store_);

  EXPECT_EQ(current("openai-api-key"), "alt");
  EXPECT_EQ(old("gemini-api-key"), "alt");
  EXPECT_EQ(summaries()[0].field("anzahl")->value, "1");
}

}  // namespace
}  // namespace zarvo::secrets
