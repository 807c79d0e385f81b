// The runtime status along the loader's search path, over real folders.

#include <gtest/gtest.h>

#include <filesystem>

#include "speech/cuda/runtime_status.hpp"
#include "support/file_bytes.hpp"
#include "support/scoped_env.hpp"
#include "support/temp_dir.hpp"

namespace zarvo::speech::cuda {
namespace {

namespace fs = std::filesystem;

// The numeric value of a place indexes kNames in CudaFolders::folder. A new place needs a name at
// the same position there, and an entry in the constructor's loop, which creates the directories
// before a test puts files in them.
enum class Place { shared, program, system, library_path };

// One entry that put() creates before the status is read. Trailing members may be left out:
// {Place::shared, kCublas, 10} is a regular file of 10 bytes.
struct Placed {
  Place place;
  std::string name;
  std::uint64_t size = 0;  // 0 with `folder`: a directory of that name
  bool folder = false;
};

// The files to place, followed by the status expected from them.
struct StatusCase {
  // Becomes the last part of the test's name, so it must be unique in the suite and hold only
  // ASCII letters, digits and underscores, as GoogleTest demands.
  std::string name;
  std::vector<Placed> placed;
  // Absent writes no archive at all, while 0 writes an empty one. Both are expected to count as no
  // download begun.
  std::optional<std::uint64_t> partial_archive;
  CudaRuntimeState state;
  std::uint64_t bytes_on_disk;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// StatusCase. Without it a failing case would be printed as raw bytes.
void PrintTo(const StatusCase& c, std::ostream* out) { *out << c.name; }

// The names the loader asks for. The release record below maps the fully versioned archive entries
// to them, and the tests place files under these short names.
constexpr const char* kCublas = "libcublas.so.12";
constexpr const char* kCublasLt = "libcublasLt.so.12";

class CudaFolders : public ::testing::Test {
 protected:
  CudaFolders() {
    for (const auto place : {Place::shared, Place::program, Place::system, Place::library_path}) {
      fs::create_directories(folder(place));
    }
    config.shared_dir = folder(Place::shared);
    config.program_dir = folder(Place::program);
    // "elsewhere" is not created, so the lookup has to step over a folder that does not exist and
    // go on to the next one.
    config.system_library_dirs = {root.path() / "elsewhere", folder(Place::system)};
    // One archive of two libraries keeps the cases short; the built-in
    // record's three work alike.
    config.release = CublasRelease{"12.9.1.4",
                                   {{"/compute/libcublas-test-archive.tar.xz",
                                     std::string(64, 'a'),
                                     393706755,
                                     {{"libcublas-test-archive/lib/libcublas.so.12.9.1.4", kCublas},
                                      {"libcublas-test-archive/lib/libcublasLt.so.12.9.1.4", kCublasLt}}}}};
    // The same check for the search variable: its first entry does not exist, and the colon
    // separates it from the real folder.
    env.set(kLibraryPathVariable, (root.path() / "missing").string() + ":" + folder(Place::library_path).string());
  }

  fs::path folder(Place place) const {
    static constexpr const char* kNames[] = {"shared", "program", "system", "library-path"};
    return root.path() / kNames[static_cast<int>(place)];
  }

  // The content is filler, since the expectations concern names, kinds and sizes. For a folder the
  // size is ignored.
  void put(const Placed& placed) {
    const auto path = folder(placed.place) / placed.name;
    if (placed.folder) {
      fs::create_directories(path);
    } else {
      testing::write_file(path, std::string(placed.size, 'x'));
    }
  }

  // Declared first and so destroyed last: env and config, which hold paths below this directory,
  // are gone before it is.
  testing::TempDir root;
  testing::ScopedEnv env;
  CudaConfig config;
};

// The parameter comes in only here, so the plain TEST_F cases below can use the same folders
// without one.
class RuntimeStatus : public CudaFolders, public ::testing::WithParamInterface<StatusCase> {};

TEST_P(RuntimeStatus, FollowsTheFilesOnDisk) {
  const auto& c = GetParam();
  for (const auto& placed : c.placed) put(placed);
  if (c.partial_archive) {
    // The unfinished download lies in the shared folder under the last part of the archive's path,
    // with ".part" added.
    testing::write_file(folder(Place::shared) / "libcublas-test-archive.tar.xz.part",
                        std::string(*c.partial_archive, 'z'));
  }

  const auto files = cuda_runtime_status(config);

  EXPECT_EQ(files.state, c.state);
  EXPECT_EQ(files.bytes_on_disk, c.bytes_on_disk);
  // Version and download size repeat the release record, and like the installed size they are
  // expected in every case, whether or not a library is there.
  EXPECT_EQ(files.version, "12.9.1.4");
  EXPECT_EQ(files.download_bytes, 393706755u);
  EXPECT_EQ(files.installed_bytes, 517000000u);
}

// The bytes cover the shared folder only: 10 + 20 gives 30 there, but 0 for the same files in the
// program folder. A complete shared set hides the archive's 1000 bytes, and an incomplete one adds
// nothing to them. The shared folder counts only as a whole, so one library there and one on the
// search path is missing, whereas the program folder and the search path may complete each other.
// A directory with a library's name passes in the shared folder but not on the search path.
INSTANTIATE_TEST_SUITE_P(
    Places, RuntimeStatus,
    ::testing::Values(StatusCase{"nothing", {}, std::nullopt, CudaRuntimeState::missing, 0},
                      StatusCase{"both_in_the_shared_folder_beside_an_archive",
                                 {{Place::shared, kCublas, 10}, {Place::shared, kCublasLt, 20}},
                                 1000,
                                 CudaRuntimeState::ready,
                                 30},
                      StatusCase{"a_folder_of_the_name_counts_in_the_shared_folder",
                                 {{Place::shared, kCublas, 0, true}, {Place::shared, kCublasLt, 20}},
                                 std::nullopt,
                                 CudaRuntimeState::ready,
                                 20},
                      StatusCase{"one_shared_and_one_on_the_search_path",
                                 {{Place::shared, kCublas, 10}, {Place::library_path, kCublasLt, 20}},
                                 std::nullopt,
                                 CudaRuntimeState::missing,
                                 0},
                      StatusCase{"one_shared_and_one_on_the_search_path_with_an_archive",
                                 {{Place::shared, kCublas, 10}, {Place::library_path, kCublasLt, 20}},
                                 1000,
                                 CudaRuntimeState::partial,
                                 1000},
                      StatusCase{"both_in_the_program_folder",
                                 {{Place::program, kCublas, 10}, {Place::program, kCublasLt, 20}},
                                 std::nullopt,
                                 CudaRuntimeState::ready,
                                 0},
                      StatusCase{"both_in_a_system_folder",
                                 {{Place::system, kCublas, 10}, {Place::system, kCublasLt, 20}},
                                 std::nullopt,
                                 CudaRuntimeState::ready,
                                 0},
                      StatusCase{"spread_over_program_folder_and_search_path",
                                 {{Place::program, kCublas, 10}, {Place::library_path, kCublasLt, 20}},
                                 std::nullopt,
                                 CudaRuntimeState::ready,
                                 0},
                      StatusCase{"a_folder_of_the_name_on_the_search_path_does_not_count",
                                 {{Place::library_path, kCublas, 0, true}, {Place::library_path, kCublasLt, 20}},
                                 std::nullopt,
                                 CudaRuntimeState::missing,
                                 0},
                      StatusCase{"an_empty_archive_is_no_start", {}, 0, CudaRuntimeState::missing, 0},
                      StatusCase{"an_archive_of_1000_bytes", {}, 1000, CudaRuntimeState::partial, 1000}),
    [](const auto& info) { return info.param.name; });

TEST_F(CudaFolders, WithoutTheSearchVariableOnlyTheFixedPlacesCount) {
  // An absent value removes the variable, so the kCublas placed next in the library_path folder
  // must go unseen.
  env.set(kLibraryPathVariable, std::nullopt);
  put({Place::library_path, kCublas, 10});
  put({Place::program, kCublasLt, 20});
  EXPECT_EQ(cuda_runtime_status(config).state, CudaRuntimeState::missing);
  // Completes the pair with the kCublasLt in the program folder. The same config now gives another
  // answer, so the status has to be read from disk at each call.
  put({Place::system, kCublas, 10});
  EXPECT_EQ(cuda_runtime_status(config).state, CudaRuntimeState::ready);
}

TEST_F(CudaFolders, TheDriverIsARegularFileWhereTheLoaderFindsIt) {
  EXPECT_FALSE(nvidia_driver_present(config));
  EXPECT_FALSE(cuda_runtime_status(config).driver_present);
  // A driver outside the system folders is found through the search
  // variable, as the loader finds it (containers, /usr/local installs).
  put({Place::library_path, std::string(kNvidiaDriverLibrary), 10});
  EXPECT_TRUE(nvidia_driver_present(config));
  // The file has to go first, or it would still be found and hide the result for the directory
  // placed next.
  fs::remove(folder(Place::library_path) / kNvidiaDriverLibrary);
  put({Place::system, std::string(kNvidiaDriverLibrary), 0, true});
  EXPECT_FALSE(nvidia_driver_present(config));
  // Frees the name, because create_symlink throws when its target path already exists. fs::remove
  // also deletes an empty directory.
  fs::remove(folder(Place::system) / kNvidiaDriverLibrary);
  put({Place::program, "libcuda.so.550", 10});
  // The link itself is no regular file, but the file it leads to is, so the check has to follow
  // links. Driver libraries are commonly installed this way on Linux.
  fs::create_symlink(folder(Place::program) / "libcuda.so.550", folder(Place::system) / kNvidiaDriverLibrary);
  EXPECT_TRUE(nvidia_driver_present(config));
  EXPECT_TRUE(cuda_runtime_status(config).driver_present);
}

TEST(SharedCudaFolder, LiesInTheLocalDataFolderOrFallsBackToTheProgramFolder) {
  testing::ScopedEnv env;
  env.set("LOCALAPPDATA", "/data/local");
  EXPECT_EQ(shared_cuda_dir(), fs::path("/data/local/Zarvo Dedev/cuda"));
  EXPECT_EQ(cuda_config_for("/opt/zarvo").shared_dir, fs::path("/data/local/Zarvo Dedev/cuda"));

  // The absent result is expected with all three variables unset, and HOME is normally set in a
  // user's session.
  env.set("LOCALAPPDATA", std::nullopt);
  env.set("XDG_DATA_HOME", std::nullopt);
  env.set("HOME", std::nullopt);
  EXPECT_EQ(shared_cuda_dir(), std::nullopt);
  // The config still needs a shared folder when none can be derived, so the program folder serves
  // as both.
  const auto config = cuda_config_for("/opt/zarvo");
  EXPECT_EQ(config.shared_dir, fs::path("/opt/zarvo"));
  EXPECT_EQ(config.program_dir, fs::path("/opt/zarvo"));
}

}  // namespace
}  // namespace zarvo::speech::cuda
