/*
 * Tests the choice between staying in the running build and handing over to a CUDA build beside
 * it, and then the start of that build. The fixture lays out config, program and shared library
 * folders below a temporary folder; a test adds files, sets the probe's answers and asks
 * decide_handover, which returns either HandOver with a target or Stay with a reason. The start
 * tests reuse that fixture and put a shell script in the place of the CUDA build, which records
 * its arguments and library path for the test to read back.
 */
#include "core/handover.hpp"

#include <gtest/gtest.h>

#include <fstream>

#include "base/log.hpp"
#include "base/read_file.hpp"
#include "support/scoped_env.hpp"
#include "support/temp_dir.hpp"
#include "support/waiting.hpp"

namespace zarvo::core {
namespace {

namespace fs = std::filesystem;

// Answers from its fields, so the tests do not depend on the hardware of the machine. Both start
// as true; a test that expects to stay has to bring its own reason.
class FixedProbe final : public HandoverProbe {
 public:
  bool nvidia_driver_present() override { return driver; }
  bool cublas_ready() override { return cublas; }
  bool driver = true;
  bool cublas = true;
};

// Creates the parent folders first, because ofstream does not. An existing file is replaced, and
// the temporary stream closes at the end of its statement, so the content is there for the next
// call.
void write(const fs::path& path, std::string_view text) {
  fs::create_directories(path.parent_path());
  std::ofstream(path) << text;
}

const std::vector<std::string> kRuntimeFiles{"libcublas.so.12", "libcublasLt.so.12", "libcudart.so.12"};

// Creates the first entries of the list as empty files; their presence is enough for the folder
// search. The count must not exceed the list's size. With size() - 1, two of the three are written
// and libcudart.so.12 is missing.
void write_runtime(const fs::path& dir, std::size_t files = kRuntimeFiles.size()) {
  for (std::size_t i = 0; i < files; ++i) write(dir / kRuntimeFiles[i], "");
}

class HandoverTest : public ::testing::Test {
 protected:
  // Neither settings.json nor the CUDA build exists afterwards; a test that needs them has to add
  // them.
  HandoverTest() {
    context_.settings_path = temp_.path() / "config" / "settings.json";
    context_.program_dir = temp_.path() / "bin";
    context_.shared_cuda_dir = temp_.path() / "cuda";
    context_.runtime_files = kRuntimeFiles;
    fs::create_directories(context_.program_dir);
    fs::create_directories(context_.shared_cuda_dir);
  }

  // The file gets no execute permission. decide_handover is content with that; the permission
  // matters once the build is started.
  void with_cuda_build() { write(context_.program_dir / kCudaBuildName, "#!/bin/sh\n"); }
  // The name is pasted into the JSON unescaped, so it must not hold quotes or backslashes.
  // settings_path has to be set.
  void with_backend(std::string_view backend) {
    write(*context_.settings_path, R"({"whisper":{"backend":")" + std::string(backend) + R"("}})");
  }
  // Flattens the variant into one string, so a table row can compare either outcome the same way.
  std::string decision() {
    const auto decided = decide_handover(context_, probe_);
    if (const auto* handed = std::get_if<HandOver>(&decided)) return "hand over to " + handed->target.string();
    return std::get<Stay>(decided).reason;
  }

  testing::TempDir temp_;
  HandoverContext context_;
  FixedProbe probe_;
};

// Missing or damaged settings and an unknown backend count as auto, so "CPU" in capitals hands
// over while "cpu" and "vulkan" stay. The vulkan row lacks driver, build and cuBLAS as well and
// still gets the settings reason, which shows that the settings are checked before those three.
TEST_F(HandoverTest, DecisionTable) {
  struct Case {
    std::string settings;  // empty: no file
    bool driver;
    bool cuda_build_present;
    bool cublas;
    bool is_cuda_build;
    std::string expected;  // "hand over" or the reason
  };
  const std::vector<Case> cases{
      {"", true, true, true, false, "hand over"},
      {R"({"whisper":{"backend":"cuda"}})", true, true, true, false, "hand over"},
      {R"({"whisper":{"backend":"CPU"}})", true, true, true, false, "hand over"},
      {R"({"whisper":{"backend":""}})", true, true, true, false, "hand over"},
      {R"({"whisper":{"backend":5}})", true, true, true, false, "hand over"},
      {"{ damaged", true, true, true, false, "hand over"},
      {R"({"whisper":{"backend":"cpu"}})", true, true, true, false, "die Einstellungen wollen den Prozessor"},
      {R"({"whisper":{"backend":"vulkan"}})", false, false, false, false, "die Einstellungen wollen den Prozessor"},
      {R"({"whisper":{"backend":"auto"}})", false, true, true, false, "kein NVIDIA-Treiber"},
      {R"({"whisper":{"backend":"auto"}})", true, false, true, false, "keine CUDA-Fassung vorhanden"},
      {R"({"whisper":{"backend":"auto"}})", true, true, false, false, "cuBLAS ist nicht eingerichtet"},
      {R"({"whisper":{"backend":"auto"}})", true, true, true, true, "läuft bereits als CUDA-Fassung"},
  };
  for (const auto& c : cases) {
    // The rows share one fixture. A settings file left by an earlier row would otherwise be found
    // by a row that expects none.
    fs::remove_all(temp_.path() / "config");
    fs::remove(context_.program_dir / kCudaBuildName);
    if (!c.settings.empty()) write(*context_.settings_path, c.settings);
    if (c.cuda_build_present) with_cuda_build();
    probe_.driver = c.driver;
    probe_.cublas = c.cublas;
    context_.is_cuda_build = c.is_cuda_build;
    // The real target lies in the temporary folder, so the table's short form is expanded here.
    const std::string expected =
        c.expected == "hand over" ? "hand over to " + (context_.program_dir / kCudaBuildName).string() : c.expected;
    EXPECT_EQ(decision(), expected) << c.settings;
  }
}

// An entry of the right name is not enough: a folder gives the same reason as no entry at all.
TEST_F(HandoverTest, AFolderNamedLikeTheCudaBuildIsNoCudaBuild) {
  fs::create_directories(context_.program_dir / kCudaBuildName);
  EXPECT_EQ(decision(), "keine CUDA-Fassung vorhanden");
}

TEST_F(HandoverTest, LogLinesOfTheDecision) {
  log::LogCapture capture;
  with_cuda_build();
  // No settings file exists yet, so this call logs the unreadable file and hands over all the
  // same.
  EXPECT_EQ(decision(), "hand over to " + (context_.program_dir / kCudaBuildName).string());
  const auto unreadable =
      capture.with_message("Einstellungen für die Weitergabe nicht lesbar — es gilt auto", kHandoverLogTarget);
  ASSERT_EQ(unreadable.size(), 1u);
  EXPECT_EQ(unreadable[0].field("path")->value, context_.settings_path->string());

  // Drops the lines of the previous decision, so the next count covers one call.
  capture.clear();
  write(*context_.settings_path, R"({"whisper":{}})");
  decision();
  const auto read = capture.with_message("Rechenpfad für die Weitergabe gelesen", kHandoverLogTarget);
  ASSERT_EQ(read.size(), 1u);
  EXPECT_EQ(read[0].field("backend")->value, "<fehlt>");
  EXPECT_EQ(read[0].field("gpu_wanted")->value, "true");

  capture.clear();
  with_backend("cpu");
  // Two reasons to stay at once. The settings are still read and logged, but the reason given is
  // that the CUDA build is already running, so this one takes precedence.
  context_.is_cuda_build = true;
  decision();
  EXPECT_EQ(capture.with_message("Rechenpfad für die Weitergabe gelesen")[0].field("gpu_wanted")->value, "false");
  const auto stayed = capture.with_message("Keine Weitergabe an die CUDA-Fassung", kLibLogTarget);
  ASSERT_EQ(stayed.size(), 1u);
  EXPECT_EQ(stayed[0].field("grund")->value, "läuft bereits als CUDA-Fassung");
}

// An unset path is not treated like a missing file: it stays although build, driver and cuBLAS are
// all there, whereas a missing file counts as auto. The error line is the only record, without a
// further line giving the reason.
TEST_F(HandoverTest, WithoutDataFolderStaysWithOneErrorLine) {
  log::LogCapture capture;
  context_.settings_path.reset();
  with_cuda_build();
  EXPECT_TRUE(std::holds_alternative<Stay>(decide_handover(context_, probe_)));
  ASSERT_EQ(capture.records().size(), 1u);
  EXPECT_EQ(capture.records()[0].level, log::Level::error);
  EXPECT_EQ(capture.records()[0].message,
            "APPDATA ist nicht gesetzt — die Einstellungen zur Weitergabe sind unerreichbar,              es bleibt "
            "beim Prozessor");
}

TEST_F(HandoverTest, LibraryFolderIsTheFirstHoldingEveryLibrary) {
  EXPECT_EQ(cublas_library_dir(context_), std::nullopt);
  // One library short, so the shared folder is passed over in favour of the complete program
  // folder.
  write_runtime(context_.shared_cuda_dir, kRuntimeFiles.size() - 1);
  write_runtime(context_.program_dir);
  EXPECT_EQ(cublas_library_dir(context_), context_.program_dir);
  // Now both folders are complete, and the shared one comes first.
  write_runtime(context_.shared_cuda_dir);
  EXPECT_EQ(cublas_library_dir(context_), context_.shared_cuda_dir);
}

TEST(LibraryPath, FolderGoesFirst) {
  EXPECT_EQ(library_path_with("/opt/cuda", nullptr), "/opt/cuda");
  // Like an unset variable, an empty one gives the folder alone. A trailing colon would add an
  // empty entry, which the loader takes as the current directory.
  EXPECT_EQ(library_path_with("/opt/cuda", ""), "/opt/cuda");
  EXPECT_EQ(library_path_with("/opt/cuda", "/usr/lib:/lib"), "/opt/cuda:/usr/lib:/lib");
  // The colon separates entries, so a folder with one in its name cannot be expressed.
  EXPECT_EQ(library_path_with("/opt/a:b", "/usr/lib"), std::nullopt);
}

// The fake CUDA build writes its arguments and its library path beside
// itself.
class ChildStartTest : public HandoverTest {
 protected:
  ChildStartTest() {
    // The script writes to a .tmp file and renames it at the end, so a test waiting for the .out
    // file does not see half of it. The quoted "$@" keeps blanks and empty arguments intact, and
    // ${LD_LIBRARY_PATH-unset} prints "unset" only if the variable is absent, not if it is empty.
    write(target(),
          "#!/bin/sh\nfor a in \"$@\"; do echo \"arg=$a\"; done > \"$0.out.tmp\"\n"
          "echo \"lib=${LD_LIBRARY_PATH-unset}\" >> \"$0.out.tmp\"\nmv \"$0.out.tmp\" \"$0.out\"\n");
    fs::permissions(target(), fs::perms::owner_all);
  }
  fs::path target() const { return context_.program_dir / kCudaBuildName; }
  std::string child_output() const {
    const fs::path out = target().string() + ".out";
    // The child runs alongside the test, so its output has to be awaited. EXPECT is used because
    // ASSERT does not compile in a function that returns a value.
    EXPECT_TRUE(testing::wait_until([&] { return fs::exists(out); }));
    return read_file_bytes(out).value_or("");
  }
};

TEST_F(ChildStartTest, ArgumentsPassedOnAndLibraryFolderFirst) {
  testing::ScopedEnv env;
  env.set("LD_LIBRARY_PATH", "/usr/local/lib");
  write_runtime(context_.shared_cuda_dir);
  log::LogCapture capture;
  ASSERT_TRUE(start_cuda_build(target(), {"--hidden", "zwei Wörter", ""}, context_));
  EXPECT_EQ(child_output(),
            "arg=--hidden\narg=zwei Wörter\narg=\nlib=" + context_.shared_cuda_dir.string() + ":/usr/local/lib\n");
  const auto started = capture.with_message("An die CUDA-Fassung weitergegeben", kLibLogTarget);
  ASSERT_EQ(started.size(), 1u);
  EXPECT_EQ(started[0].field("ziel")->value, target().string());
  EXPECT_FALSE(started[0].field("pid")->value.empty());
  EXPECT_EQ(capture.with_message("Bibliothekspfad vorangestellt")[0].field("dir")->value,
            context_.shared_cuda_dir.string());
}

TEST_F(ChildStartTest, WithoutLibraryFolderThePathIsUnchanged) {
  testing::ScopedEnv env;
  // Removes the variable, so the expected text does not depend on the environment of the test run.
  env.set("LD_LIBRARY_PATH", std::nullopt);
  ASSERT_TRUE(start_cuda_build(target(), {}, context_));
  EXPECT_EQ(child_output(), "lib=unset\n");
}

TEST_F(ChildStartTest, AFailedStartKeepsTheCpuBuild) {
  log::LogCapture capture;
  // Leaves the file in place but takes away the permission to execute it, so it is the start
  // itself that fails.
  fs::permissions(target(), fs::perms::owner_read);
  EXPECT_FALSE(start_cuda_build(target(), {}, context_));
  EXPECT_EQ(capture.with_message("Die CUDA-Fassung liess sich nicht starten — es bleibt beim Prozessor").size(), 1u);
}

}  // namespace
}  // namespace zarvo::core
