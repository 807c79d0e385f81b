// Post-processing by the Codex command-line tool, through the program's own
// executable: a stand-in `codex` on PATH answers like the tool, or dies.
// gtest, then what Xlib's macros would break, then the desktop.
#include <gtest/gtest.h>

#include "support/child_processes.hpp"
#include "support/temp_dir.hpp"

#include "acceptance/dictation_fixture.hpp"

#include <cstdlib>
#include <fstream>
#include <memory>

namespace zarvo::testing {
namespace {

class CodexDictation : public Dictation {
 protected:
  static constexpr const char* kCorrected = "Hallo Welt, das ist ein Test von Codex.";

  static void SetUpTestSuite() {
    // Without this variable nothing is created, and the static pointers stay null.
    if (environment_value("ZARVO_ACCEPTANCE_SPEECH_SINK").empty()) return;
    tools_ = std::make_unique<TempDir>();
    // The stand-in reads the prompt, then answers, or kills itself when the
    // mode file says so.
    write_script(tools_->path(), "codex",
                 "cat > \"$ZARVO_CODEX_RECORD\"\n"
                 "if [ \"$(cat \"$ZARVO_CODEX_MODE\")\" = killed ]; then kill -9 $$; fi\n"
                 "echo '{\"type\":\"item.completed\",\"item\":{\"type\":\"agent_message\",\"text\":\"" +
                     std::string(kCorrected) + "\"}}'\necho '{\"type\":\"turn.completed\"}'\n");
    // Written before the program starts, so the script finds a mode whenever it is called.
    mode("answers");
    saved_path_ = environment_value("PATH");
    setenv("PATH", (tools_->path().string() + ":" + saved_path_).c_str(), 1);
    setenv("ZARVO_CODEX_MODE", mode_file().c_str(), 1);
    setenv("ZARVO_CODEX_RECORD", (tools_->path() / "prompt").c_str(), 1);
    const std::string post_processing = R"(,"mode":"ai_enhanced","gemini":{"enabled":true,"provider":"codex"})";
    program_ = std::make_unique<DictationProgram>(
        settings_with_input(R"({"method":"clipboard","onTargetChanged":"keep"})", post_processing));
  }
  static void TearDownTestSuite() {
    // The program goes first, while the folder with its tool still exists.
    program_.reset();
    // After a skipped set-up the saved path is empty and must not replace the real one.
    if (tools_) setenv("PATH", saved_path_.c_str(), 1);
    tools_.reset();
  }
  DictationProgram* running() override { return program_.get(); }

  static std::string mode_file() { return (tools_->path() / "mode").string(); }
  // The temporary stream replaces the old content and closes at the end of the statement, so the
  // script reads the whole word.
  static void mode(const char* text) { std::ofstream(mode_file()) << text; }
  // Gives an empty string when the tool has not recorded anything.
  static std::string prompt() {
    std::ifstream file(tools_->path() / "prompt");
    return std::string(std::istreambuf_iterator<char>(file), {});
  }

  static inline std::unique_ptr<TempDir> tools_;
  static inline std::string saved_path_;
  static inline std::unique_ptr<DictationProgram> program_;
};

TEST_F(CodexDictation, TheToolsAnswerIsInserted) {
  // Each test sets its own mode, so neither depends on the order they run in.
  mode("answers");
  const TargetWindow window("gtk", "Diktatziel Codex");
  ASSERT_TRUE(window.active());
  dictate_holding_the_key();
  EXPECT_EQ(window.wait_for_text(kCorrected), kCorrected);
  // The inserted answer is fixed text, so only the recorded prompt shows that the recognised
  // sentence reached the tool.
  EXPECT_NE(prompt().find("Zu überarbeitender Text:\n" + std::string(kDictatedSentence)), std::string::npos)
      << prompt();
}

// The script dies after reading the prompt and before its first echo, so no answer arrives and the
// sentence is expected as it was recognised.
TEST_F(CodexDictation, AKilledToolLeavesTheRecognisedText) {
  mode("killed");
  const TargetWindow window("gtk", "Diktatziel Codex tot");
  ASSERT_TRUE(window.active());
  dictate_holding_the_key();
  expect_sentence_in(window);
}

}  // namespace
}  // namespace zarvo::testing
