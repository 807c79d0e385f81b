/*
 * Covers where an add-on comes from: the text a user types, the version numbers that are compared,
 * and the lookup of the latest release. Typed text becomes either a repository or the address of a
 * ZIP archive, and either can be written back in a normal form. For a repository, the lookup asks
 * GitHub's API, here a local fake server, and picks an archive out of the answer. A ZIP address
 * already is its own release and needs no request.
 */
#include "addons/addon_source.hpp"

#include <gtest/gtest.h>

#include "support/fake_http_server.hpp"
#include "support/runtime_fixture.hpp"
#include "support/test_certificates.hpp"
#include "support/waiting.hpp"

namespace zarvo::addons {
namespace {

const std::string kRepositoryText =
    "Das sieht nach keinem Repository aus. Erwartet wird „owner/repo“ oder die Adresse eines ZIP-Archivs.";
const std::string kCharactersText = "Der Name des Repositorys enthält Zeichen, die es dort nicht gibt.";
const std::string kHttpsText = "Nur https. Über http bestimmte jeder auf dem Weg, welches Programm ankommt.";
const std::string kZipText = "Eine Adresse muss auf .zip zeigen. Ein Add-on ist ein ZIP-Archiv mit addon.json darin.";
const std::string kEmptyText = "Es ist keine Quelle angegeben.";

// Puts the kind of source in front of its normal form, so the table checks both which alternative
// was chosen and what was kept.
std::string parsed(std::string_view text) {
  auto source = parse_quelle(text);
  if (!source) return "error: " + source.error().message();
  return (std::holds_alternative<ZipSource>(*source) ? "zip " : "repo ") + addon_source_text(*source);
}

// Blanks and trailing slashes go first, then a github.com address is cut down to owner/repo. The
// suffix ".git" is removed, even twice, when the text was such an address, but "owner/repo.git"
// keeps it. Empty parts and parts after the second are dropped.
TEST(AddonSource, TypedSourcesAndTheirNormalForm) {
  const std::string hundred(100, 'n');
  const struct {
    std::string text;
    // An http address is accepted for github.com, where just the two names are kept, but refused
    // for a ZIP archive. Upper-case "HTTPS" is not taken for a scheme, so that text is read as
    // owner/repo and fails on its characters. A name may have 100 characters, not 101, and an
    // address must end in .zip in any case, without a query or fragment.
    std::string expected;
  } cases[] = {
      {"  https://github.com/owner/repo.git/  ", "repo owner/repo"},
      {"http://github.com/owner/repo.git", "repo owner/repo"},
      {"github.com/owner/repo.git.git", "repo owner/repo"},
      {"owner/repo.git", "repo owner/repo.git"},
      {"owner/repo/releases", "repo owner/repo"},
      {"owner//repo", "repo owner/repo"},
      {"single", "error: " + kRepositoryText},
      {"/name", "error: " + kRepositoryText},
      {"", "error: " + kEmptyText},
      {"   ", "error: " + kEmptyText},
      {"///", "error: " + kEmptyText},
      {"https://example.org/a/Paket.ZIP", "zip https://example.org/a/Paket.ZIP"},
      {"https://example.org/a.zip?x=1", "error: " + kZipText},
      {"https://example.org/a.zip#f", "error: " + kZipText},
      {"http://example.org/a.zip", "error: " + kHttpsText},
      {"HTTPS://example.org/a.zip", "error: " + kCharactersText},
      {hundred + "/" + hundred, "repo " + hundred + "/" + hundred},
      {hundred + "n/repo", "error: " + kCharactersText},
      {"owner/re po", "error: " + kCharactersText},
      {"owner/rüpo", "error: " + kCharactersText},
  };
  for (const auto& c : cases) EXPECT_EQ(parsed(c.text), c.expected) << c.text;
  // The normal form can be parsed again and gives an equal source.
  EXPECT_EQ(parse_quelle("owner/repo").value(), parse_quelle(addon_source_text(*parse_quelle("owner/repo"))).value());
}

TEST(AddonSource, VersionComparison) {
  // The text is split at dots, "-" and "+", and a part that is no number counts as 0, so "beta"
  // adds a fourth 0 and "v1" becomes 0.
  EXPECT_EQ(version_parts("1.2.0-beta"), (std::vector<std::uint64_t>{1, 2, 0, 0}));
  EXPECT_EQ(version_parts("v1.2"), (std::vector<std::uint64_t>{0, 2}));
  // Twenty nines exceed the largest 64-bit value, about 1.8e19, and count as 0 as well.
  EXPECT_EQ(version_parts("99999999999999999999.1"), (std::vector<std::uint64_t>{0, 1}));
  // Missing parts count as 0, so "1.2" equals "1.2.0". If all numbers are equal, a version with a
  // "-" suffix ranks below one without, and two suffixes are not compared with each other. Numbers
  // decide first: "1.2.0-beta.2" gives 1, 2, 0, 0, 2, and the final 2 beats the missing part of
  // "1.2.0".
  const struct {
    const char* a;
    const char* b;
    std::strong_ordering expected;
  } cases[] = {
      {"1.10", "1.9", std::strong_ordering::greater},           {"1.2", "1.2.0", std::strong_ordering::equal},
      {"1.2.0-beta", "1.2.0", std::strong_ordering::less},      {"1.2.0", "1.2.0-rc", std::strong_ordering::greater},
      {"1.2.0-beta.2", "1.2.0", std::strong_ordering::greater}, {"1.2.0+5", "1.2.0", std::strong_ordering::greater},
      {"1.0", "v1.2", std::strong_ordering::greater},           {"1.0-a", "1.0-b", std::strong_ordering::equal},
  };
  for (const auto& c : cases) EXPECT_EQ(compare_versions(c.a, c.b), c.expected) << c.a << " vs " << c.b;
}

TEST(AddonSource, ReleaseAnswers) {
  const std::string no_zip =
      "An der Veröffentlichung hängt kein ZIP-Archiv. Ein Add-on wird als ZIP angehängt, mit addon.json darin.";
  // Every leading "v" is dropped from the tag. Assets that are no objects or have other endings
  // are skipped, and the ending is matched in any case.
  auto release = read_latest_release(
      R"({"tag_name":"vv2.1","assets":[{"name":"a.tar"},7,{"name":"Addon.ZIP","browser_download_url":"https://x/a.zip"}]})");
  ASSERT_TRUE(release) << release.error().message();
  EXPECT_EQ(*release, (AddonRelease{"2.1", "https://x/a.zip"}));
  // A tag that is not a string costs the version but not the release: the archive can still be
  // used.
  EXPECT_EQ(
      read_latest_release(R"({"tag_name":3,"assets":[{"name":"a.zip","browser_download_url":"u"}]})")->release_version,
      std::nullopt);
  // The first ZIP decides. If it has no download address, the lookup does not move on to "b.zip"
  // but reports that there is no archive.
  for (const auto* body : {R"({"assets":[{"name":"a.zip"},{"name":"b.zip","browser_download_url":"u"}]})",
                           R"({"tag_name":"1"})", R"([1])", R"({"assets":{}})"}) {
    EXPECT_EQ(read_latest_release(body).error().message(), no_zip) << body;
  }
  EXPECT_TRUE(read_latest_release("{").error().message().starts_with("Die Antwort von GitHub war unverständlich: "));
}

class ReleaseLookup : public testing::RuntimeFixture {
 protected:
  // Runs the asynchronous lookup on the fixture's runtime and hands back its result, using the
  // network settings as they stand at the call.
  Result<AddonRelease> fetch(AddonSource source) {
    return testing::run_task(runtime, fetch_latest_release(std::move(source), network));
  }

  testing::TestCertificates certificates;
  testing::FakeHttpServer github{certificates};
  // The API base is the fake server's own address, so it has to be declared after the server.
  AddonNetwork network{.github_api_base = github.url(""), .ca_file = certificates.ca_file()};
};

TEST_F(ReleaseLookup, AsksTheLatestReleaseWithItsHeaders) {
  github.on("GET", "/repos/owner/repo/releases/latest",
            testing::FakeResponse::json(
                R"({"tag_name":"v1.3.0","assets":[{"name":"a.zip","browser_download_url":"https://h/a.zip"}]})"));
  auto release = fetch(RepositorySource{"owner", "repo"});
  ASSERT_TRUE(release) << release.error().message();
  EXPECT_EQ(*release, (AddonRelease{"1.3.0", "https://h/a.zip"}));
  const auto request = github.requests().at(0);
  EXPECT_EQ(request.header("User-Agent"), "ZarvoVoice/0.1.6");
  EXPECT_EQ(request.header("Accept"), "application/vnd.github+json");
  // The request carries no credentials.
  EXPECT_EQ(request.header("Authorization"), std::nullopt);
}

TEST_F(ReleaseLookup, FailuresHaveTheirTexts) {
  github.on("GET", "/repos/o/gone/releases/latest", testing::FakeResponse::json("{}", 404));
  github.on("GET", "/repos/o/busy/releases/latest", testing::FakeResponse::json("{}", 503));
  // 2 << 20 is 2097152, a body of two mebibytes. It fails as unreadable, not as unintelligible
  // JSON, so the size stops it before any parsing.
  github.on("GET", "/repos/o/huge/releases/latest", testing::FakeResponse::json(std::string(2 << 20, ' ')));
  EXPECT_EQ(fetch(RepositorySource{"o", "gone"}).error().message(),
            "o/gone hat keine Veröffentlichung — oder es gibt das Repository nicht.");
  EXPECT_EQ(fetch(RepositorySource{"o", "busy"}).error().message(), "GitHub antwortet mit 503 Service Unavailable.");
  EXPECT_TRUE(
      fetch(RepositorySource{"o", "huge"}).error().message().starts_with("Die Antwort von GitHub war nicht lesbar: "));
  // Nothing is expected to listen on port 1, so the connection itself fails. This comes last
  // because it turns later lookups away from the fake server.
  network.github_api_base = "https://127.0.0.1:1";
  EXPECT_TRUE(fetch(RepositorySource{"o", "r"}).error().message().starts_with("GitHub ist nicht erreichbar: "));
}

TEST_F(ReleaseLookup, AZipSourceIsItsOwnReleaseWithoutARequest) {
  // The version stays unset, since an address alone does not tell it.
  EXPECT_EQ(*fetch(ZipSource{"https://h/a.zip"}), (AddonRelease{std::nullopt, "https://h/a.zip"}));
  EXPECT_EQ(github.request_count(), 0u);
}

}  // namespace
}  // namespace zarvo::addons
