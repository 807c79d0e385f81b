// Taking the runtime libraries out of a real .tar.xz archive made by
// libarchive.

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>

#include "base/log.hpp"
#include "speech/cuda/extract_runtime.hpp"
#include "support/file_bytes.hpp"
#include "support/result_assertions.hpp"
#include "support/temp_dir.hpp"
#include "support/test_tar.hpp"

namespace zarvo::speech::cuda {
namespace {

namespace fs = std::filesystem;

// Packs small archives, runs extract_cuda_files on them and checks what lands in the shared
// folder. The fixture's record names two wanted entries by their full path in the archive and the
// flat name to store them under. A test supplies the entries, extract() writes them as the partial
// archive and starts the extraction, and the test then reads back files, log records or the error
// text. The size test builds its tar header by hand, because it has to state a size without
// carrying the data.
constexpr const char* kCublasEntry = "libcublas-test-archive/lib/libcublas.so.12.9.1.4";
constexpr const char* kCublasLtEntry = "libcublas-test-archive/lib/libcublasLt.so.12.9.1.4";
constexpr const char* kCublasBytes = "cublas library bytes";
constexpr const char* kCublasLtBytes = "cublasLt library bytes, a little longer";

using testing::TarEntry;
using Kind = TarEntry::Kind;

class ExtractRuntime : public ::testing::Test {
 protected:
  // The archive itself is written into this folder, so it must exist before extract() runs.
  ExtractRuntime() { fs::create_directories(shared); }

  Result<void> extract(const std::vector<TarEntry>& entries) {
    testing::write_file(archive_path, testing::tar_xz(entries));
    return extract_cuda_files(archive, shared, archive_path);
  }

  // Declared first because the two paths below are built from it, and members are initialised in
  // order of declaration.
  testing::TempDir root;
  fs::path shared = root.path() / "shared";
  fs::path archive_path = shared / "libcublas-test-archive.tar.xz.part";
  // The wanted entries carry the full version in their path, while the stored names stop at
  // ".so.12".
  RuntimeArchive archive{"/libcublas-test-archive.tar.xz",
                         std::string(64, '0'),
                         0,
                         {{kCublasEntry, "libcublas.so.12"}, {kCublasLtEntry, "libcublasLt.so.12"}}};
  log::LogCapture logs;
};

// The symlink entry has the very file name that is wanted, but another path in the archive.
// Entries are matched by full path, so it is passed over and the real file behind it is taken.
TEST_F(ExtractRuntime, PlacesTheLibrariesFlatUnderTheirNamesAndReplacesOlderOnes) {
  testing::write_file(shared / "libcublasLt.so.12", "older");
  ASSERT_TRUE(testing::succeeded(
      extract({{"libcublas-test-archive/README", "other entry"},
               {"libcublas-test-archive/lib/libcublas.so.12", "libcublas.so.12.9.1.4", Kind::symlink},
               {kCublasEntry, kCublasBytes},
               {kCublasLtEntry, kCublasLtBytes}})));
  EXPECT_EQ(testing::read_file(shared / "libcublas.so.12"), kCublasBytes);
  EXPECT_EQ(testing::read_file(shared / "libcublasLt.so.12"), kCublasLtBytes);
  EXPECT_FALSE(fs::is_symlink(shared / "libcublas.so.12"));
  // The library is first written under a ".part" name, which must be gone after success.
  EXPECT_FALSE(fs::exists(shared / "libcublas.so.12.part"));
  EXPECT_FALSE(fs::exists(shared / "README"));
  EXPECT_FALSE(fs::exists(shared / "libcublas.so.12.9.1.4"));
  const auto placed = logs.with_message("CUDA-Bibliothek abgelegt", "zarvo_voice_lib::speech::cuda");
  ASSERT_EQ(placed.size(), 2u);
  EXPECT_EQ(placed[0].field("datei")->value, (shared / "libcublas.so.12").string());
}

TEST_F(ExtractRuntime, AnEntryNamedTwiceIsTakenTheFirstTime) {
  ASSERT_TRUE(testing::succeeded(
      extract({{kCublasEntry, kCublasBytes}, {kCublasLtEntry, kCublasLtBytes}, {kCublasEntry, "planted later"}})));
  // Had the third entry been taken as well, its text would have replaced the first one's.
  EXPECT_EQ(testing::read_file(shared / "libcublas.so.12"), kCublasBytes);
}

struct BrokenCase {
  std::string name;
  std::vector<TarEntry> entries;
  std::string error;
  // Whether libcublas is expected in the folder after the failure; libraries placed before the bad
  // entry are not rolled back.
  bool first_placed;
};

// GoogleTest picks this up by its name and prints the case name instead of a dump of the object.
void PrintTo(const BrokenCase& c, std::ostream* out) { *out << c.name; }

// ExtractRuntime already derives from ::testing::Test, so only the parameter interface is added.
// TestWithParam would bring in a second Test base.
class BrokenArchives : public ExtractRuntime, public ::testing::WithParamInterface<BrokenCase> {};

TEST_P(BrokenArchives, StopAtTheEntryThatIsNotUsable) {
  const auto& c = GetParam();
  const auto extracted = extract(c.entries);
  ASSERT_FALSE(extracted);
  EXPECT_EQ(extracted.error().message(), "Interner Fehler: " + c.error);
  EXPECT_EQ(fs::exists(shared / "libcublas.so.12"), c.first_placed);
  // In the two link cases a good libcublasLt entry follows the bad one. It must stay out as well,
  // since the extraction stops there.
  EXPECT_FALSE(fs::exists(shared / "libcublasLt.so.12"));
}

// The first two rows run to the end of the archive without finding libcublasLt, so libcublas is
// already placed. The link rows fail on libcublas itself, so nothing is. The hard link needs its
// target as an earlier entry to be a valid archive.
INSTANTIATE_TEST_SUITE_P(
    Entries, BrokenArchives,
    ::testing::Values(BrokenCase{"second_library_missing",
                                 {{kCublasEntry, kCublasBytes}},
                                 std::string("Im Archiv fehlt ") + kCublasLtEntry + ": no such entry",
                                 true},
                      BrokenCase{
                          "names_compared_with_case",
                          {{kCublasEntry, kCublasBytes}, {"libcublas-test-archive/lib/LIBCUBLASLT.so.12.9.1.4", "x"}},
                          std::string("Im Archiv fehlt ") + kCublasLtEntry + ": no such entry",
                          true},
                      BrokenCase{"a_link_entry_is_no_library",
                                 {{kCublasEntry, "/etc/passwd", Kind::symlink}, {kCublasLtEntry, kCublasLtBytes}},
                                 std::string("Im Archiv fehlt ") + kCublasEntry + ": the entry is not a regular file",
                                 false},
                      BrokenCase{"a_hard_link_is_no_library",
                                 {{"libcublas-test-archive/other", kCublasBytes},
                                  {kCublasEntry, "libcublas-test-archive/other", Kind::hardlink},
                                  {kCublasLtEntry, kCublasLtBytes}},
                                 std::string("Im Archiv fehlt ") + kCublasEntry + ": the entry is not a regular file",
                                 false}),
    [](const auto& info) { return info.param.name; });

// A plain tar header for a file that states `size` bytes, without its data:
// what a crafted archive would hold to make the extraction fill the disk.
std::string tar_header_stating(const std::string& path, std::uint64_t size) {
  // A tar header is one block of 512 bytes, and unused fields stay zero. The path has to fit the
  // name field, which ends at offset 100.
  std::string header(512, '\0');
  std::memcpy(header.data(), path.data(), path.size());
  std::snprintf(header.data() + 100, 8, "%07o", 0644);
  // Eleven octal digits and the closing zero byte fill the field, which holds sizes up to
  // 8589934591.
  std::snprintf(header.data() + 124, 12, "%011llo", static_cast<unsigned long long>(size));
  header[156] = '0';
  // The literal is split because "\000" would be read as one octal escape, which would swallow the
  // version digits.
  std::memcpy(header.data() + 257,
              "ustar\0"
              "00",
              8);
  // The checksum is defined over the header with its own field filled with blanks, so this must
  // precede the sum.
  std::memset(header.data() + 148, ' ', 8);
  unsigned sum = 0;
  // Summed as unsigned bytes, as the format asks, whatever the sign of char.
  for (unsigned char c : header) sum += c;
  // Six digits and a zero byte take seven places; the eighth keeps its blank from above.
  std::snprintf(header.data() + 148, 8, "%06o", sum);
  // Two zero blocks mark the end of a tar archive.
  return header + std::string(1024, '\0');
}

TEST_F(ExtractRuntime, AnEntryStatingMoreThanAnyLibraryIsRefusedBeforeItsData) {
  // One byte above the limit is the smallest size that must be refused. The file is a bare tar
  // without compression.
  testing::write_file(archive_path, tar_header_stating(kCublasEntry, kMaxRuntimeFileBytes + 1));
  const auto extracted = extract_cuda_files(archive, shared, archive_path);
  ASSERT_FALSE(extracted);
  EXPECT_EQ(extracted.error().message(),
            std::string("Interner Fehler: Im Archiv fehlt ") + kCublasEntry + ": the entry's size is not usable");
  EXPECT_FALSE(fs::exists(shared / "libcublas.so.12.part"));
}

TEST_F(ExtractRuntime, NotAnArchiveIsUnreadable) {
  testing::write_file(archive_path, "not an archive at all");
  const auto extracted = extract_cuda_files(archive, shared, archive_path);
  ASSERT_FALSE(extracted);
  // Just the start is compared, because the rest is the detail of the reading error.
  EXPECT_TRUE(extracted.error().message().starts_with("Interner Fehler: Archiv nicht lesbar: "))
      << extracted.error().message();
}

TEST_F(ExtractRuntime, ATemporaryNameLinkedOutOfTheFolderIsNotWrittenThrough) {
  testing::write_file(root.path() / "outside", "untouched");
  // Opening this name for writing would follow the link and overwrite the file outside. The link
  // has to be replaced by a new file instead.
  fs::create_symlink(root.path() / "outside", shared / "libcublas.so.12.part");
  ASSERT_TRUE(testing::succeeded(extract({{kCublasEntry, kCublasBytes}, {kCublasLtEntry, kCublasLtBytes}})));
  EXPECT_EQ(testing::read_file(root.path() / "outside"), "untouched");
  EXPECT_EQ(testing::read_file(shared / "libcublas.so.12"), kCublasBytes);
}

}  // namespace
}  // namespace zarvo::speech::cuda
