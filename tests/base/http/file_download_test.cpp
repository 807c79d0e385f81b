// Streamed downloads into a file, against every way a download server can
// answer or misbehave.

#include <gtest/gtest.h>

#include "base/http/client.hpp"
#include "base/http/file_sink.hpp"
#include "support/fake_http_server.hpp"
#include "support/file_bytes.hpp"
#include "support/temp_dir.hpp"

namespace zarvo::http {
namespace {

using testing::DownloadContent;
using testing::DownloadMode;
using testing::FakeHttpServer;
using testing::FakeResponse;

constexpr std::uint64_t kSize = 1000;

// One way a server can answer, with what is in the file beforehand and what must be there
// afterwards. Each case sets either a status or an error class, never both.
struct DownloadCase {
  std::string name;
  std::optional<DownloadMode> mode;  // none: the scripted answer
  FakeResponse scripted;
  std::uint64_t partial;  // bytes of an earlier attempt in the file
  // Outcome: the status, or the error class.
  std::optional<int> status;
  std::optional<ErrorClass> error;
  bool resumed;
  // May exceed the content's size: for the over-long body it is 1100, of which only the first 1000
  // bytes are compared.
  std::uint64_t file_size;  // the file afterwards holds the content's first bytes, up to this size
};

// GoogleTest finds this function by its name and argument types and uses it to show the case by
// name instead of dumping its bytes.
void PrintTo(const DownloadCase& c, std::ostream* out) { *out << c.name; }

class FileDownload : public ::testing::TestWithParam<DownloadCase> {
 protected:
  FakeHttpServer server;
  testing::TempDir folder;
  DownloadContent content = DownloadContent::pattern(kSize);
};

TEST_P(FileDownload, EndsAsTheServerAnswersAndTheFileHoldsWhatArrived) {
  const auto& c = GetParam();
  if (c.mode) {
    server.serve_download("/model.bin", content, *c.mode);
  } else {
    server.on("GET", "/model.bin", c.scripted);
  }
  const auto path = folder.path() / "model.bin.part";
  // The file is written in every case; without an earlier attempt it is empty. A partial one holds
  // the true first bytes, so a correct resume gives the complete content.
  testing::write_file(path, content.bytes(0, c.partial));

  std::vector<std::uint64_t> progress;
  FileSink sink(path, c.partial, [&](std::uint64_t bytes) { progress.push_back(bytes); });
  Request request(Method::get, server.url("/model.bin"));
  // The sink and the request must name the same offset, as the sink compares the answer with the
  // place where it would continue.
  if (c.partial > 0) request.headers.push_back(range_from(c.partial));
  const auto head = Client().stream(request, sink);
  // Also called after a failed transfer, because the bytes that did arrive must be in the file
  // before it is read.
  ASSERT_TRUE(sink.finish());

  if (c.error) {
    ASSERT_FALSE(head);
    EXPECT_EQ(head.error().error_class, *c.error) << head.error().text;
    EXPECT_FALSE(head.error().text.empty());
  } else {
    ASSERT_TRUE(head) << head.error().text;
    EXPECT_EQ(head->status, c.status);
  }
  EXPECT_EQ(sink.resumed(), c.resumed);
  const auto file = testing::read_file(path);
  EXPECT_EQ(file.size(), c.file_size);
  // Keeps the comparison within the content, as the server's surplus bytes have nothing to be
  // compared with.
  const auto from_content = std::min(c.file_size, kSize);
  EXPECT_EQ(file.substr(0, from_content), content.bytes(0, from_content));
  if (sink.opened()) {
    ASSERT_FALSE(progress.empty());
    // The first report gives the starting point. A resumed download begins at 100, while an
    // ignored range begins at 0 because the old bytes are replaced.
    EXPECT_EQ(progress.front(), c.resumed ? c.partial : 0);
    EXPECT_EQ(progress.back(), c.file_size);
  } else {
    EXPECT_TRUE(progress.empty());
  }
  // An earlier attempt must lead to a range request, and a fresh download must not send the
  // header.
  EXPECT_EQ(server.requests().at(0).header("Range"),
            c.partial > 0 ? std::optional(range_from(c.partial).value) : std::nullopt);
}

// The pair worth knowing is the short body and the clean close. Both leave 500 bytes, but the
// first is an error and the second a plain 200, so success alone does not prove a complete file. A
// 206 that starts at byte 0 when 100 was asked for is refused, since appending it would damage the
// file.
INSTANTIATE_TEST_SUITE_P(
    Modes, FileDownload,
    ::testing::Values(
        DownloadCase{"full", DownloadMode::full, {}, 0, 200, {}, false, kSize},
        DownloadCase{"resumed_with_206", DownloadMode::resume, {}, 100, 206, {}, true, kSize},
        DownloadCase{"range_ignored_starts_anew", DownloadMode::full, {}, 100, 200, {}, false, kSize},
        DownloadCase{
            "not_found_leaves_the_file", {}, FakeResponse{404, "nope", "text/plain", {}}, 100, 404, {}, false, 100},
        DownloadCase{"206_for_another_range_is_refused",
                     {},
                     FakeResponse{206, "0123456789", "application/octet-stream", {{"Content-Range", "bytes 0-9/1000"}}},
                     100,
                     {},
                     ErrorClass::sink,
                     false,
                     100},
        DownloadCase{"short_body_fails_and_keeps_what_came",
                     DownloadMode::short_body,
                     {},
                     0,
                     {},
                     ErrorClass::broken_answer,
                     false,
                     kSize / 2},
        DownloadCase{"over_long_body_is_all_written", DownloadMode::over_long, {}, 0, 200, {}, false, kSize + 100},
        DownloadCase{
            "clean_close_mid_body_ends_early", DownloadMode::close_mid_body, {}, 0, 200, {}, false, kSize / 2}),
    [](const auto& info) { return info.param.name; });

TEST(FileSink, ADownloadLargerThanItsBufferArrivesWhole) {
  FakeHttpServer server;
  // Three MiB and seven bytes, so that the end does not fall on a round block and a last partial
  // block has to be written too.
  const auto content = DownloadContent::pattern(3 * 1024 * 1024 + 7);
  server.serve_download("/model.bin", content, DownloadMode::full);
  testing::TempDir folder;
  std::uint64_t reported = 0;
  FileSink sink(folder.path() / "model.bin.part", 0, [&](std::uint64_t bytes) { reported = bytes; });
  ASSERT_TRUE(Client().stream({Method::get, server.url("/model.bin")}, sink));
  ASSERT_TRUE(sink.finish());
  // The last reported total has to include what was written at the very end.
  EXPECT_EQ(reported, content.size());
  EXPECT_EQ(testing::read_file(folder.path() / "model.bin.part"), content.bytes(0, content.size()));
}

TEST(FileSink, AFileThatCannotBeOpenedFailsAsTheSinks) {
  FakeHttpServer server;
  server.serve_download("/model.bin", DownloadContent::pattern(kSize), DownloadMode::full);
  testing::TempDir folder;
  // The parent folder is missing and the sink does not create it, so opening fails although the
  // server answers properly.
  FileSink sink(folder.path() / "missing-folder" / "model.bin.part", 0);
  const auto head = Client().stream({Method::get, server.url("/model.bin")}, sink);
  ASSERT_FALSE(head);
  EXPECT_EQ(head.error().error_class, ErrorClass::sink);
  // The system's own text for the failed open reaches the caller, instead of a general message
  // about an aborted transfer.
  EXPECT_EQ(head.error().text, "No such file or directory");
  EXPECT_FALSE(sink.opened());
}

}  // namespace
}  // namespace zarvo::http
