/*
 * Drives HttpUpdateTransport against a local HTTP server. The transport fetches the manifest from
 * the address given at construction, and a package from the address given to download(), telling a
 * callback about each piece as it arrives. Bad statuses, refused connections, broken transfers and
 * bodies over a limit all end in the one error kind update_unreachable. The fixture records the
 * callback's arguments, so tests can check the progress as well as the body.
 */
#include "core/update/http_update_transport.hpp"

#include "core/update/release_info.hpp"

#include <gtest/gtest.h>

#include "support/fake_http_server.hpp"
#include "support/unreachable_ports.hpp"

namespace zarvo::core::update {
namespace {

using testing::DownloadContent;
using testing::DownloadMode;
using testing::FakeResponse;

// The arguments of one progress call: the length of this piece alone, not a running sum, and the
// size of the whole body if the server announced one.
struct Chunk {
  std::size_t length;
  std::optional<std::uint64_t> total;
};

class HttpUpdateTransportTest : public ::testing::Test {
 protected:
  // Appends to chunks_ without clearing it, so a test with several downloads sees the pieces of
  // all of them together.
  Result<std::string> download(const std::string& path) {
    return transport_.download(server_.url(path), [&](std::size_t length, std::optional<std::uint64_t> total) {
      chunks_.push_back({length, total});
    });
  }
  std::uint64_t chunk_bytes() const {
    std::uint64_t sum = 0;
    for (const auto& chunk : chunks_) sum += chunk.length;
    return sum;
  }

  // Must stay above transport_, whose initialiser asks this server for its address.
  testing::FakeHttpServer server_;
  HttpUpdateTransport transport_{server_.url("/updates/latest.json")};
  std::vector<Chunk> chunks_;
};

TEST_F(HttpUpdateTransportTest, FetchesTheManifestAsJson) {
  server_.on("GET", "/updates/latest.json", FakeResponse::json(R"({"version":"0.2.0"})"));
  EXPECT_EQ(transport_.fetch_manifest(), std::string(R"({"version":"0.2.0"})"));
  EXPECT_EQ(server_.requests().at(0).header("Accept"), "application/json");
}

TEST_F(HttpUpdateTransportTest, AManifestThatIsNotThereIsUnreachable) {
  EXPECT_EQ(transport_.fetch_manifest().error().kind(), ErrorKind::update_unreachable);  // 404
  // The body is valid JSON, so it is the status 503 alone that makes the manifest unreachable.
  server_.on("GET", "/updates/latest.json", FakeResponse::json("{}", 503));
  EXPECT_EQ(transport_.fetch_manifest().error().kind(), ErrorKind::update_unreachable);
  HttpUpdateTransport nobody("http://127.0.0.1:" + std::to_string(testing::closed_port()) + "/updates/latest.json");
  EXPECT_EQ(nobody.fetch_manifest().error().kind(), ErrorKind::update_unreachable);
}

TEST_F(HttpUpdateTransportTest, DownloadsThePackageChunkByChunkWithTheAnnouncedLength) {
  const auto content = DownloadContent::pattern(300'000);
  server_.serve_download("/pkg", content, DownloadMode::full);
  const auto package = download("/pkg");
  ASSERT_TRUE(package);
  EXPECT_EQ(*package, content.bytes(0, content.size()));
  // More than one call shows that progress is told while the body arrives, and the sum below shows
  // that no byte is counted twice or left out.
  EXPECT_GT(chunks_.size(), 1U);
  EXPECT_EQ(chunk_bytes(), content.size());
  for (const auto& chunk : chunks_) EXPECT_EQ(chunk.total, content.size());
  EXPECT_EQ(server_.requests().at(0).header("Accept"), "application/octet-stream");
}

TEST_F(HttpUpdateTransportTest, WithoutContentLengthTheTotalIsUnknown) {
  const auto content = DownloadContent::pattern(50'000);
  // The connection closes only after all 50,000 bytes, and no length is announced. The close is
  // then the regular end of the body, so the download succeeds while every call reports an unknown
  // total.
  server_.serve_download("/pkg", content, DownloadMode::close_mid_body, content.size());
  const auto package = download("/pkg");
  ASSERT_TRUE(package);
  EXPECT_EQ(package->size(), content.size());
  for (const auto& chunk : chunks_) EXPECT_FALSE(chunk.total);
}

TEST_F(HttpUpdateTransportTest, FailedDownloadsAreUnreachable) {
  EXPECT_EQ(download("/fehlt").error().kind(), ErrorKind::update_unreachable);
  EXPECT_TRUE(chunks_.empty());  // the error page is no package
  server_.serve_download("/kurz", DownloadContent::pattern(40'000), DownloadMode::short_body);
  EXPECT_EQ(download("/kurz").error().kind(), ErrorKind::update_unreachable);
}

TEST_F(HttpUpdateTransportTest, AnOverlongManifestIsUnreachable) {
  // With 19 bytes of JSON in front, the body is 19 bytes over the limit. Blanks after a JSON value
  // are allowed, so only the length can be the reason for the refusal.
  const std::string padding(kMaxManifestBytes, ' ');
  server_.on("GET", "/updates/latest.json", FakeResponse::json(R"({"version":"0.2.0"})" + padding));
  EXPECT_EQ(transport_.fetch_manifest().error().kind(), ErrorKind::update_unreachable);
  // The two braces fill up the two bytes left out of the blanks, so this body has exactly
  // kMaxManifestBytes.
  server_.on("GET", "/updates/latest.json", FakeResponse::json(std::string(kMaxManifestBytes - 2, ' ') + "{}"));
  EXPECT_TRUE(transport_.fetch_manifest());  // the limit itself is still a manifest
}

TEST_F(HttpUpdateTransportTest, APackageOverTheLimitEndsItsTransfer) {
  const std::uint64_t limit = 100'000;
  // The third argument lowers the package limit to 100,000 bytes, which keeps the bodies small.
  // The fixture's download() uses transport_ with its default limit, hence the lambda of its own
  // below.
  HttpUpdateTransport small(server_.url("/updates/latest.json"), HttpUpdateTransport::default_options(), limit);
  const auto fetch = [&](const std::string& path) {
    return small.download(server_.url(path), [&](std::size_t length, std::optional<std::uint64_t> total) {
      chunks_.push_back({length, total});
    });
  };
  server_.serve_download("/gross", DownloadContent::pattern(limit + 1), DownloadMode::full);
  EXPECT_EQ(fetch("/gross").error().kind(), ErrorKind::update_unreachable);
  EXPECT_TRUE(chunks_.empty());  // refused on its announced length
  // Without a length the body runs into the limit while it arrives.
  server_.serve_download("/ohne", DownloadContent::pattern(300'000), DownloadMode::close_mid_body, 300'000);
  EXPECT_EQ(fetch("/ohne").error().kind(), ErrorKind::update_unreachable);
  // The callback must not hear of bytes past the limit: the 300,000 byte body may report at most
  // 100,000 before the transfer ends.
  EXPECT_LE(chunk_bytes(), limit);
  server_.serve_download("/genau", DownloadContent::pattern(limit), DownloadMode::full);
  const auto exact = fetch("/genau");
  ASSERT_TRUE(exact);
  // Compares the package itself, because chunks_ still holds the pieces of the transfer before.
  EXPECT_EQ(exact->size(), limit);
}

}  // namespace
}  // namespace zarvo::core::update
