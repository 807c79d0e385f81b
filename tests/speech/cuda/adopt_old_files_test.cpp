// The take-over of runtime files that older versions left in the program's
// own folder.

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>

#include "base/log.hpp"
#include "speech/cuda/adopt_old_files.hpp"
#include "support/file_bytes.hpp"
#include "support/scoped_env.hpp"
#include "support/temp_dir.hpp"

namespace zarvo::speech::cuda {
namespace {

namespace fs = std::filesystem;

// Checks how old CUDA libraries move from the program folder to the shared folder. Both paths
// normally lie below one temporary root, so the move stays on one file system until a test points
// the shared folder elsewhere. The cases call adopt_old_cuda_files for its answer or the at_start
// form for its effect, then judge by the files on disk and the captured log records.
constexpr const char* kCublas = "libcublas.so.12";
constexpr const char* kCublasLt = "libcublasLt.so.12";
constexpr const char* kCudart = "libcudart.so.12";

class AdoptOldFiles : public ::testing::Test {
 protected:
  AdoptOldFiles() {
    config.program_dir = root.path() / "program";
    // This folder and its parent "local" stay absent here. One test relies on that to see that
    // nothing is created, another puts a plain file at "local".
    config.shared_dir = root.path() / "local" / "Zarvo Dedev" / "cuda";
    fs::create_directories(config.program_dir);
  }

  // The three contents differ, so a library that ended up under another's name would show.
  void put_old_files() {
    testing::write_file(config.program_dir / kCublas, "old cublas");
    testing::write_file(config.program_dir / kCublasLt, "old cublasLt");
    testing::write_file(config.program_dir / kCudart, "old cudart");
  }

  testing::TempDir root;
  CudaConfig config;
  log::LogCapture logs;
};

TEST_F(AdoptOldFiles, MovesEveryFileAndReplacesCopiesInTheSharedFolder) {
  put_old_files();
  fs::create_directories(config.shared_dir);
  // A copy already in the target folder must give way to the old file, not block the move.
  testing::write_file(config.shared_dir / kCublas, "stale");

  adopt_old_cuda_files_at_start(config);

  EXPECT_EQ(testing::read_file(config.shared_dir / kCublas), "old cublas");
  EXPECT_EQ(testing::read_file(config.shared_dir / kCublasLt), "old cublasLt");
  EXPECT_FALSE(fs::exists(config.program_dir / kCublas));
  const auto moved =
      logs.with_message("CUDA-Bibliothek in den gemeinsamen Ablageort verschoben", "zarvo_voice_lib::speech::cuda");
  ASSERT_EQ(moved.size(), 3u);
  // Index 1 being libcublasLt pins the order of the moves, with one record for one file.
  EXPECT_EQ(moved[1].field("nach")->value, (config.shared_dir / kCublasLt).string());
  EXPECT_EQ(testing::read_file(config.shared_dir / kCudart), "old cudart");
  const auto merged = logs.with_message("Altbestand zusammengeführt");
  ASSERT_EQ(merged.size(), 1u);
  EXPECT_EQ(merged[0].field("nach")->value, config.shared_dir.string());
}

TEST_F(AdoptOldFiles, NeedsEveryFileAsARegularFile) {
  testing::write_file(config.program_dir / kCublas, "old cublas");
  // The set is incomplete here: one name is a directory and libcudart is absent. A single unusable
  // name must hold back libcublas too.
  fs::create_directories(config.program_dir / kCublasLt);

  EXPECT_FALSE(adopt_old_cuda_files(config));

  EXPECT_TRUE(fs::exists(config.program_dir / kCublas));
  // The files are checked before the target folder is created.
  EXPECT_FALSE(fs::exists(config.shared_dir));
  EXPECT_TRUE(logs.records().empty());
}

TEST_F(AdoptOldFiles, DoesNothingWhenTheSharedFolderIsTheProgramFolder) {
  put_old_files();
  // The added "." makes the path differ as text while it names the same folder, so comparing the
  // two strings would not be enough.
  config.shared_dir = config.program_dir / ".";
  EXPECT_FALSE(adopt_old_cuda_files(config));
  EXPECT_TRUE(fs::exists(config.program_dir / kCublas));
}

TEST_F(AdoptOldFiles, ASharedFolderThatCannotBeMadeIsOnlyLogged) {
  put_old_files();
  // A regular file where a parent folder belongs makes creating the shared folder fail.
  testing::write_file(root.path() / "local", "a file in the way");
  EXPECT_FALSE(adopt_old_cuda_files(config));
  EXPECT_EQ(logs.with_message("Ablageort nicht anlegbar").size(), 1u);
  EXPECT_TRUE(fs::exists(config.program_dir / kCublas));
}

TEST_F(AdoptOldFiles, AMoveAcrossFileSystemsLeavesTheFilesInTheProgramFolder) {
  testing::ScopedEnv env;
  // Set before `other` is built; root already exists and stays where it is.
  env.set("TMPDIR", "/dev/shm");
  const testing::TempDir other;
  struct stat here {
  }, there{};
  // Equal device numbers mean one file system, where the move would succeed and the case could not
  // arise.
  if (::stat(root.path().c_str(), &here) != 0 || ::stat(other.path().c_str(), &there) != 0 ||
      here.st_dev == there.st_dev) {
    GTEST_SKIP() << "needs /dev/shm on another file system than " << root.path();
  }
  put_old_files();
  config.shared_dir = other.path() / "cuda";

  adopt_old_cuda_files_at_start(config);

  EXPECT_TRUE(fs::exists(config.program_dir / kCublas));
  EXPECT_TRUE(fs::exists(config.program_dir / kCublasLt));
  const auto warned = logs.with_message("Altbestand nicht verschiebbar — es wird geladen");
  // One warning for three files: the first one that cannot be moved ends the attempt.
  ASSERT_EQ(warned.size(), 1u);
  EXPECT_EQ(warned[0].field("datei")->value, (config.program_dir / kCublas).string());
  EXPECT_TRUE(logs.with_message("Altbestand zusammengeführt").empty());
}

}  // namespace
}  // namespace zarvo::speech::cuda
