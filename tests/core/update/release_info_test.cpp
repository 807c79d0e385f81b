/*
 * Pins down how an update manifest turns into the answer of an update check. read_manifest has
 * three outcomes: a record for a newer release, an empty optional if the offered version is not
 * newer, and an error that names the ManifestFailure. The record's notes, date and size follow the
 * rules tested one by one before it, and update_check_json writes record or absence as JSON.
 */
#include "core/update/release_info.hpp"

#include <gtest/gtest.h>

namespace zarvo::core::update {
namespace {

TEST(ReleaseInfo, VersionOrder) {
  // Parts compare as numbers, so 0.10.0 is above 0.9.9 and beta.11 above beta.2. A release ranks
  // above its own pre-releases, a pre-release word above a number, and build data after "+" does
  // not count. An offered version that is not strict semantic versioning, such as "0.1", "v0.2.0"
  // or "01.2.3", is not newer.
  const std::vector<std::tuple<std::string, std::string, bool>> cases{
      {"0.1.7", "0.1.6", true},
      {"0.1.6", "0.1.6", false},
      {"0.1.5", "0.1.6", false},
      {"0.10.0", "0.9.9", true},
      {"1.0.0", "1.0.0-beta.2", true},
      {"1.0.0-beta.2", "1.0.0", false},
      {"1.0.0-beta.11", "1.0.0-beta.2", true},
      {"1.0.0-rc.1", "1.0.0-beta", true},
      {"1.0.0-beta", "1.0.0-1", true},
      {"0.1.6+build.5", "0.1.6", false},
      {"0.1", "0.0.1", false},
      {"v0.2.0", "0.1.6", false},
      {"01.2.3", "0.1.6", false},
  };
  for (const auto& [offered, current, newer] : cases) {
    EXPECT_EQ(is_newer_version(offered, current), newer) << offered << " vs " << current;
  }
}

TEST(ReleaseInfo, NotesRules) {
  const std::string thousand(1000, 'a');
  // The limit is 1000 characters, not bytes: 998 letters and "äö" make 1002 bytes of UTF-8 but
  // stay whole. In the case before, 999 letters, a blank and "b" are 1001 characters; the cut
  // leaves the blank at the end, and it goes before the ellipsis is added.
  const std::vector<std::pair<std::optional<std::string>, std::optional<std::string>>> cases{
      {std::nullopt, std::nullopt},
      {"  \n \n  ", std::nullopt},
      {"Zeile 1\r\nZeile 2\r\n", "Zeile 1\nZeile 2"},
      {"\tFehler\x01 behoben\x7f", "Fehler behoben"},
      {"Fehler\xc2\x85 behoben", "Fehler behoben"},  // U+0085 is a control character
      {"\xe2\x80\x83Neu\xe2\x80\x83", "Neu"},        // em spaces trimmed
      {thousand, thousand},
      {thousand + "b", thousand + "…"},
      {std::string(999, 'a') + " b", std::string(999, 'a') + "…"},
      {std::string(998, 'a') + "äö", std::string(998, 'a') + "äö"},
  };
  for (const auto& [notes, expected] : cases) {
    EXPECT_EQ(clean_release_notes(notes), expected) << notes.value_or("<none>").substr(0, 40);
  }
}

TEST(ReleaseInfo, DateInTheTimestampsOwnOffset) {
  // The date is taken as written and not converted to UTC: 23:30 at -02:00 is already 01:30 on
  // March 2nd in UTC, yet the result is March 1st. A blank may stand in place of the "T".
  const std::vector<std::pair<std::optional<std::string>, std::optional<std::string>>> cases{
      {"2025-03-01T23:30:00-02:00", "2025-03-01"},
      {"2025-03-01T23:30:00.123Z", "2025-03-01"},
      {"2025-03-01 23:30:00+01:00", "2025-03-01"},
      {"2025-03-01", std::nullopt},
      {"2025-03-01T23:30:00", std::nullopt},    // no offset
      {"2025-03-01T23:30:00.Z", std::nullopt},  // a point without digits
      {"2025-03-01T23:30:00Z ", std::nullopt},  // something after the offset
      {"2025-3-01T23:30:00Z", std::nullopt},
      {"gestern", std::nullopt},
      // A regex engine recursing once per digit ran out of stack on this.
      {"2024-01-01T00:00:00." + std::string(1'000'000, '7') + "Z", "2024-01-01"},
      {std::nullopt, std::nullopt},
  };
  for (const auto& [pub_date, expected] : cases) EXPECT_EQ(release_date(pub_date), expected);
}

TEST(ReleaseInfo, SizeRules) {
  // A size that is no whole, non-negative number is dropped on its own; the release is still
  // offered. Each fragment brings its own comma, so the manifest stays valid JSON with or without
  // it.
  const std::vector<std::pair<std::string, std::optional<std::uint64_t>>> cases{
      {R"("size":0,)", 0},
      {R"("size":123456,)", 123456},
      {R"("size":12.5,)", std::nullopt},
      {R"("size":-1,)", std::nullopt},
      {R"("size":"12",)", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& [size, expected] : cases) {
    const auto manifest = R"({"version":"0.2.0","platforms":{"linux-x86_64":{)" + size +
                          R"("url":"https://example.invalid/p","signature":"c2ln"}}})";
    const auto record = read_manifest(manifest, "0.1.6");
    // The outer check is for a readable manifest, the inner one for a newer release; both must
    // hold before the record is read.
    ASSERT_TRUE(record && *record) << manifest;
    EXPECT_EQ((*record)->size_bytes, expected) << manifest;
  }
}

TEST(ReleaseInfo, ManifestReading) {
  const std::string newer = R"({"version":"0.2.0","notes":"Neu\r\n","pub_date":"2025-03-01T23:30:00-02:00",
      "platforms":{"linux-x86_64":{"url":"https://example.invalid/p","signature":"c2ln","size":42}}})";
  const auto record = read_manifest(newer, "0.1.6");
  ASSERT_TRUE(record && *record);
  EXPECT_EQ((*record)->url, "https://example.invalid/p");
  EXPECT_EQ((*record)->signature, "c2ln");
  EXPECT_EQ(
      update_check_json("0.1.6", *record),
      R"({"available":true,"currentVersion":"0.1.6","version":"0.2.0","notes":"Neu","date":"2025-03-01","sizeBytes":42})");

  // This manifest has no platforms at all and still succeeds, so the version is compared before a
  // platform entry is looked for.
  const auto same = read_manifest(R"({"version":"0.1.6"})", "0.1.6");
  ASSERT_TRUE(same);
  EXPECT_FALSE(*same);
  EXPECT_EQ(update_check_json("0.1.6", *same),
            R"({"available":false,"currentVersion":"0.1.6","version":null,"notes":null,"date":null,"sizeBytes":null})");

  const auto no_target = read_manifest(R"({"version":"0.2.0","platforms":{"windows-x86_64":{}}})", "0.1.6");
  ASSERT_FALSE(no_target);
  EXPECT_EQ(no_target.error().failure, ManifestFailure::no_target);
  // Without the length check this text would parse and fail for its missing platform instead; the
  // expected failure is unusable, so the length has to be checked first.
  const std::string overlong = R"({"version":"0.2.0"})" + std::string(kMaxManifestBytes, ' ');
  for (const std::string& text : {std::string(), std::string("[]"), std::string(R"({"version":5})"),
                                  std::string(R"({"version":"neu"})"), overlong}) {
    const auto unusable = read_manifest(text, "0.1.6");
    ASSERT_FALSE(unusable) << text.substr(0, 40);
    EXPECT_EQ(unusable.error().failure, ManifestFailure::unusable) << text.substr(0, 40);
  }
}

}  // namespace
}  // namespace zarvo::core::update
