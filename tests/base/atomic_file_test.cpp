/*
 * Saves and reads files in a temporary folder and checks both the results and what is on disk
 * afterwards, including the file left under the temporary name. The program defines its own fsync,
 * which asks a global hook first; tests set the hook to watch flushes or make them fail, and clear
 * it again before their first assertion. The failure cases need no special rights or mocks: a
 * folder placed where a file should go makes the system call fail.
 */
#include "base/atomic_file.hpp"

#include <dlfcn.h>
#include <sys/stat.h>

#include <cerrno>
#include <fstream>
#include <functional>

#include <gtest/gtest.h>

#include "base/log.hpp"
#include "base/read_file.hpp"
#include "support/temp_dir.hpp"

// Every fsync of this test program passes through here, so that a test can
// see what was flushed and when, and make a flush fail (the hook's true).
namespace {
// Empty means that flushes go straight to the real fsync. Hooks may capture a test's locals by
// reference, so one left set would dangle after the test returns.
std::function<bool(int)> g_on_fsync;
}  // namespace

// A definition in the program itself takes precedence over the C library's, so the code under test
// calls this one without being changed.
extern "C" int fsync(int fd) {
  if (g_on_fsync && g_on_fsync(fd)) {
    errno = EIO;
    return -1;
  }
  // RTLD_NEXT finds the next definition after this one; a plain lookup by name could return this
  // function and recurse without end.
  static const auto real = reinterpret_cast<int (*)(int)>(dlsym(RTLD_NEXT, "fsync"));
  return real(fd);
}

namespace zarvo {
namespace {

namespace fs = std::filesystem;

class AtomicFileTest : public ::testing::Test {
 protected:
  testing::TempDir temp_;
  // Initialised from temp_, so it must stay declared after it.
  const fs::path dir_ = temp_.path();
};

TEST_F(AtomicFileTest, ReplacesTheFileAndLeavesNoTemporary) {
  const auto path = dir_ / "a.json";
  ASSERT_TRUE(save_file_atomically(path, "alt"));
  ASSERT_TRUE(save_file_atomically(path, "neu"));
  EXPECT_EQ(read_file_bytes(path).value(), "neu");
  EXPECT_EQ(temporary_path_for(path), dir_ / "a.json.tmp");
  EXPECT_FALSE(fs::exists(dir_ / "a.json.tmp"));
}

TEST_F(AtomicFileTest, FlushesTheFolderAfterTheRename) {
  const auto path = dir_ / "a.json";
  struct stat folder {};
  ASSERT_EQ(::stat(dir_.c_str(), &folder), 0);
  std::vector<std::string> seen_at_folder_flush;
  // Picks out flushes of this one folder by type and inode, and notes what a reader would find
  // under the target name at that moment. A flush made before the rename would record "<fehlt>".
  // Returning false lets the real flush go ahead.
  g_on_fsync = [&](int fd) {
    struct stat flushed {};
    if (::fstat(fd, &flushed) == 0 && S_ISDIR(flushed.st_mode) && flushed.st_ino == folder.st_ino) {
      seen_at_folder_flush.push_back(read_file_bytes(path).value_or("<fehlt>"));
    }
    return false;
  };
  const auto saved = save_file_atomically(path, "neu");
  // Cleared before the assertions, because a failing ASSERT leaves the test at once.
  g_on_fsync = nullptr;
  ASSERT_TRUE(saved);
  EXPECT_EQ(seen_at_folder_flush, std::vector<std::string>{"neu"});  // once, with the new name in place
}

// Once renamed, the new content is what every reader sees: a folder flush
// that fails then is logged, and the save stands.
TEST_F(AtomicFileTest, AFailedFolderFlushAfterTheRenameIsLoggedNotAFailure) {
  const auto path = dir_ / "a.json";
  log::LogCapture logs;
  // Fails folder flushes alone; the temporary file's own flush still succeeds, so the save gets as
  // far as the rename.
  g_on_fsync = [](int fd) {
    struct stat flushed {};
    return ::fstat(fd, &flushed) == 0 && S_ISDIR(flushed.st_mode);
  };
  const auto saved = save_file_atomically(path, "neu");
  g_on_fsync = nullptr;
  EXPECT_TRUE(saved) << saved.error();
  EXPECT_EQ(read_file_bytes(path).value(), "neu");
  const auto logged = logs.with_message("Ordner nach dem Speichern nicht auf die Platte geschrieben");
  ASSERT_EQ(logged.size(), 1u);
  EXPECT_EQ(logged[0].field("error")->value, "Input/output error (os error 5)");
}

// The files name the user's programs and words: the user's alone, however
// open the umask.
TEST_F(AtomicFileTest, NewFilesAndFoldersAreTheUsersAlone) {
  // With a mask of 0 no permission bits are taken away, so the modes checked below are those the
  // code asked for. The old mask is put back before any assertion can leave the test.
  const auto old_mask = ::umask(0);
  const auto path = dir_ / "neu" / "tiefer" / "a.json";
  const bool created = create_parent_folders(path).has_value();
  const bool saved = created && save_file_atomically(path, "x").has_value();
  ::umask(old_mask);
  ASSERT_TRUE(saved);
  struct stat file {};
  struct stat folder {};
  ASSERT_EQ(::stat(path.c_str(), &file), 0);
  ASSERT_EQ(::stat((dir_ / "neu").c_str(), &folder), 0);
  // 07777 strips the file type and keeps the permission, set-id and sticky bits.
  EXPECT_EQ(file.st_mode & 07777, 0600u);
  EXPECT_EQ(folder.st_mode & 07777, 0700u);
}

TEST_F(AtomicFileTest, FailedRenameKeepsTheTargetAndReportsTheSystemText) {
  // A folder in place of the file: the rename fails even for root.
  const auto path = dir_ / "a.json";
  fs::create_directories(path / "inhalt");
  const auto saved = save_file_atomically(path, "neu");
  ASSERT_FALSE(saved);
  EXPECT_EQ(saved.error(), "Is a directory (os error 21)");
  EXPECT_TRUE(fs::is_directory(path / "inhalt"));
  // After a failed rename the temporary stays behind with the new content.
  EXPECT_EQ(read_file_bytes(dir_ / "a.json.tmp").value(), "neu");
}

TEST_F(AtomicFileTest, FailedTemporaryWriteKeepsTheOldFile) {
  const auto path = dir_ / "a.json";
  ASSERT_TRUE(save_file_atomically(path, "alt"));
  // A folder under the temporary name makes the write fail before the target is touched.
  fs::create_directories(dir_ / "a.json.tmp");
  EXPECT_EQ(save_file_atomically(path, "neu").error(), "Is a directory (os error 21)");
  EXPECT_EQ(read_file_bytes(path).value(), "alt");
}

TEST_F(AtomicFileTest, CreatesMissingParentFolders) {
  const auto path = dir_ / "x" / "y" / "a.json";
  ASSERT_TRUE(create_parent_folders(path));
  // The second call finds the folders in place and must still succeed.
  ASSERT_TRUE(create_parent_folders(path));
  EXPECT_TRUE(fs::is_directory(dir_ / "x" / "y"));
  std::ofstream(dir_ / "datei") << "x";
  EXPECT_FALSE(create_parent_folders(dir_ / "datei" / "a.json"));
}

TEST_F(AtomicFileTest, ReadTellsMissingFromUnreadableAndChecksUtf8) {
  const auto missing = read_text_file(dir_ / "fehlt" / "a.json");
  ASSERT_FALSE(missing);
  EXPECT_TRUE(missing.error().not_found);
  EXPECT_EQ(missing.error().text, "No such file or directory (os error 2)");
  const auto folder = read_text_file(dir_);
  ASSERT_FALSE(folder);
  EXPECT_FALSE(folder.error().not_found);
  // These two bytes are "üß" in Latin-1, but 0xFC cannot occur in valid UTF-8.
  std::ofstream(dir_ / "latin1") << "gr\xFC\xDF";
  EXPECT_EQ(read_text_file(dir_ / "latin1").error().text, "stream did not contain valid UTF-8");
}

}  // namespace
}  // namespace zarvo
