/*
 * Covers the way of an add-on package from its download to its unpacked folder. The unpacking
 * tests write small ZIP files and look at what lands on disk, and the download tests fetch from a
 * local fake server and check the digest, the error text and the file left behind. Both fixtures
 * work in a temporary folder that each test gets afresh. A last test makes sure that reading a
 * manifest does not hang on a FIFO.
 */
#include "addons/addon_package.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>

#include "addons/addon_manifest.hpp"
#include "base/log.hpp"
#include "base/read_file.hpp"
#include "support/fake_http_server.hpp"
#include "support/temp_dir.hpp"
#include "support/test_certificates.hpp"
#include "support/test_zip.hpp"

namespace zarvo::addons {
namespace {

namespace fs = std::filesystem;

// An empty result means the entry is refused. Any ".." refuses it, even in "a/../b.txt", which
// would end up inside the folder, and so does a colon. A leading slash is dropped instead,
// backslashes count as separators, and "." parts and doubled slashes vanish. "./" is refused
// because nothing is left of it.
TEST(AddonPackage, EntryPathsStayInsideTheFolder) {
  const struct {
    const char* name;
    const char* expected;
  } cases[] = {
      {"../up.txt", ""},
      {"a/../b.txt", ""},
      {"C:/x.txt", ""},
      {"data:stream", ""},
      {"./", ""},
      {"/abs/a.txt", "abs/a.txt"},
      {"dir\\sub\\b.txt", "dir/sub/b.txt"},
      {"./c.txt", "c.txt"},
      {"empty/", "empty"},
      {"a//b", "a/b"},
  };
  for (const auto& c : cases) EXPECT_EQ(entry_relative_path(c.name), fs::path(c.expected)) << c.name;
}

class Unpacking : public ::testing::Test {
 protected:
  // A file that cannot be read gives "<missing>", so the comparison fails with a readable text and
  // the test goes on.
  std::string content(const fs::path& relative) { return read_file_bytes(unpacked / relative).value_or("<missing>"); }

  // Must stay above the two paths: members are initialized in the order of their declaration, and
  // both paths are built from this folder.
  testing::TempDir folder;
  fs::path package = folder.path() / ".download";
  fs::path unpacked = folder.path() / ".entpackt";
};

TEST_F(Unpacking, RefusedEntriesAreSkippedAndTheRestUnpacked) {
  // Five names are refused, from "../up.txt" to "./". "twice.txt" and "./twice.txt" come down to
  // the same path, so the later entry replaces the earlier one. The third value marks an entry as
  // a link.
  testing::write_zip(package, {{"../up.txt", "x"},
                               {"a/../b.txt", "x"},
                               {"C:/x.txt", "x"},
                               {"data:stream", "x"},
                               {"./", ""},
                               {"/abs/a.txt", "A"},
                               {"dir\\sub\\b.txt", "B"},
                               {"./c.txt", "C"},
                               {"empty/", ""},
                               {"twice.txt", "first"},
                               {"./twice.txt", "second"},
                               {"link", "/etc/passwd", true}});
  // Has to exist before the extraction, or the warnings counted below would be gone.
  log::LogCapture logs;
  ASSERT_TRUE(extract_addon_package(package, unpacked));
  // One line is logged for each refused entry; "/abs/a.txt" is not among them because its path is
  // made relative, not refused.
  EXPECT_EQ(logs.with_message("Eintrag mit unzulässigem Pfad übergangen", "zarvo_voice_lib::addons").size(), 5u);
  EXPECT_EQ(content("abs/a.txt"), "A");
  EXPECT_EQ(content("dir/sub/b.txt"), "B");
  EXPECT_EQ(content("c.txt"), "C");
  EXPECT_TRUE(fs::is_directory(unpacked / "empty"));
  EXPECT_EQ(content("twice.txt"), "second");
  // A link entry becomes a plain file holding its target, never a link.
  EXPECT_FALSE(fs::is_symlink(unpacked / "link"));
  // This is where "../up.txt" would have landed, one level above the unpacked folder.
  EXPECT_FALSE(fs::exists(folder.path() / "up.txt"));
}

TEST_F(Unpacking, APackageOfMoreEntriesThanAllowedIsRefusedBeforeAnyIsUnpacked) {
  std::vector<testing::ZipEntry> entries;
  // The loop includes the limit itself, which makes one entry more than allowed: 10001 for a limit
  // of 10000.
  for (std::uint64_t i = 0; i <= kMaxPackageEntries; ++i) entries.push_back({"f" + std::to_string(i), ""});
  testing::write_zip(package, entries);
  EXPECT_EQ(extract_addon_package(package, unpacked).error().message(),
            "Das Paket ist beschädigt: mehr als 10000 Einträge");
  // The first entry is missing, so the count is checked before anything is written, not along the
  // way.
  EXPECT_FALSE(fs::exists(unpacked / "f0"));
}

// A package that cannot be opened and a file that is no archive have different messages; the
// detail after the colon is left out of the comparison.
TEST_F(Unpacking, NotAnArchive) {
  EXPECT_TRUE(extract_addon_package(folder.path() / "none", unpacked)
                  .error()
                  .message()
                  .starts_with("Das Paket ist nicht lesbar: "));
  std::ofstream(package) << "no zip";
  EXPECT_TRUE(
      extract_addon_package(package, unpacked).error().message().starts_with("Das Paket ist kein ZIP-Archiv: "));
}

class PackageDownload : public ::testing::Test {
 protected:
  // Reads the network settings at each call, so a test can change a limit or timeout between two
  // downloads.
  Result<std::string> download(const std::string& path) {
    return download_package(server.url(path), folder.path() / ".download", network);
  }

  testing::TempDir folder;
  testing::TestCertificates certificates;
  // Declared after the certificates it is built from; the order of these members matters.
  testing::FakeHttpServer server{certificates};
  // Points the client at the test authority, so that the fake server's certificate is accepted.
  AddonNetwork network{.ca_file = certificates.ca_file()};
};

TEST_F(PackageDownload, FollowsARedirectAndGivesTheDigest) {
  server.on("GET", "/asset", testing::FakeResponse::redirect(server.url("/storage/a.zip")));
  server.serve_download("/storage/a.zip", testing::DownloadContent::of("abc"), testing::DownloadMode::full);
  auto digest = download("/asset");
  ASSERT_TRUE(digest) << digest.error().message();
  // The digest belongs to the three bytes at the end of the redirect, not to the redirect's
  // answer, and is given in lower-case hex.
  EXPECT_EQ(*digest, "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
  EXPECT_EQ(read_file_bytes(folder.path() / ".download").value_or(""), "abc");
}

TEST_F(PackageDownload, RefusalsLeaveNoPackageBehind) {
  EXPECT_EQ(download("/missing").error().message(), "Das Paket antwortet mit 404 Not Found.");
  EXPECT_FALSE(fs::exists(folder.path() / ".download"));

  // Built without certificates, so it speaks plain http. The redirect to it would leave https.
  testing::FakeHttpServer plain;
  plain.serve_download("/a.zip", testing::DownloadContent::of("abc"), testing::DownloadMode::full);
  server.on("GET", "/downgrade", testing::FakeResponse::redirect(plain.url("/a.zip")));
  EXPECT_TRUE(download("/downgrade").error().message().starts_with("Das Paket ist nicht erreichbar: "));
  // No request arrived, so the redirect was refused before the plain server was contacted, not
  // after its answer.
  EXPECT_EQ(plain.request_count(), 0u);
}

TEST_F(PackageDownload, SizeCapAndStall) {
  // The cap is inclusive: with 1000 set, a package of 1000 bytes passes and one of 1001 fails.
  network.max_package_bytes = 1000;
  server.serve_download("/big.zip", testing::DownloadContent::pattern(1001), testing::DownloadMode::full);
  server.serve_download("/fits.zip", testing::DownloadContent::pattern(1000), testing::DownloadMode::full);
  server.serve_download("/unannounced.zip", testing::DownloadContent::pattern(5000),
                        testing::DownloadMode::close_mid_body, 5000);
  EXPECT_TRUE(download("/big.zip").error().message().starts_with("Der Download brach ab: "));
  EXPECT_TRUE(download("/fits.zip"));
  EXPECT_TRUE(download("/unannounced.zip").error().message().starts_with("Der Download brach ab: "));

  network.stall_timeout = std::chrono::seconds(1);
  // The server holds the connection for up to ten seconds, well beyond the client's one second, so
  // it is the client that gives up first.
  server.set_hold_limit(std::chrono::seconds(10));
  // At 500 bytes this package is below the cap still in force from above, so the size cannot be
  // what ends the download.
  server.serve_download("/stall.zip", testing::DownloadContent::pattern(500), testing::DownloadMode::stall, 100);
  EXPECT_TRUE(download("/stall.zip").error().message().starts_with("Der Download brach ab: "));
}

// A server that keeps the connection moving, a byte now and then, far below
// any real transfer rate: the floor on the rate ends the download within
// the stall window, not after the server's own hours.
TEST_F(PackageDownload, ATrickleBelowARealTransferRateEndsTheDownload) {
  network.stall_timeout = std::chrono::seconds(1);
  server.serve_download("/trickle.zip", testing::DownloadContent::pattern(500), testing::DownloadMode::trickle);
  const auto started = std::chrono::steady_clock::now();
  EXPECT_TRUE(download("/trickle.zip").error().message().starts_with("Der Download brach ab: "));
  // The bound is generous next to the one-second window, so a slow machine does not fail the test,
  // while a download that runs on does.
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(15));
}

// An addon.json or package digest that is a FIFO would block the list, the
// sync and the start until someone wrote to it.
TEST(AddonFiles, AFifoInPlaceOfAFileIsRefusedWithoutWaiting) {
  testing::TempDir folder;
  // Asserted because without the FIFO the reader would report a missing file and the test would
  // check something else.
  ASSERT_EQ(::mkfifo((folder.path() / "addon.json").c_str(), 0600), 0);
  const auto read = read_addon_manifest(folder.path() / "addon.json");
  ASSERT_FALSE(read);
  // Opening a FIFO for reading normally waits for a writer, so if the reader lost its check for
  // regular files, this test would hang, not fail.
  EXPECT_EQ(read.error().message(), "addon.json nicht lesbar: keine gewöhnliche Datei");
}

}  // namespace
}  // namespace zarvo::addons
