#include "base/atomic_file.hpp"

#include <fstream>

#include <gtest/gtest.h>

#include "base/read_file.hpp"
#include "support/temp_dir.hpp"

namespace zarvo {
namespace {

namespace fs = std::filesystem;

class AtomicFileTest : public ::testing::Test {
 protected:
  testing::TempDir temp_;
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

TEST_F(AtomicFileTest, FailedRenameKeepsTheTargetAndReportsTheSystemText) {
  // A folder in place of the file: the rename fails even for root.
  const auto path = dir_ / "a.json";
  fs::create_directories(path / "inhalt");
  const auto saved = save_file_atomically(path, "neu");
  ASSERT_FALSE(saved);
  EXPECT_EQ(saved.error(), "Is a directory (os error 21)");
  EXPECT_TRUE(fs::is_directory(path / "inhalt"));
  EXPECT_EQ(read_file_bytes(dir_ / "a.json.tmp").value(), "neu");
}

TEST_F(AtomicFileTest, FailedTemporaryWriteKeepsTheOldFile) {
  const auto path = dir_ / "a.json";
  ASSERT_TRUE(save_file_atomically(path, "alt"));
  fs::create_directories(dir_ / "a.json.tmp");
  EXPECT_EQ(save_file_atomically(path, "neu").error(), "Is a directory (os error 21)");
  EXPECT_EQ(read_file_bytes(path).value(), "alt");
}

TEST_F(AtomicFileTest, CreatesMissingParentFolders) {
  const auto path = dir_ / "x" / "y" / "a.json";
  ASSERT_TRUE(create_parent_folders(path));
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
  std::ofstream(dir_ / "latin1") << "gr\xFC\xDF";
  EXPECT_EQ(read_text_file(dir_ / "latin1").error().text, "stream did not contain valid UTF-8");
}

}  // namespace
}  // namespace zarvo
