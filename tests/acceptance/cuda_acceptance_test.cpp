// The CUDA build as a user with an NVIDIA driver but no usable card meets
// it: NVIDIA's libraries are stand-ins that load and find no card. The CPU
// build hands over to the CUDA build, which says why it runs on the
// processor and dictates there; started by itself, the CUDA build loads the
// runtime of the shared CUDA folder all the same; a CUDA build that cannot
// be started leaves the CPU build running.
// gtest, then what Xlib's macros would break, then the desktop.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>

#include "acceptance/dictation_fixture.hpp"
#include "support/build_paths.hpp"

#include <memory>

namespace zarvo::testing {
namespace {

namespace fs = std::filesystem;

const fs::path kStubs = zarvo::testing::paths::cuda_stubs_dir;

// NVIDIA's driver libraries alone, where the loader finds them through its
// search variable, as the driver's installation puts them where the loader
// looks: the CUDA driver, and with `card` NVML reporting a card. The
// runtime lies only where the installer puts it.
fs::path driver_folder(bool card) {
  static const TempDir folders[2];
  const fs::path& folder = folders[card ? 1 : 0].path();
  if (!fs::exists(folder / "libcuda.so.1")) {
    fs::create_symlink(kStubs / "libcuda.so.1", folder / "libcuda.so.1");
    if (card) fs::create_symlink(zarvo::testing::paths::fake_nvml_card, folder / "libnvidia-ml.so.1");
  }
  return folder;
}

// The installed runtime in the shared CUDA folder (stand-ins), and the
// driver where the loader finds it.
ProgramStart with_stand_in_runtime(fs::path program = program_path(), bool card = false) {
  return ProgramStart{
      .program = std::move(program),
      .environment = {"LD_LIBRARY_PATH=" + driver_folder(card).string()},
      .prepare_home =
          [](const fs::path& home) {
            const auto shared = home / ".local" / "share" / "Zarvo Dedev" / "cuda";
            fs::create_directories(shared);
            for (const auto* library : {"libcublas.so.12", "libcublasLt.so.12", "libcudart.so.12"})
              fs::copy_file(kStubs / library, shared / library);
          },
  };
}

fs::path cuda_build_path() { return program_path().parent_path() / "zarvo-voice-cuda"; }

// What the CUDA build says about itself on a machine without a usable card:
// it is the CUDA build, its back end loaded with the runtime and found no
// card, and the model runs on the processor with the note that says why.
void expect_the_cuda_build_on_the_processor(const DictationProgram& program, const std::string& note) {
  EXPECT_EQ(program.count({"Keine Weitergabe an die CUDA-Fassung", "läuft bereits als CUDA-Fassung"}), 1u);
  EXPECT_EQ(program.count({"Rechen-Backends registriert", "fassung=\"cuda\""}), 1u);
  EXPECT_EQ(
      program.count({"CUDA-Backend nicht verfügbar, es wird der Prozessor verwendet", "keine CUDA-Karte verwendbar"}),
      1u);
  EXPECT_EQ(program.count({"Rechenpfad weicht vom Wunsch ab", note}), 1u);
  EXPECT_GE(program.count({"Modell geladen", "backend=\"cpu\""}), 1u);
  EXPECT_EQ(program.count({"Modell geladen", "backend=\"cuda\""}), 0u);
}

// The pid the CPU build names when it hands over.
std::optional<pid_t> handed_over_to(const RunningProgram& program) {
  const auto lines = program.log_lines_with("An die CUDA-Fassung weitergegeben");
  if (lines.size() != 1) return std::nullopt;
  const auto at = lines[0].find("pid=");
  if (at == std::string::npos) return std::nullopt;
  return static_cast<pid_t>(std::stol(lines[0].substr(at + 4 + (lines[0][at + 4] == '"' ? 1 : 0))));
}

// Ends a process that is not our child and waits until it is gone (or a
// zombie for whoever reaps it), so that its key grabs are released.
void end_process(pid_t pid) {
  kill(pid, SIGKILL);
  eventually([&] {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line)) {
      if (line.starts_with("State:")) return line.find('Z') != std::string::npos;
    }
    return true;
  });
}

class CudaBuild : public Dictation {
 protected:
  static void SetUpTestSuite() {
    if (environment_value("ZARVO_ACCEPTANCE_SPEECH_SINK").empty()) return;
    program_ = std::make_unique<DictationProgram>(settings_with_input(R"({"method":"clipboard"})"),
                                                  with_stand_in_runtime(program_path(), true));
  }
  static void TearDownTestSuite() {
    // The handed-over CUDA build is not our child: it is ended by its pid.
    if (program_ != nullptr) {
      if (const auto pid = handed_over_to(program_->program())) end_process(*pid);
    }
    program_.reset();
  }
  DictationProgram* running() override { return program_.get(); }

  static inline std::unique_ptr<DictationProgram> program_;
};

TEST_F(CudaBuild, TheCpuBuildHandsOverAndTheCudaBuildDictatesOnTheProcessor) {
  const auto& log = program_->program();
  ASSERT_TRUE(handed_over_to(log).has_value());
  EXPECT_EQ(log.log_lines_with("Bibliothekspfad vorangestellt").size(), 1u);
  // The driver reports a card, but the runtime that should drive it does not
  // start.
  EXPECT_GE(program_->count({"Grafikkarte erkannt", "NVIDIA GeForce RTX 3060"}), 1u);
  expect_the_cuda_build_on_the_processor(*program_, "lässt sich nicht über CUDA ansprechen");

  const TargetWindow window("gtk", "Diktatziel CUDA");
  ASSERT_TRUE(window.active());
  dictate_holding_the_key();
  EXPECT_EQ(window.wait_for_text(kDictatedSentence), kDictatedSentence);
}

// The CUDA build started by the user: no hand-over put the shared CUDA
// folder on the loader's search path.
class CudaBuildStartedDirectly : public Dictation {
 protected:
  static void SetUpTestSuite() {
    if (environment_value("ZARVO_ACCEPTANCE_SPEECH_SINK").empty()) return;
    program_ = std::make_unique<DictationProgram>(settings_with_input(R"({"method":"clipboard"})"),
                                                  with_stand_in_runtime(cuda_build_path()));
  }
  static void TearDownTestSuite() { program_.reset(); }
  DictationProgram* running() override { return program_.get(); }

  static inline std::unique_ptr<DictationProgram> program_;
};

TEST_F(CudaBuildStartedDirectly, LoadsTheInstalledRuntimeAndDictatesOnTheProcessor) {
  EXPECT_EQ(program_->count({"An die CUDA-Fassung weitergegeben"}), 0u);
  expect_the_cuda_build_on_the_processor(*program_, "keine NVIDIA-Grafikkarte gefunden");
  dictate_into("gtk");
}

// A program folder of its own: a copy of the CPU build beside a CUDA build
// that cannot be executed.
class UnstartableCudaBuild : public ::testing::Test {
 protected:
  void SetUp() override {
    require_acceptance_session();
    fs::copy_file(program_path(), folder.path() / "zarvo_voice");
    std::ofstream(folder.path() / "zarvo-voice-cuda") << "#!/bin/sh\n";
    fs::permissions(folder.path() / "zarvo-voice-cuda", fs::perms::owner_read | fs::perms::owner_write);
  }
  TempDir folder;
};

TEST_F(UnstartableCudaBuild, TheCpuBuildRunsOnAfterTheFailedStart) {
  const DictationProgram program(settings_with_input(R"({"method":"clipboard"})"),
                                 with_stand_in_runtime(folder.path() / "zarvo_voice"));
  ASSERT_TRUE(program.problem().empty()) << program.problem();
  EXPECT_EQ(program.count({"Die CUDA-Fassung liess sich nicht starten — es bleibt beim Prozessor"}), 1u);
  EXPECT_EQ(program.count({"An die CUDA-Fassung weitergegeben"}), 0u);
  EXPECT_EQ(program.count({"Rechen-Backends registriert", "fassung=\"cpu\""}), 1u);
}

}  // namespace
}  // namespace zarvo::testing
