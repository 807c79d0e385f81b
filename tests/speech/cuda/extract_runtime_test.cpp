// Taking the runtime libraries out of a real ZIP archive made by libzip.

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>

#include "base/log.hpp"
#include "speech/cuda/extract_runtime.hpp"
#include "support/file_bytes.hpp"
#include "support/result_assertions.hpp"
#include "support/temp_dir.hpp"
#include "support/test_zip.hpp"

namespace zarvo::speech::cuda {
namespace {

namespace fs = std::filesystem;

constexpr const char* kCublasEntry = "libcublas-test-archive/lib/libcublas.so.13";
constexpr const char* kCublasLtEntry = "libcublas-test-archive/lib/libcublasLt.so.13";
constexpr const char* kCublasBytes = "cublas library bytes";
constexpr const char* kCublasLtBytes = "cublasLt library bytes, a little longer";

using testing::ZipEntry;

class ExtractRuntime : public ::testing::Test {
 protected:
  ExtractRuntime() { fs::create_directories(shared); }

  Result<void> extract(const std::vector<ZipEntry>& entries) {
    testing::write_zip(archive, entries);
    return extract_cuda_files(release, shared, archive);
  }

  testing::TempDir root;
  fs::path shared = root.path() / "shared";
  fs::path archive = shared / "cublas-archive.zip.part";
  CublasRelease release{"13.6.0.2", "/archive.zip", std::string(64, '0'), {kCublasEntry, kCublasLtEntry}, 0};
  log::LogCapture logs;
};

TEST_F(ExtractRuntime, PlacesBothLibrariesFlatAndReplacesOlderOnes) {
  testing::write_file(shared / "libcublasLt.so.13", "older");
  ASSERT_TRUE(testing::succeeded(extract({{"libcublas-test-archive/README", "other entry"},
                                          {kCublasEntry, kCublasBytes},
                                          {kCublasLtEntry, kCublasLtBytes}})));
  EXPECT_EQ(testing::read_file(shared / "libcublas.so.13"), kCublasBytes);
  EXPECT_EQ(testing::read_file(shared / "libcublasLt.so.13"), kCublasLtBytes);
  EXPECT_FALSE(fs::exists(shared / "libcublas.so.13.part"));
  EXPECT_FALSE(fs::exists(shared / "README"));
  const auto placed = logs.with_message("CUDA-Bibliothek abgelegt", "zarvo_voice_lib::speech::cuda");
  ASSERT_EQ(placed.size(), 2u);
  EXPECT_EQ(placed[0].field("datei")->value, (shared / "libcublas.so.13").string());
}

struct BrokenCase {
  std::string name;
  std::vector<ZipEntry> entries;
  std::string error;
  bool first_placed;
};

void PrintTo(const BrokenCase& c, std::ostream* out) { *out << c.name; }

class BrokenArchives : public ExtractRuntime, public ::testing::WithParamInterface<BrokenCase> {};

TEST_P(BrokenArchives, StopAtTheEntryThatIsNotUsable) {
  const auto& c = GetParam();
  const auto extracted = extract(c.entries);
  ASSERT_FALSE(extracted);
  EXPECT_EQ(extracted.error().message(), "Interner Fehler: " + c.error);
  EXPECT_EQ(fs::exists(shared / "libcublas.so.13"), c.first_placed);
  EXPECT_FALSE(fs::exists(shared / "libcublasLt.so.13"));
}

INSTANTIATE_TEST_SUITE_P(
    Entries, BrokenArchives,
    ::testing::Values(BrokenCase{"second_library_missing",
                                 {{kCublasEntry, kCublasBytes}},
                                 std::string("Im Archiv fehlt ") + kCublasLtEntry + ": No such file",
                                 true},
                      BrokenCase{"names_compared_with_case",
                                 {{kCublasEntry, kCublasBytes}, {"libcublas-test-archive/lib/LIBCUBLASLT.so.13", "x"}},
                                 std::string("Im Archiv fehlt ") + kCublasLtEntry + ": No such file",
                                 true},
                      BrokenCase{"a_link_entry_is_no_library",
                                 {{kCublasEntry, "/etc/passwd", true}, {kCublasLtEntry, kCublasLtBytes}},
                                 std::string("Im Archiv fehlt ") + kCublasEntry + ": the entry is a symbolic link",
                                 false}),
    [](const auto& info) { return info.param.name; });

// Sets the uncompressed size of every entry, in its local header and in the
// central directory, to `size`, as a crafted archive would state it.
void understate_sizes(const fs::path& archive, std::uint32_t size) {
  auto bytes = testing::read_file(archive);
  const auto patch = [&](std::string_view signature, std::size_t field) {
    for (auto at = bytes.find(signature); at != std::string::npos; at = bytes.find(signature, at + 1)) {
      std::memcpy(bytes.data() + at + field, &size, sizeof size);
    }
  };
  patch("PK\x03\x04", 22);
  patch("PK\x01\x02", 24);
  testing::write_file(archive, bytes);
}

TEST_F(ExtractRuntime, AnEntryStopsAtItsStatedSize) {
  // 8 MiB of zeros deflate to some 8 KiB: stated as 1000 bytes, the
  // decompressor would still hand out all of it.
  testing::write_zip(archive, {{kCublasEntry, std::string(8 << 20, '\0')}, {kCublasLtEntry, kCublasLtBytes}});
  understate_sizes(archive, 1000);
  const auto extracted = extract_cuda_files(release, shared, archive);
  ASSERT_FALSE(extracted);
  EXPECT_EQ(extracted.error().message(),
            "Interner Fehler: libcublas.so.13 nicht entpackbar: the entry holds more than its stated 1000 bytes");
  EXPECT_FALSE(fs::exists(shared / "libcublas.so.13"));
  EXPECT_LE(fs::file_size(shared / "libcublas.so.13.part"), 1000U);
}

TEST_F(ExtractRuntime, NotAnArchiveIsUnreadable) {
  testing::write_file(archive, "not a zip file at all");
  const auto extracted = extract_cuda_files(release, shared, archive);
  ASSERT_FALSE(extracted);
  EXPECT_TRUE(extracted.error().message().starts_with("Interner Fehler: Archiv nicht lesbar: "));
}

TEST_F(ExtractRuntime, ATemporaryNameLinkedOutOfTheFolderIsNotWrittenThrough) {
  testing::write_file(root.path() / "outside", "untouched");
  fs::create_symlink(root.path() / "outside", shared / "libcublas.so.13.part");
  ASSERT_TRUE(testing::succeeded(extract({{kCublasEntry, kCublasBytes}, {kCublasLtEntry, kCublasLtBytes}})));
  EXPECT_EQ(testing::read_file(root.path() / "outside"), "untouched");
  EXPECT_EQ(testing::read_file(shared / "libcublas.so.13"), kCublasBytes);
}

}  // namespace
}  // namespace zarvo::speech::cuda
