/*
 * Runs the credential store against a real secret service. One test takes a single entry through
 * its whole life, from missing through written and replaced to removed; the other shows that
 * service and entry name together form the address. Writes report an optional error, while reads
 * and removals return a variant in which a missing entry is an outcome of its own.
 */
#include "platform/freedesktop/libsecret_credential_store.hpp"

#include <gtest/gtest.h>

#include "support/secret_service.hpp"

namespace zarvo::platform {
namespace {

// Each test uses a service name of its own: the suite's tests run in
// parallel against one keyring.
class LibsecretStoreTest : public ::testing::Test {
 protected:
  // A fatal failure in SetUp keeps the test body from running, so an unusable keyring gives one
  // clear message.
  void SetUp() override { ASSERT_TRUE(testing::secret_service_usable(store_)); }

  LibsecretCredentialStore store_;
};

TEST_F(LibsecretStoreTest, StoreReadReplaceDelete) {
  const std::string service = "Zarvo Test Rundgang";
  auto entry = store_.open(service, "schluessel");
  ASSERT_TRUE(entry) << entry.error().description;

  EXPECT_TRUE(std::holds_alternative<EntryMissing>(entry->read()));
  EXPECT_TRUE(std::holds_alternative<EntryMissing>(entry->remove()));

  ASSERT_EQ(entry->write("erster Wert"), std::nullopt);
  EXPECT_EQ(std::get<std::string>(entry->read()), "erster Wert");

  // Covers non-ASCII text, a character outside the basic plane, quotes, a line break and trailing
  // spaces, all of which must survive unchanged.
  const std::string unusual = "Grüße 🔑 \"zitiert\"\n  mit Leerzeichen  ";
  ASSERT_EQ(entry->write(unusual), std::nullopt);
  // Reads through the store rather than the opened entry, which shows that both ways reach the
  // same item.
  EXPECT_EQ(std::get<std::string>(store_.read(service, "schluessel")), unusual);

  EXPECT_TRUE(std::holds_alternative<std::monostate>(entry->remove()));
  EXPECT_TRUE(std::holds_alternative<EntryMissing>(entry->read()));
  EXPECT_TRUE(std::holds_alternative<EntryMissing>(entry->remove()));
}

TEST_F(LibsecretStoreTest, ServiceAndEntryNameBothAddressTheEntry) {
  ASSERT_EQ(store_.write("Zarvo Test A", "eintrag", "a"), std::nullopt);
  ASSERT_EQ(store_.write("Zarvo Test B", "eintrag", "b"), std::nullopt);
  ASSERT_EQ(store_.write("Zarvo Test A", "anderer", "c"), std::nullopt);

  EXPECT_EQ(std::get<std::string>(store_.read("Zarvo Test A", "eintrag")), "a");
  EXPECT_EQ(std::get<std::string>(store_.read("Zarvo Test B", "eintrag")), "b");
  // Removing one entry must spare both neighbours: the one sharing its entry name and the one
  // sharing its service.
  ASSERT_TRUE(std::holds_alternative<std::monostate>(store_.remove("Zarvo Test A", "eintrag")));
  EXPECT_EQ(std::get<std::string>(store_.read("Zarvo Test B", "eintrag")), "b");
  EXPECT_EQ(std::get<std::string>(store_.read("Zarvo Test A", "anderer")), "c");
}

}  // namespace
}  // namespace zarvo::platform
