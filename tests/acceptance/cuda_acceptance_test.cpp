// The CUDA build as a user with an NVIDIA driver but no usable card meets
// it: NVIDIA's libraries are stand-ins that load and find no card. The CPU
// build hands over to the CUDA build, which says why it runs on the
// processor and dictates there; a CUDA build that cannot be started leaves
// the CPU build running.
// gtest, then what Xlib's macros would break, then the desktop.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>

#include "acceptance/dictation_fixture.hpp"

#include <memory>

namespace zarvo::testing {
namespace {

namespace fs = std::filesystem;

const fs::path kStubs = ZARVO_CUDA_STUBS_DIR;

// The installed runtime in the shared CUDA folder (stand-ins), and the
// driver library where the loader finds it.
ProgramStart with_stand_in_runtime(fs::path program = program_path()) {
  return ProgramStart{
      .program = std::move(program),
      .environment = {"LD_LIBRARY_PATH=" + kStubs.string()},
      .prepare_home =
          [](const fs::path& home) {
            const auto shared = home / ".local" / "share" / "Zarvo Dedev" / "cuda";
            fs::create_directories(shared);
            fs::copy_file(kStubs / "libcublas.so.12", shared / "libcublas.so.12");
            fs::copy_file(kStubs / "libcudart.so.12", shared / "libcudart.so.12");
            // Nothing loads it; the runtime check only needs it there.
            std::ofstream(shared / "libcublasLt.so.12") << "stand-in";
          },
  };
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
    program_ =
        std::make_unique<DictationProgram>(settings_with_input(R"({"method":"clipboard"})"), with_stand_in_runtime());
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
  EXPECT_EQ(program_->count({"Rechen-Backends registriert", "fassung=\"cuda\""}), 1u);
  EXPECT_EQ(
      program_->count({"CUDA-Backend nicht verfügbar, es wird der Prozessor verwendet", "keine CUDA-Karte verwendbar"}),
      1u);
  EXPECT_EQ(program_->count({"Rechenpfad weicht vom Wunsch ab", "keine NVIDIA-Grafikkarte gefunden"}), 1u);
  EXPECT_GE(program_->count({"Modell geladen", "backend=\"cpu\""}), 1u);

  const TargetWindow window("gtk", "Diktatziel CUDA");
  ASSERT_TRUE(window.active());
  dictate_holding_the_key();
  EXPECT_EQ(window.wait_for_text(kDictatedSentence), kDictatedSentence);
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
