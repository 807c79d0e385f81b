// Removing the runtime libraries from both folders and the partial archive.

#include <gtest/gtest.h>

#include <filesystem>

#include "base/log.hpp"
#include "speech/cuda/remove_runtime.hpp"
#include "support/file_bytes.hpp"
#include "support/temp_dir.hpp"

namespace zarvo::speech::cuda {
namespace {

namespace fs = std::filesystem;

// Fills a shared and a program folder with stand-alone dummy files, calls remove_cuda_runtime and
// checks what is left. The order of deletion is read from the captured log records, since the
// folders alone cannot show it. The release stays the configuration's default, so the names of the
// partial archives are derived from it.
class RemoveRuntime : public ::testing::Test {
 protected:
  RemoveRuntime() {
    config.shared_dir = root.path() / "shared";
    config.program_dir = root.path() / "program";
    fs::create_directories(config.shared_dir);
    fs::create_directories(config.program_dir);
  }

  void put(const fs::path& folder) {
    for (const auto* name : {"libcublas.so.12", "libcublasLt.so.12", "libcudart.so.12"})
      testing::write_file(folder / name, "library");
  }
  // Lists the logged deletions in log order, with paths relative to the root so that they can be
  // compared with fixed text.
  std::vector<std::string> removed() const {
    std::vector<std::string> files;
    for (const auto& record : logs.with_message("CUDA-Bibliothek entfernt", "zarvo_voice_lib::speech::cuda")) {
      files.push_back(fs::path(record.field("datei")->value).lexically_relative(root.path()).string());
    }
    return files;
  }

  testing::TempDir root;
  CudaConfig config;
  log::LogCapture logs;
};

TEST_F(RemoveRuntime, DeletesBothFoldersThenThePartialArchives) {
  put(config.shared_dir);
  put(config.program_dir);
  // A missing library is no error: it is skipped and gets no log record.
  fs::remove(config.shared_dir / "libcublasLt.so.12");
  for (const auto& archive : config.release.archives)
    testing::write_file(config.shared_dir / partial_archive_name(archive), "part");

  EXPECT_TRUE(remove_cuda_runtime(config));

  EXPECT_EQ(removed(),
            (std::vector<std::string>{"shared/libcublas.so.12", "shared/libcudart.so.12", "program/libcublas.so.12",
                                      "program/libcublasLt.so.12", "program/libcudart.so.12"}));
  // Shows that the partial archives are gone too, although removed() does not list them.
  EXPECT_TRUE(fs::is_empty(config.shared_dir));
  EXPECT_TRUE(fs::is_empty(config.program_dir));
}

TEST_F(RemoveRuntime, TriesTheSharedFolderOnceWhenItIsTheProgramFolder) {
  // With both settings on one folder, three deletions are logged, not six.
  config.program_dir = config.shared_dir;
  put(config.shared_dir);
  EXPECT_TRUE(remove_cuda_runtime(config));
  EXPECT_EQ(removed(),
            (std::vector<std::string>{"shared/libcublas.so.12", "shared/libcublasLt.so.12", "shared/libcudart.so.12"}));
}

TEST_F(RemoveRuntime, AFileThatCannotBeDeletedStopsTheRest) {
  // A folder with content under a library's name cannot be deleted as a file, which forces the
  // failure on the first name.
  fs::create_directories(config.shared_dir / "libcublas.so.12" / "inside");
  put(config.program_dir);
  testing::write_file(config.shared_dir / partial_archive_name(config.release.archives[0]), "part");

  const auto removed_runtime = remove_cuda_runtime(config);

  ASSERT_FALSE(removed_runtime);
  EXPECT_EQ(removed_runtime.error().message(), "Interner Fehler: Löschen fehlgeschlagen: Is a directory (os error 21)");
  // The failure comes before anything was deleted, so the program folder and the partial archive,
  // which come later in the order, stay untouched.
  EXPECT_TRUE(removed().empty());
  EXPECT_TRUE(fs::exists(config.program_dir / "libcublasLt.so.12"));
  EXPECT_TRUE(fs::exists(config.shared_dir / partial_archive_name(config.release.archives[0])));
}

}  // namespace
}  // namespace zarvo::speech::cuda
